/*
 * Lists the passes found in the decoder's table and writes a report on one of them. Open creates
 * the dialog when there is none and hands over to Refresh, which recomputes the whole list;
 * SaveReport works without the dialog. Both use the channel table and sky set beforehand, and both
 * take the stations from Stations.
 */
#include "ui/window/window_passes.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

#include "export/after_pass.h"
#include "export/atomic_write.h"
#include "ui/chart/chart_titles.h"
#include "ui/common/qt_text.h"
#include "ui/dialogs/passes_dialog.h"
#include "ui/platform/platform_services.h"
#include "ui/report/pass_report.h"
#include "ui/window/bottom_row.h"
#include "ui/window/window_archive.h"
#include "ui/window/window_limits.h"

namespace vormak {

WindowPasses::WindowPasses(const BeaconDecoder& decoder, const WindowLimits& limits,
                           const WindowArchive& archive)
    : decoder_(decoder), limits_(limits), archive_(archive) {}

void WindowPasses::FilesRead(RecordStations stations) {
  fileStations_ = std::move(stations);
  // The id ties the stations to the table they were read with, so this must be called once that
  // table is in place. When the id changes, Stations turns to the archive.
  fileStationsTable_ = decoder_.TableId();
}

// This is the computer's clock at arrival, not the beacon's own reception time.
void WindowPasses::BeaconCame() { lastBeaconAt_ = QDateTime::currentSecsSinceEpoch(); }

RecordStations WindowPasses::Stations() const {
  if (fileStationsTable_ == decoder_.TableId() && !fileStations_.Empty()) return fileStations_;
  return archive_.Stations();
}

void WindowPasses::Open(QWidget* parent, int channel, char decimalSeparator, bool live,
                        Choose choose) {
  // The callback and parent count only when the dialog is created; later calls refresh and raise
  // it.
  if (dialog_ == nullptr) {
    dialog_ = new PassesDialog(std::move(choose), parent);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
  }
  Refresh(channel, decimalSeparator, live);
  dialog_->show();
  dialog_->raise();
}

void WindowPasses::Refresh(int channel, char decimalSeparator, bool live) {
  if (dialog_ == nullptr) return;
  const auto order = TimeOrderOf(decoder_, {});
  const std::vector<int> channels = {channel};
  const std::vector<AlarmEvent> alarms =
      limits_.Any() ? limits_.Alarms(decoder_) : std::vector<AlarmEvent>();
  // A named copy, because PassesOfTable is given its address.
  const RecordStations stations = Stations();
  PassList list = PassesOfTable(decoder_, *order, table_, channels, &stations, &alarms,
                                &limits_.Limits().mission);
  // While a session runs, the pass of its newest beacon goes on until ten
  // minutes pass without one.
  if (live && !list.passes.empty() && decoder_.RecordCount() > 0) {
    // With the last beacon 200 seconds ago the pass is still open. Until BeaconCame has run,
    // lastBeaconAt_ is 0 and quiet is far beyond the gap.
    const auto quiet = static_cast<double>(QDateTime::currentSecsSinceEpoch() - lastBeaconAt_);
    const std::optional<std::int64_t> newest = decoder_.RxSeconds(decoder_.RecordCount());
    PassFigures& last = list.passes.back();
    // The newest record must also reach into the last pass: with a start of 5000 and a newest time
    // of 4900, or no time at all, the pass is not marked.
    last.inProgress = quiet <= kPassGapSeconds && newest && *newest >= last.start;
  }
  dialog_->Show(list, table_, channel, decimalSeparator,
                {orbit_, station_, static_cast<double>(QDateTime::currentSecsSinceEpoch())});
}

void WindowPasses::SaveReport(QWidget* parent, FileChooser& chooser, MessageBoxes& messages,
                              BottomRow& row, int record, const QString& currentInput,
                              const QString& dialogFolder, char decimalSeparator) {
  // The file name below dereferences the record's reception time, so a record without one has to
  // stop here.
  if (decoder_.RecordCount() == 0 || !decoder_.RxSeconds(record)) {
    row.SayProblem(
        decoder_.RecordCount() == 0
            ? QString("no records")
            : QString("record %1 has no reception time and belongs to no pass").arg(record));
    return;
  }
  const QString input =
      currentInput.isEmpty() ? QString() : QFileInfo(currentInput).absoluteFilePath();
  std::string name = "pass " + CompactUtc(*decoder_.RxSeconds(record));
  std::replace(name.begin(), name.end(), '-', ' ');  // words of the file's name
  const QString proposed = FromPath(ChartPathFor(ToPath(input), ToPath(dialogFolder), name, "pdf"));
  const std::optional<QString> path =
      chooser.ChooseSaveFile(parent, "PDF Documents (*.pdf)|*.pdf", proposed);
  // Cancelling, or declining to replace a file, ends without a message and with nothing written.
  if (!path) return;
  if (QFileInfo::exists(*path) &&
      !messages.Ask(parent, "Save Pass Report",
                    QFileInfo(*path).fileName() + " is there already. Replace it?")) {
    return;
  }
  const RecordStations stations = Stations();
  const PassReportSource source{
      decoder_,         table_, limits_.Limits(), &stations, BuiltInChartSets(),
      decimalSeparator, {},     orbit_,           station_,  stationName_};
  const PassReportResult written = WritePassReport(ToPath(*path), source, false, record);
  if (written.failure) {
    row.SayProblem(FromPath(WriteFailureText(ToPath(*path), *written.failure)));
  } else {
    row.SetStatus(FromPath(WrittenText(ToPath(*path))));
  }
}

}  // namespace vormak
