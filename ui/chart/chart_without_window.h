#pragma once

#include <QString>
#include <cstdio>

#include "ui/settings/window_arguments.h"

namespace vormak {

// `vormak-decoder --save-chart`: reads the files as the open commands do
// (the table's limit from conf.ini as the window takes it), draws one
// channel as the window draws it and writes the picture, showing nothing.
// Problems go to `errors`. Exit status: 0, 1 when a file could not be
// read or the picture not written, 2 for a set that is not there.
int SaveChartWithoutWindow(const ChartRequest& chart, const std::vector<std::string>& files,
                           const QString& programFolder, const QString& settingsFolder,
                           std::FILE* errors);

}  // namespace vormak
