/*
 * Asks where to save the chart, has the chart written there and puts the outcome, path included,
 * in the bottom row's status. When the choice is cancelled, nothing is written and the status
 * stays as it was.
 */
#include "ui/chart_saving.h"

#include <QFileInfo>

#include "export/atomic_write.h"
#include "ui/bottom_row.h"
#include "ui/platform_services.h"
#include "ui/qt_text.h"
#include "ui/trend_chart.h"

namespace vormak {
namespace {

const char* const kChartFilter =
    "PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf";

}  // namespace

ChartSaving::ChartSaving(TrendChart& chart, FileChooser& chooser, BottomRow& row, QWidget* parent)
    : chart_(chart), chooser_(chooser), row_(row), parent_(parent) {}

void ChartSaving::SaveAs(const QString& currentInput, const QString& dialogFolder) {
  // With /data/pass.1.kss open the proposal is /data/pass.1-chart.png, as completeBaseName() drops
  // only the last suffix. With no input it is chart.png in the dialog folder.
  const QString base = currentInput.isEmpty()
                           ? dialogFolder + "/chart"
                           : QFileInfo(currentInput).absolutePath() + "/" +
                                 QFileInfo(currentInput).completeBaseName() + "-chart";
  const std::optional<QString> path = chooser_.ChooseSaveFile(parent_, kChartFilter, base + ".png");
  if (!path) return;
  const std::optional<QString> failure = chart_.SaveAs(*path);
  row_.SetStatus(failure ? FromPath(WriteFailureText(ToPath(*path), ToPath(*failure)))
                         : FromPath(WrittenText(ToPath(*path))));
}

}  // namespace vormak
