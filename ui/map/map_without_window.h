#pragma once

#include "input/open_files.h"
#include "ui/settings/window_arguments.h"
#include "ui/settings/windowless_setup.h"

namespace vormak {

// `vormak-decoder --save-map PATH`: the files' records on the world map,
// coloured by `channel`, titled "VORMAK-1 — CAPTION (UNIT) by position" with
// the range shown under it. Exit status as --save-chart's; 2 without an
// orbit (no --tle and no TLE_FILE).
int SaveMapWithoutWindow(WindowlessSetup& setup, const BeaconDecoder& decoder, int channel,
                         const ChartRequest& request, const LoadResult& load);

}  // namespace vormak
