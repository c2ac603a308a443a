/*
 * Turns the chart into a picture file at a path the user picks. SaveAs proposes a name, asks
 * before replacing a file, writes through SaveChartPicture and reports the outcome in the status
 * row. SaveChartPicture adds the title lines, which ChartTitleLines makes from the view at that
 * moment.
 */
#include "ui/chart/chart_saving.h"

#include <QDateTime>
#include <QFileInfo>

#include "export/atomic_write.h"
#include "ui/chart/chart_titles.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/qt_text.h"
#include "ui/common/status_reports.h"
#include "ui/platform/platform_services.h"

namespace vormak {
namespace {

const char* const kChartFilter =
    "PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf";

}  // namespace

// The clock is read here, so the lines belong to one save and are made anew for each.
QStringList ChartTitleLines(const TrendChart& chart, const QString& title) {
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  return {title, chart.RangeText(), QString::fromStdString(SavedLine(now))};
}

// An empty result means the picture was written; otherwise it holds the reason, which SaveAs puts
// into its message.
std::optional<QString> SaveChartPicture(TrendChart& chart, const QString& path,
                                        const QString& title, const QString& valueTitle) {
  return chart.SaveAs(path, ChartTitleLines(chart, title), valueTitle);
}

ChartSaving::ChartSaving(TrendChart& chart, FileChooser& chooser, MessageBoxes& messages,
                         StatusReports& row, QWidget* parent)
    : chart_(chart), chooser_(chooser), messages_(messages), row_(row), parent_(parent) {}

void ChartSaving::SaveAs(const QString& currentInput, const QString& dialogFolder,
                         const QString& name, const QString& title, const QString& valueTitle) {
  const QString input =
      currentInput.isEmpty() ? QString() : QFileInfo(currentInput).absoluteFilePath();
  const QString proposed =
      FromPath(ChartPathFor(ToPath(input), ToPath(dialogFolder), ToBytes(name), "png"));
  const std::optional<QString> path = chooser_.ChooseSaveFile(parent_, kChartFilter, proposed);
  // A cancelled dialog ends here without a message, as a refused replacement does below; nothing
  // has been written by then.
  if (!path) return;
  if (QFileInfo::exists(*path) &&
      !messages_.Ask(parent_, "Save Chart As",
                     QFileInfo(*path).fileName() + " is there already. Replace it?")) {
    return;
  }
  const std::optional<QString> failure = SaveChartPicture(chart_, *path, title, valueTitle);
  if (failure) {
    row_.SayProblem(FromPath(WriteFailureText(ToPath(*path), ToPath(*failure))));
  } else {
    row_.SetStatus(FromPath(WrittenText(ToPath(*path))));
  }
}

}  // namespace vormak
