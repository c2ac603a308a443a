#include "ui/window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>

#include "archive/live_archiving.h"
#include "export/export_path.h"
#include "platform/system_locale.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/chart_frame.h"
#include "ui/chart/chart_saving.h"
#include "ui/chart/trend_chart.h"
#include "ui/dialogs/info_dialog.h"
#include "ui/dialogs/messages_dialog.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/channel_grid.h"
#include "ui/window/derived_boxes.h"
#include "ui/window/form_look.h"
#include "ui/window/form_scaler.h"
#include "ui/window/go_to.h"
#include "ui/window/live_connection.h"
#include "ui/window/live_controller.h"
#include "ui/window/load_progress.h"
#include "ui/window/message_log.h"
#include "ui/window/qt_text.h"
#include "ui/window/recent_menu.h"
#include "ui/window/record_selector_bar.h"
#include "ui/window/screenshot.h"
#include "ui/window/table_exports.h"
#include "ui/window/window_archive.h"
#include "ui/window/window_derived.h"
#include "ui/window/window_limits.h"
#include "ui/window/window_menus.h"
#include "ui/window/window_passes.h"

// The icons live in a static library, whose resources register only when asked.
static void InitWindowResources() { Q_INIT_RESOURCE(resources); }

namespace vormak {
namespace {

const char* const kWindowCaption = "VORMAK-1 Telemetry Decoder (QX9ZZ)   ";
const char* const kKissFilter =
    "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
const char* const kCsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";
constexpr int kChannelAfterLoad = 5;
// The smallest the form gets: its text still 6 pt.
constexpr double kSmallestScale = 6 / kDesignPoints;

}  // namespace

MainWindow::MainWindow(const WindowEnvironment& environment, QWidget* parent)
    : QMainWindow(parent),
      environment_(environment),
      view_(SystemDecimalSeparator()),
      settings_(std::make_unique<UserSettings>(
          environment.programFolder, environment.settingsFolder, environment.picturesFolder)),
      limits_(
          std::make_unique<WindowLimits>(environment.programFolder, environment.settingsFolder)),
      derived_(
          std::make_unique<WindowDerived>(environment.programFolder, environment.settingsFolder)) {
  InitWindowResources();
  messages_ = new MessageLog({}, this);
  setObjectName("Form1");
  setWindowTitle(kWindowCaption);
  setWindowIcon(QIcon(":/icons/vormak-decoder.svg"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAcceptDrops(true);
  BuildForm();
  archive_ = std::make_unique<WindowArchive>(
      WindowArchive::Services{environment_.archiveChooser, environment_.fileChooser,
                              environment_.busyPointer, row_, settings_.get(), this, this});
  passes_ = std::make_unique<WindowPasses>(decoder_, *limits_, *archive_);

  menus_ = new WindowMenus(menuBar(), *this);
  recent_ = new RecentMenu(
      menus_->OpenRecent(), *settings_, environment_.documentsFolder,
      [this](const QStringList& paths, std::optional<InputFormat> reader) { Load(paths, reader); });
  live_ = new LiveController(
      decoder_, view_, *row_, *settings_, environment_.documentsFolder,
      {.startTable =
           [this](const QString& recording) {
             EmptyTable();
             archive_->ForgetRecords();
             list3_.clear();
             currentInput_ = recording;
             limits_->StartLive();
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
             passes_->BeaconCame();
             return limits_->LiveRecord(decoder_, record, view_.DecimalSeparator(),
                                        isActiveWindow(), environment_.notifier);
           },
       .archiveSink =
           [this](const std::string& server, std::function<void(const std::string&)> say) {
             return archive_->LiveSink(settings_->Station(), server, std::move(say));
           }},
      this);
  exports_ = std::make_unique<TableExports>(
      decoder_, view_, *grid_, [this](const char* extension) { return ExportPath(extension); },
      *row_, limits_->Limits(), *derived_);
  screenshot_ = new Screenshot({form_, chartFrame_->StyleBox(), row_, environment_.programStarter,
                                environment_.messageBoxes, environment_.picturesFolder},
                               this);
  chartSaving_ = std::make_unique<ChartSaving>(*Chart(), *environment_.fileChooser,
                                               *environment_.messageBoxes, *row_, this);

  InitChannels();
  ApplySettings();
  recent_->Fill();
  FillChartSets();
  resize(form_->size() + QSize(0, menuBar()->sizeHint().height()));  // the natural size
}

MainWindow::~MainWindow() { live_->End(); }

void MainWindow::BuildForm() {
  // The classic form at its design size, scaled as one within the window;
  // where even its smallest picture is larger than the screen, it scrolls.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("formScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  Paint(scroll->viewport(), kFormBackground, kBlack);
  setCentralWidget(scroll);
  auto* host = new QWidget(scroll);
  host->setObjectName("formHost");
  Paint(host, kFormBackground, kBlack);
  scroll->setWidget(host);
  // The control the keyboard moves to comes into view.
  connect(qApp, &QApplication::focusChanged, this, [scroll, host](QWidget*, QWidget* now) {
    if (now != nullptr && host->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 8, 8);
  });
  form_ = new QWidget(host);
  form_->setObjectName("client");
  Paint(form_, kFormBackground, kBlack);

  grid_ = new ChannelGrid(form_, view_);
  connect(grid_, &ChannelGrid::ChannelClicked, this, &MainWindow::ChannelClicked);
  chartFrame_ = new ChartFrame(form_);
  Chart()->SetDescriber([this](int record) {
    const QString heard = archive_->Heard(record);
    return chartFrame_->DescribeRecord(decoder_, record, view_.DecimalSeparator()) +
           (heard.isEmpty() ? QString() : "\n" + heard);
  });
  connect(Chart(), &TrendChart::RecordClicked, this, &MainWindow::MoveSelector);
  connect(Chart(), &TrendChart::ViewChanged, this, &MainWindow::ClearStaleReply);
  connect(chartFrame_, &ChartFrame::StyleClicked, this, [this] { DrawChart(selectedChannel_); });
  row_ = new BottomRow(form_, this);
  connect(row_, &BottomRow::Said, messages_, &MessageLog::Add);
  connect(messages_, &MessageLog::UnreadChanged, row_, &BottomRow::ShowUnreadProblems);
  connect(row_, &BottomRow::ProblemsClicked, this, &MainWindow::ShowMessages);
  connect(row_, &BottomRow::SelectorMoved, this, &MainWindow::MoveSelector);
  connect(row_, &BottomRow::ScreenshotClicked, this, &MainWindow::TakeScreenshot);

  // Tab: the channels, then the records, then the chart's style, then "S".
  QWidget::setTabOrder(grid_->LastOption(), row_->Selector());
  QWidget::setTabOrder(row_->Selector(), chartFrame_->StyleBox());
  QWidget::setTabOrder(chartFrame_->StyleBox(), row_->ScreenshotButton());

  const QSize design(layout::Px(layout::kClient.w), layout::Px(layout::kClient.h));
  scaler_ = new FormScaler(host, form_, design);
  scaler_->OnScaled([this] {
    grid_->FitValues();
    if (derivedBoxes_ != nullptr) derivedBoxes_->FitValues();
  });
  for (QWidget* parent : {form_, static_cast<QWidget*>(grid_->Frame()),
                          static_cast<QWidget*>(chartFrame_->Frame())}) {
    for (QWidget* control : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      scaler_->Register(control);
    }
  }
  grid_->SetScaler(scaler_);
  row_->SetScaler(scaler_);
  scaler_->SetSmallestFactor(kSmallestScale);
}

void MainWindow::PlaceDerivedBoxes(const ChannelTable& channels) {
  derivedBoxes_ = new DerivedBoxes(form_, grid_->Options(), channels, layout::kFrame1.y);
  derivedBoxes_->SetScaler(scaler_);
  QGroupBox* frame = derivedBoxes_->Frame();
  if (frame == nullptr) return;
  // Under the grid, the chart and the row below it moved down to make room.
  const int gap = layout::kFrame1.y - (layout::kFrame2.y + layout::kFrame2.h);
  scaler_->Lengthen(layout::Px(layout::kFrame1.y), layout::Px(derivedBoxes_->DesignHeight() + gap));
  for (QWidget* control : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    scaler_->RegisterAtDesign(control);
  }
  scaler_->RegisterAtDesign(frame);
  frame->show();
  QWidget::setTabOrder(grid_->LastOption(), derivedBoxes_->LastOption());
  QWidget::setTabOrder(derivedBoxes_->LastOption(), row_->Selector());
}

QString MainWindow::CaptionOf(int channel) const {
  if (channel < kChannelCount) return grid_->Caption(channel);
  return FromBytes(std::string(chartFrame_->Table().Caption(channel)));
}

QString MainWindow::CaptionWithUnitOf(int channel) const {
  if (channel < kChannelCount) return grid_->CaptionWithUnit(channel);
  return FromBytes(CaptionWithUnit(chartFrame_->Table(), channel));
}

void MainWindow::PlaceOn(const QRect& available) {
  const QRect place =
      WindowPlacement(available, form_->size() / scaler_->Factor(), menuBar()->sizeHint().height(),
                      kSmallestScale, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  resize(place.size());
  move(place.topLeft());
}

void MainWindow::InitChannels() {
  decoder_.EmptyTable();
  grid_->WriteCaptions();
}

void MainWindow::EmptyTable() {
  InitChannels();
  view_.ClearTexts();
  grid_->ClearValues();
  if (derivedBoxes_ != nullptr) derivedBoxes_->Clear();
}

void MainWindow::ApplySettings() {
  settings_->Read();
  const WindowSettings& settings = settings_->Get();
  if (!settings.maxRecords.empty()) {
    if (const std::optional<int> limit = ParseRecordLimit(settings.maxRecords)) {
      decoder_.SetMaxRecords(*limit);
    } else {
      row_->SayProblem(FromBytes(RecordLimitProblem("MAX_RECORDS", settings.maxRecords)));
    }
  }
  imagePath_ = FromPath(settings.imagePath);
  limits_->SetMission(settings_->Mission());
  for (const QString& problem : derived_->Read()) row_->SayProblem(problem);
  const ChannelTable channels(derived_->Channels());
  limits_->SetChannelTable(channels);
  chartFrame_->SetChannelTable(channels);
  live_->SetDerived(derived_->Channels());
  passes_->SetChannelTable(channels);
  if (derivedBoxes_ == nullptr) PlaceDerivedBoxes(channels);
  if (const QStringList problems = limits_->Read(); !problems.isEmpty()) {
    for (const QString& problem : problems) row_->SayProblem(problem);
    row_->ShowProgress(problems.join("; "));
  }
  chartFrame_->SetLimits(&limits_->Limits());
  const ChartData::Axis axis = settings.onBoardAxis ? ChartData::Axis::OnBoard
                               : settings.timeAxis  ? ChartData::Axis::Time
                                                    : ChartData::Axis::Records;
  chartFrame_->SetAxis(axis);
  menus_->ShowAxis(axis);
  row_->ScreenshotButton()->setVisible(settings.screenshotButton);
}

void MainWindow::OpenKissFiles() { OpenInputFiles(kKissFilter, InputFormat::KissLog); }
void MainWindow::OpenSatnogsFiles() { OpenInputFiles(kCsvFilter, InputFormat::SatnogsExport); }

void MainWindow::OpenInputFiles(const QString& filter, InputFormat reader) {
  if (loading_) return;
  const std::optional<QStringList> chosen =
      environment_.fileChooser->ChooseFiles(this, filter, recent_->DialogFolder());
  if (!chosen || chosen->isEmpty()) return;  // a cancel changes nothing
  Load(*chosen, reader);
}

void MainWindow::OpenFiles(const QStringList& paths) { Load(paths, std::nullopt); }

void MainWindow::Load(const QStringList& paths, std::optional<InputFormat> reader) {
  if (paths.isEmpty() || !BeginLoad()) return;
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(ToPath(path));

  recent_->Remember(paths, reader);
  row_->ShowReading(true);
  // The files go into a table of their own: one that holds nothing leaves
  // the window's as it was.
  BeaconDecoder table = decoder_.WithEmptyTable();
  QString input = currentInput_;
  LoadProgress progress(table, *row_, *environment_.busyPointer, input);
  RecordStations stations;
  const LoadResult result = ReadInputFiles(table, files, reader, progress, &stations);
  row_->ShowReading(false);

  QStringList said;
  const QString problems = LoadProblems(result, table);
  if (!problems.isEmpty()) said << problems;
  if (table.RecordCount() == 0) {
    for (const std::string& path : result.withoutBeacons) said << FromPath(NoBeaconsText(path));
    if (said.isEmpty()) said << input + ": no beacons";
    row_->SayProblem(said.join("; ") + "; the table is as it was");
    EndLoad();
    return;
  }
  if (!MayReplaceTable(input)) {
    EndLoad();
    return;
  }
  archive_->ForgetRecords();
  ReplaceTable(std::move(table), input, progress.RecordsAfterFiles());
  passes_->FilesRead(std::move(stations));
  for (const std::string& path : SortedInputPaths(files)) list3_ << FromPath(path);
  // What went wrong stays readable in the status line; otherwise it shows
  // the last path, which a text about its beacons names anyway.
  QStringList foreign;
  for (const std::string& text : OtherIdentifierTexts(decoder_, result, settings_->Mission())) {
    foreign << FromPath(text);
  }
  if (said.isEmpty() && (foreign.isEmpty() || !foreign.back().startsWith(currentInput_ + ": "))) {
    said << currentInput_;
  }
  said << foreign;
  if (const QString untimed = chartFrame_->UntimedNote(); !untimed.isEmpty()) said << untimed;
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

bool MainWindow::BeginLoad() {
  if (loading_) return false;
  loading_ = true;
  SetCommandsEnabled(false);
  return true;
}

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

void MainWindow::ReplaceTable(BeaconDecoder&& table, const QString& currentInput,
                              const std::vector<int>& recordsAfterFiles) {
  live_->End();
  EmptyTable();
  list3_.clear();
  decoder_ = std::move(table);
  currentInput_ = currentInput;
  for (const int records : recordsAfterFiles) view_.ShowPositionAt(decoder_, records);
  ShowTableAfterLoad();
}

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

void MainWindow::SetCommandsEnabled(bool enabled) {
  menus_->SetCommandsEnabled(enabled);
  recent_->SetEnabled(enabled);
  row_->ScreenshotButton()->setEnabled(enabled);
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

void MainWindow::Exit() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

void MainWindow::ZoomChart(int steps) { Chart()->ZoomSteps(steps); }

const LiveConnection* MainWindow::Live() const { return live_->Connection(); }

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

void MainWindow::ClearStaleReply() { row_->ClearReply(); }

void MainWindow::ShowPosition() {
  ClearStaleReply();
  // A new maximum below the position moves it down; that move is itself a
  // change of the selector and shows the record first.
  if (view_.FollowTable(decoder_)) ShowPosition();
  const RecordSelector& selector = view_.Selector();
  row_->ShowPosition(selector);
  Chart()->MarkRecord(decoder_.RecordCount() > 0 ? selector.Position() : 0);
  view_.ShowRecord(view_.CurrentRecord(decoder_));
  const auto checks = limits_->Checks(decoder_, selector.Position());
  grid_->ShowLimits(checks);
  if (derivedBoxes_ != nullptr) {
    derivedBoxes_->Show(decoder_, decoder_.RecordCount() > 0 ? selector.Position() : 0,
                        limits_->Limits(), view_.DecimalSeparator());
  }
  row_->SetNote(WindowLimits::OutOfLimitsNote(
      checks, derivedBoxes_ != nullptr ? derivedBoxes_->OutOfLimits() : 0));
  grid_->ShowView();
  grid_->SetReceptionsNote(decoder_.RecordCount() > 0 ? archive_->Heard(selector.Position())
                                                      : QString());
}

void MainWindow::MoveSelector(int position) {
  view_.MoveTo(position, decoder_);
  ShowPosition();
}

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
  if (!chartFrame_->SwitchAxis(axis, decoder_, selectedChannel_)) {
    if (otherKind) DrawChart(selectedChannel_);
    return;
  }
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
  if (found.record == 0) {
    // Said until the next action, then the status is what it was.
    row_->Reply(FromBytes(found.problem), false);
    return;
  }
  MoveSelector(found.record);
  Chart()->Reveal(found.record);
}

void MainWindow::EditLimits() {
  limits_->OpenEditor(this, [this] {
    // In force at once: the boxes, the chart's bounds, the count, the list.
    DrawChart(selectedChannel_);
    ShowPosition();
    if (limits_->AlarmsList() != nullptr) ShowAlarms();
  });
}

void MainWindow::ShowAlarms() {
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
  if (messagesDialog_) {
    messagesDialog_->raise();
    messagesDialog_->activateWindow();
    messages_->MarkRead();
    return;
  }
  auto* dialog = new MessagesDialog(*messages_, environment_.fileChooser, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  messagesDialog_ = dialog;
  dialog->show();
}

std::string MainWindow::ExportPath(const char* extension) const {
  if (!archive_->ShowsRange()) return ExportPathFor(ToPath(currentInput_), extension);
  // A database is no file to write beside: the folder of the last file
  // opened, else the home folder.
  std::string folder = settings_->Get().lastFolder;
  if (folder.empty() || !QFileInfo(FromPath(folder)).isDir()) folder = ToPath(QDir::homePath());
  const ArchiveRequest& range = archive_->Request();
  return ArchiveExportPath(archive_->Name(), !Archive::IsDatabaseUri(archive_->Name()),
                           ToBytes(range.from), ToBytes(range.to), folder, extension);
}

void MainWindow::WriteCsvFile() { exports_->WriteCsvFile(); }
void MainWindow::WriteTlmFile() { exports_->WriteTlmFile(); }

void MainWindow::TakeScreenshot() {
  if (!currentInput_.isEmpty() && !loading_) screenshot_->Take(imagePath_, currentInput_);
}

void MainWindow::SaveChartAs() {
  chartSaving_->SaveAs(currentInput_, recent_->DialogFolder(), chartFrame_->FileName(),
                       chartFrame_->Title(), CaptionWithUnitOf(selectedChannel_));
}

void MainWindow::ShowInfo() { InfoDialog::ShowOne(info_, this); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (loading_) {
    closeAfterLoad_ = true;  // the read finishes first
    event->ignore();
    return;
  }
  live_->End();
  QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!loading_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

}  // namespace vormak
