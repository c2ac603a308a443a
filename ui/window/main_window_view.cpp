// What the window shows of its table: the selected channel and record,
// the chart's axis and view, the lists and dialogs, and what is written
// from it.

#include <QDir>
#include <QFileInfo>

#include "archive/archive.h"
#include "export/export_path.h"
#include "ui/chart/chart_frame.h"
#include "ui/chart/chart_saving.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/message_log.h"
#include "ui/common/qt_text.h"
#include "ui/dialogs/info_dialog.h"
#include "ui/dialogs/messages_dialog.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/channel_grid.h"
#include "ui/window/derived_boxes.h"
#include "ui/window/go_to.h"
#include "ui/window/live_controller.h"
#include "ui/window/main_window.h"
#include "ui/window/recent_menu.h"
#include "ui/window/screenshot.h"
#include "ui/window/table_exports.h"
#include "ui/window/window_archive.h"
#include "ui/window/window_limits.h"
#include "ui/window/window_menus.h"
#include "ui/window/window_passes.h"

namespace vormak {

void MainWindow::ZoomChart(int steps) { Chart()->ZoomSteps(steps); }

// Every change of the selected channel goes through here; an index the table lacks changes
// nothing. selectedChannel_ is set before the rest because RefreshPasses reads it. The grid's
// check is not moved here, so callers that select from elsewhere call CheckOption first.
void MainWindow::SelectChannel(int index) {
  if (!chartFrame_->Table().Has(index)) return;
  selectedChannel_ = index;
  Chart()->ShowEverySeries();
  chartFrame_->NameChannel(CaptionOf(index), CaptionWithUnitOf(index));
  grid_->Highlight(index);
  if (derivedBoxes_ != nullptr) derivedBoxes_->Highlight(index);
  ShowPosition();
  DrawChart(index);
  RefreshPasses();
}

// Both ShowPosition and DrawChart come through here, so a reply meant to stay readable has to be
// given after them.
void MainWindow::ClearStaleReply() { row_->ClearReply(); }

// Brings everything that depends on the selected record up to date: row, chart mark, values,
// limits, receptions and map. It must run after any change to the table, the position or the
// limits.
void MainWindow::ShowPosition() {
  ClearStaleReply();
  // A new maximum below the position moves it down; that move is itself a
  // change of the selector and shows the record first.
  if (view_.FollowTable(decoder_)) ShowPosition();
  const RecordSelector& selector = view_.Selector();
  row_->ShowPosition(selector);
  // Position 0 stands for no record, since records count from 1; an empty table passes it here and
  // to the derived boxes.
  Chart()->MarkRecord(decoder_.RecordCount() > 0 ? selector.Position() : 0);
  view_.ShowRecord(view_.CurrentRecord(decoder_));
  const auto checks = limits_->Checks(decoder_, selector.Position());
  grid_->ShowLimits(checks);
  if (derivedBoxes_ != nullptr) {
    derivedBoxes_->Show(decoder_, decoder_.RecordCount() > 0 ? selector.Position() : 0,
                        limits_->Limits(), view_.DecimalSeparator());
  }
  // Counts the limits broken by the grid's channels and by the derived boxes together; without
  // those boxes their share is 0.
  row_->SetNote(WindowLimits::OutOfLimitsNote(
      checks, derivedBoxes_ != nullptr ? derivedBoxes_->OutOfLimits() : 0));
  grid_->ShowView();
  grid_->SetReceptionsNote(decoder_.RecordCount() > 0 ? archive_->Heard(selector.Position())
                                                      : QString());
  RefreshMap();
}

void MainWindow::MoveSelector(int position) {
  view_.MoveTo(position, decoder_);
  ShowPosition();
}

// Draws with the given channel but leaves selectedChannel_ as it is. A channel the table lacks
// only clears the reply.
void MainWindow::DrawChart(int channel) {
  ClearStaleReply();
  if (chartFrame_->Table().Has(channel)) chartFrame_->Draw(decoder_, channel);
}

TrendChart* MainWindow::Chart() const { return chartFrame_->Chart(); }

void MainWindow::ChooseAxis(ChartData::Axis axis) {
  menus_->ShowAxis(axis);
  // Choosing an axis is choosing the trend again.
  const bool otherKind = chartFrame_->Kind() != ChartData::Kind::Trend;
  chartFrame_->ShowTrend();
  // If the axis did not switch, a redraw is needed only when another kind of chart was showing,
  // and the settings stay as they were.
  if (!chartFrame_->SwitchAxis(axis, decoder_, selectedChannel_)) {
    if (otherKind) DrawChart(selectedChannel_);
    return;
  }
  // Two flags hold three choices: Time sets the first, OnBoard the second, and both false means
  // the record axis. The same choice goes to CHART_AXIS, so OnBoard gives false, true and "OBC".
  settings_->Edit().timeAxis = axis == ChartData::Axis::Time;
  settings_->Edit().onBoardAxis = axis == ChartData::Axis::OnBoard;
  settings_->Remember({{"CHART_AXIS", axis == ChartData::Axis::Time      ? "TIME"
                                      : axis == ChartData::Axis::OnBoard ? "OBC"
                                                                         : "RECORDS"}});
  if (const QString untimed = chartFrame_->UntimedNote(); !untimed.isEmpty()) {
    row_->SetStatus(untimed);
  }
}

void MainWindow::GoTo() {
  const std::optional<QString> entry = environment_.messageBoxes->AskText(
      this, "Go to", "Record number, or UTC time (YYYY-MM-DD HH:MM:SS or its beginning):");
  if (!entry) return;
  const GoToResult found =
      FindGoTo(ToBytes(*entry), decoder_.RecordCount(), *chartFrame_->Order(decoder_));
  // Record 0 means the entry led to no record, and problem says why. The selector and the chart
  // then stay where they are.
  if (found.record == 0) {
    // Said until the next action, then the status is what it was.
    row_->Reply(FromBytes(found.problem), false);
    return;
  }
  // The selector moves first, then the chart brings the record into view.
  MoveSelector(found.record);
  Chart()->Reveal(found.record);
}

void MainWindow::EditLimits() {
  limits_->OpenEditor(this, [this] {
    // In force at once: the boxes, the chart's bounds, the count, the list.
    DrawChart(selectedChannel_);
    ShowPosition();
    // Refreshed only if the alarms list is already open; otherwise editing a limit would open it.
    if (limits_->AlarmsList() != nullptr) ShowAlarms();
  });
}

void MainWindow::ShowAlarms() {
  // Runs when an alarm is picked. The channel is selected before the record, so the move and the
  // reveal act on the chart of the alarm's channel.
  limits_->OpenAlarms(this, decoder_, view_.DecimalSeparator(), [this](int record, int channel) {
    grid_->CheckOption(channel);
    SelectChannel(channel);
    MoveSelector(record);
    Chart()->Reveal(record);
  });
}

void MainWindow::ShowPasses() {
  passes_->Open(this, selectedChannel_, view_.DecimalSeparator(), live_->Connection() != nullptr,
                [this](const PassFigures& pass) {
                  // The pass on the time axis, the selector on its first record.
                  if (Chart()->Shown().axis != ChartData::Axis::Time) {
                    ChooseAxis(ChartData::Axis::Time);
                  }
                  MoveSelector(pass.firstRecord);
                  Chart()->ShowSpan(static_cast<double>(pass.start), static_cast<double>(pass.end));
                });
}

void MainWindow::RefreshPasses() {
  passes_->Refresh(selectedChannel_, view_.DecimalSeparator(), live_->Connection() != nullptr);
}

void MainWindow::SavePassReport() {
  passes_->SaveReport(this, *environment_.fileChooser, *environment_.messageBoxes, *row_,
                      view_.Selector().Position(), currentInput_, recent_->DialogFolder(),
                      view_.DecimalSeparator());
}

void MainWindow::ShowMessages() {
  // One dialog at a time: an open one is brought forward and its messages marked as read.
  if (messagesDialog_) {
    messagesDialog_->raise();
    messagesDialog_->activateWindow();
    messages_->MarkRead();
    return;
  }
  auto* dialog = new MessagesDialog(*messages_, environment_.fileChooser, this);
  // The dialog deletes itself on closing, so messagesDialog_ must become null then; otherwise the
  // next call would raise a dialog that no longer exists.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  messagesDialog_ = dialog;
  dialog->show();
}

// For files the export goes beside the current input. For an archive range the name comes from the
// archive and the range's two ends, and the folder is chosen below.
std::string MainWindow::ExportPath(const char* extension) const {
  if (!archive_->ShowsRange()) return ExportPathFor(ToPath(currentInput_), extension);
  // A database is no file to write beside: the folder of the last file
  // opened, else the home folder.
  std::string folder = settings_->Get().lastFolder;
  // The remembered folder may have been removed since, so it is checked at each export.
  if (folder.empty() || !QFileInfo(FromPath(folder)).isDir()) folder = ToPath(QDir::homePath());
  const ArchiveRequest& range = archive_->Request();
  return ArchiveExportPath(archive_->Name(), !Archive::IsDatabaseUri(archive_->Name()),
                           ToBytes(range.from), ToBytes(range.to), folder, extension);
}

void MainWindow::WriteCsvFile() { exports_->WriteCsvFile(); }

void MainWindow::WriteTlmFile() { exports_->WriteTlmFile(); }

// Does nothing without an input, from which the picture's name is formed, or while a load is
// running.
void MainWindow::TakeScreenshot() {
  if (!currentInput_.isEmpty() && !loading_) screenshot_->Take(imagePath_, currentInput_);
}

void MainWindow::SaveChartAs() {
  chartSaving_->SaveAs(currentInput_, recent_->DialogFolder(), chartFrame_->FileName(),
                       chartFrame_->Title(), CaptionWithUnitOf(selectedChannel_));
}

void MainWindow::ShowInfo() { InfoDialog::ShowOne(info_, this); }

}  // namespace vormak
