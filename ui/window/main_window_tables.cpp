// What fills the window's table: files read, an archive's range, a live
// session; only a read that found beacons takes the table's place, and a
// live session ends only when the user says so.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "archive/live_archiving.h"
#include "ui/chart/chart_frame.h"
#include "ui/common/qt_text.h"
#include "ui/platform/platform_services.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/channel_grid.h"
#include "ui/window/live_connection.h"
#include "ui/window/live_controller.h"
#include "ui/window/load_progress.h"
#include "ui/window/main_window.h"
#include "ui/window/recent_menu.h"
#include "ui/window/window_archive.h"
#include "ui/window/window_limits.h"
#include "ui/window/window_menus.h"
#include "ui/window/window_passes.h"

namespace vormak {
namespace {

// Pairs of a label and its pattern, all separated by '|'.
const char* const kKissFilter =
    "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
const char* const kCsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";

}  // namespace

void MainWindow::OpenKissFiles() { OpenInputFiles(kKissFilter, InputFormat::KissLog); }

void MainWindow::OpenSatnogsFiles() { OpenInputFiles(kCsvFilter, InputFormat::SatnogsExport); }

// Checked before the dialog opens, so none appears during a load. Load checks again through
// BeginLoad, because dropped files and recent sets reach it without passing here.
void MainWindow::OpenInputFiles(const QString& filter, InputFormat reader) {
  if (loading_) return;
  const std::optional<QStringList> chosen =
      environment_.fileChooser->ChooseFiles(this, filter, recent_->DialogFolder());
  if (!chosen || chosen->isEmpty()) return;  // a cancel changes nothing
  Load(*chosen, reader);
}

// Names no input format, unlike the two menu commands, which fix one for all the files chosen.
void MainWindow::OpenFiles(const QStringList& paths) { Load(paths, std::nullopt); }

// Reads the files into a separate table and swaps it in only if it holds records and any live
// session may end. The empty list is tested before BeginLoad, so nothing has to be undone for it.
// After BeginLoad each return must go through EndLoad, or loading_ stays set and the commands stay
// disabled.
void MainWindow::Load(const QStringList& paths, std::optional<InputFormat> reader) {
  if (paths.isEmpty() || !BeginLoad()) return;
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(ToPath(path));

  // Remembered before reading, so a set that turns out to hold no beacons is still listed, and its
  // folder is where the next file dialog starts.
  recent_->Remember(paths, reader);
  row_->ShowReading(true);
  // The files go into a table of their own: one that holds nothing leaves
  // the window's as it was.
  BeaconDecoder table = decoder_.WithEmptyTable();
  // A working copy: currentInput_ itself changes only when the new table is taken, so a failed or
  // declined load leaves the window's name for its input alone.
  QString input = currentInput_;
  LoadProgress progress(table, *row_, *environment_.busyPointer, input);
  RecordStations stations;
  const LoadResult result = ReadInputFiles(table, files, reader, progress, &stations);
  row_->ShowReading(false);

  QStringList said;
  const QString problems = LoadProblems(result, table);
  if (!problems.isEmpty()) said << problems;
  // No records means the new table is dropped. The question about a live session is not reached,
  // so a running one goes on undisturbed.
  if (table.RecordCount() == 0) {
    for (const std::string& path : result.withoutBeacons) said << FromPath(NoBeaconsText(path));
    if (said.isEmpty()) said << input + ": no beacons";
    row_->SayProblem(said.join("; ") + "; the table is as it was");
    EndLoad();
    return;
  }
  // Asked only once there is something to show, so nobody is asked to end a live session for files
  // without beacons.
  if (!MayReplaceTable(input)) {
    EndLoad();
    return;
  }
  // Must come before ReplaceTable, which ends by showing a position, and that asks the archive who
  // heard the record. Receptions of an earlier range would otherwise appear beside records read
  // from files.
  archive_->ForgetRecords();
  ReplaceTable(std::move(table), input, progress.RecordsAfterFiles());
  passes_->FilesRead(std::move(stations));
  // Added after ReplaceTable, because that clears inputFiles_.
  for (const std::string& path : SortedInputPaths(files)) inputFiles_ << FromPath(path);
  // What went wrong stays readable in the status line; otherwise it shows
  // the last path, which a text about its beacons names anyway.
  QStringList foreign;
  // Uses decoder_, since the local table was moved into it above.
  for (const std::string& text : OtherIdentifierTexts(decoder_, result, settings_->Mission())) {
    foreign << FromPath(text);
  }
  // The path is added only if nothing else was said and the last of these texts does not already
  // begin with it. With "b.kss" as input, a last text "b.kss: ..." is enough by itself.
  if (said.isEmpty() && (foreign.isEmpty() || !foreign.back().startsWith(currentInput_ + ": "))) {
    said << currentInput_;
  }
  said << foreign;
  if (const QString untimed = chartFrame_->UntimedNote(); !untimed.isEmpty()) said << untimed;
  // Only read problems turn the line into a problem message; notes on other identifiers or missing
  // times alone stay an ordinary status.
  if (problems.isEmpty()) {
    row_->SetStatus(said.join("; "));
  } else {
    row_->SayProblem(said.join("; "));
  }
  EndLoad();
}

void MainWindow::OpenArchive(const ArchiveRequest& proposed) {
  if (!loading_) archive_->Open(proposed, decoder_);
}

void MainWindow::LoadArchive(const ArchiveRequest& request) {
  archive_->LoadRange(request, decoder_);
}

void MainWindow::NewMissionArchive() {
  if (!loading_) archive_->Create(recent_->DialogFolder(), decoder_);
}

void MainWindow::AddFilesToArchive() {
  if (!loading_) archive_->AddFilesChosen(recent_->DialogFolder(), decoder_);
}

void MainWindow::FetchFromSatnogs() {
  if (!loading_) archive_->FetchChosen(decoder_);
}

// Takes the load for the caller, or returns false if one is already running. A true result obliges
// the caller to call EndLoad.
bool MainWindow::BeginLoad() {
  if (loading_) return false;
  loading_ = true;
  SetCommandsEnabled(false);
  return true;
}

// True without a question when no session is live. On a yes it only logs; the session is really
// ended by ReplaceTable, which the caller has to call next. On a no the status line says why
// nothing changed.
bool MainWindow::MayReplaceTable(const QString& shown) {
  const LiveConnection* live = live_->Connection();
  if (live == nullptr) return true;
  const QString server = FromBytes(live->Server().text);
  const QString& name = shown;
  if (!environment_.messageBoxes->Ask(
          this, "Live session",
          "The live session with " + server + " is running. Showing " + name +
              " ends it: no more beacons are received, recorded, archived or published.\n\n"
              "End the live session and show " +
              name + "?")) {
    row_->SetStatus(name + " is not shown: the live session with " + server + " goes on");
    return false;
  }
  row_->Log("the live session with " + server + " ended to show " + name, false);
  return true;
}

// The live session ends first, so that it no longer feeds the table being replaced. The new table
// must be in decoder_ before the loop, which shows positions from it; an empty recordsAfterFiles
// skips the loop.
void MainWindow::ReplaceTable(BeaconDecoder&& table, const QString& currentInput,
                              const std::vector<int>& recordsAfterFiles) {
  live_->End();
  EmptyTable();
  inputFiles_.clear();
  decoder_ = std::move(table);
  currentInput_ = currentInput;
  for (const int records : recordsAfterFiles) view_.ShowPositionAt(decoder_, records);
  ShowTableAfterLoad();
}

// The counterpart of BeginLoad. loading_ is cleared before close(), so a close put off until the
// end of the load no longer finds one running.
void MainWindow::EndLoad() {
  loading_ = false;
  SetCommandsEnabled(true);
  if (closeAfterLoad_) close();
}

void MainWindow::ShowTableAfterLoad() {
  grid_->CheckOption(kChannelAfterLoad);
  SelectChannel(kChannelAfterLoad);
  ShowPosition();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!loading_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Takes only local files; a drop of nothing but web links is left unaccepted. A drop during a load
// is stopped by BeginLoad.
void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

QString MainWindow::ProposedRecording() const { return live_->ProposedRecording(); }

void MainWindow::ConnectToServer() {
  if (loading_ || environment_.connectionChooser == nullptr) return;
  live_->ChooseAndConnect(*environment_.connectionChooser, this);
}

void MainWindow::Connect(const ConnectRequest& request) {
  if (!loading_) live_->Connect(request);
}

void MainWindow::Disconnect() { live_->Disconnect(); }

const LiveConnection* MainWindow::Live() const { return live_->Connection(); }

// The live controller's way back into the window. The hooks capture this, so they must not be
// called once the window is gone.
LiveController::Hooks MainWindow::LiveHooks() {
  return {.startTable =
              [this](const QString& recording) {
                // Clears what ReplaceTable would clear, but without ending the live session, as
                // this is the session's own start. The recording's path becomes the current input.
                EmptyTable();
                archive_->ForgetRecords();
                inputFiles_.clear();
                currentInput_ = recording;
                // The number of the first record the session will add: 1 when the table is empty.
                limits_->StartLive(decoder_.RecordCount() + 1);
                grid_->CheckOption(kChannelAfterLoad);
                SelectChannel(kChannelAfterLoad);
              },
          .showTable =
              [this] {
                ShowPosition();
                DrawChart(selectedChannel_);
                RefreshPasses();
              },
          .running = [this](bool running) { menus_->Disconnect()->setEnabled(running); },
          .recordAdded =
              [this](int record) {
                // The pass list hears of the beacon first; the result handed back is that of the
                // limit check.
                passes_->BeaconCame();
                return limits_->LiveRecord(decoder_, record, view_.DecimalSeparator(),
                                           isActiveWindow(), environment_.notifier);
              },
          .alarmSink = [this] { return limits_->LiveSink(); },
          .archiveSink =
              [this](const std::string& server, std::function<void(const std::string&)> say) {
                return archive_->LiveSink(settings_->Station(), server, std::move(say));
              }};
}

}  // namespace vormak
