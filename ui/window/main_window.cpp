/*
 * Builds the main window's form and parts, wires their signals together and feeds the settings
 * into them. The constructor makes the log, the form, then the archive, menus, live session and
 * exports, each leaning on what came before, and applies the settings last, as they reach nearly
 * all of these. ApplySettings reads the files and hands one channel table to limits, chart and
 * passes. Grid, chart and row share the decoder and view held here, so emptying the table clears
 * the shown texts and values too. Closing waits for a running load and ends a live session.
 */
#include "ui/window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QScrollArea>
#include <QStyle>

#include "platform/system_locale.h"
#include "ui/chart/chart_frame.h"
#include "ui/chart/chart_saving.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/derived_files.h"
#include "ui/common/form_look.h"
#include "ui/common/message_log.h"
#include "ui/common/qt_text.h"
#include "ui/map/coastlines.h"
#include "ui/map/map_view.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/channel_grid.h"
#include "ui/window/derived_boxes.h"
#include "ui/window/form_scaler.h"
#include "ui/window/live_controller.h"
#include "ui/window/recent_menu.h"
#include "ui/window/record_selector_bar.h"
#include "ui/window/screenshot.h"
#include "ui/window/table_exports.h"
#include "ui/window/window_archive.h"
#include "ui/window/window_limits.h"
#include "ui/window/window_menus.h"
#include "ui/window/window_passes.h"

// The icons live in a static library, whose resources register only when asked.
static void InitWindowResources() { Q_INIT_RESOURCE(resources); }

namespace vormak {
namespace {

const char* const kWindowCaption = "VORMAK-1 Telemetry Decoder (QX9ZZ)   ";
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
          std::make_unique<DerivedFiles>(environment.programFolder, environment.settingsFolder)) {
  // Must come before the icon below is looked up by its resource path. The function stands outside
  // the namespace because Q_INIT_RESOURCE does not work inside one.
  InitWindowResources();
  // Made before BuildForm, which connects the bottom row's signals to it.
  messages_ = new MessageLog({}, this);
  setObjectName("Form1");
  setWindowTitle(kWindowCaption);
  setWindowIcon(QIcon(":/icons/vormak-decoder.svg"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAcceptDrops(true);
  BuildForm();
  // Needs row_ from BuildForm. The passes come next because they take a reference to the archive.
  archive_ = std::make_unique<WindowArchive>(
      WindowArchive::Services{environment_.archiveChooser, environment_.fileChooser,
                              environment_.busyPointer, row_, settings_.get(), this, this});
  passes_ = std::make_unique<WindowPasses>(decoder_, *limits_, *archive_);

  menus_ = new WindowMenus(menuBar(), *this);
  recent_ = new RecentMenu(
      menus_->OpenRecent(), *settings_, environment_.documentsFolder,
      [this](const QStringList& paths, std::optional<InputFormat> reader) { Load(paths, reader); });
  live_ = new LiveController(decoder_, view_, *row_, *settings_, environment_.documentsFolder,
                             LiveHooks(), this);
  // The export path is asked for at each write rather than fixed here, since the current input
  // changes with every load.
  exports_ = std::make_unique<TableExports>(
      decoder_, view_, *grid_, [this](const char* extension) { return ExportPath(extension); },
      *row_, limits_->Limits(), *derived_);
  screenshot_ = new Screenshot({form_, chartFrame_->StyleBox(), row_, environment_.programStarter,
                                environment_.messageBoxes, environment_.picturesFolder},
                               this);
  chartSaving_ = std::make_unique<ChartSaving>(*Chart(), *environment_.fileChooser,
                                               *environment_.messageBoxes, *row_, this);

  InitChannels();
  // Only now do the menus, live controller, passes and chart exist, all of which this call uses.
  // It may also lengthen the form, so the natural size is taken after it.
  ApplySettings();
  // An orbit older than three days is brought up to date in the background.
  if (OrbitIsOld() && settings_->NoradId()) FetchCurrentSet(true);
  recent_->Fill();
  FillChartSets();
  resize(form_->size() + QSize(0, menuBar()->sizeHint().height()));  // the natural size
}

MainWindow::~MainWindow() {
  // The live controller is a child object, deleted only after this class's members are gone, yet
  // it holds references to the decoder, view and settings. The session therefore ends here, while
  // they still exist.
  live_->End();
  delete mapDialog_;  // before the land it draws goes
}

// Order matters: the controls must exist before the scaler's loop at the end, which registers what
// it finds at that moment. Controls added to the form later have to be registered by their maker,
// as PlaceDerivedBoxes does.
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
    // `now` is null when the focus leaves the application, and a control in a dialog is not inside
    // the host; neither scrolls the form.
    if (now != nullptr && host->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 8, 8);
  });
  form_ = new QWidget(host);
  form_->setObjectName("client");
  Paint(form_, kFormBackground, kBlack);

  grid_ = new ChannelGrid(form_, view_);
  connect(grid_, &ChannelGrid::ChannelClicked, this, &MainWindow::ChannelClicked);
  chartFrame_ = new ChartFrame(form_);
  // archive_ is still null while the form is built. The function reads it only when a record is
  // described, so no description may be asked for before the constructor has made the archive.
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
  // The derived boxes come only with ApplySettings, so a scaling before that finds none.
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

// Runs once: derivedBoxes_ is set even when there are no frames, and ApplySettings calls this only
// while it is null. Without frames the form keeps its length and tab order.
void MainWindow::PlaceDerivedBoxes(const ChannelTable& channels) {
  derivedBoxes_ = new DerivedBoxes(form_, grid_->Options(), channels, layout::kChartFrame.y);
  derivedBoxes_->SetScaler(scaler_);
  if (derivedBoxes_->Frames().empty()) return;
  // Under the grid, the chart and the row below it moved down to make room.
  const int gap = layout::kChartFrame.y - (layout::kBeaconFrame.y + layout::kBeaconFrame.h);
  // The boxes start at the chart's old top. If, for instance, the beacon frame ended at 210, the
  // chart began at 220 and the boxes were 60 high, the gap would be 10 and the form would grow by
  // 70: boxes from 220 to 280, the chart at 290, the same gap above and below.
  scaler_->Lengthen(layout::Px(layout::kChartFrame.y),
                    layout::Px(derivedBoxes_->DesignHeight() + gap));
  for (QGroupBox* frame : derivedBoxes_->Frames()) {
    for (QWidget* control : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      scaler_->RegisterAtDesign(control);
    }
    scaler_->RegisterAtDesign(frame);
    frame->show();
  }
  // Puts the boxes between the channels and the record selector; what follows the selector stays
  // as BuildForm set it.
  QWidget::setTabOrder(grid_->LastOption(), derivedBoxes_->LastOption());
  QWidget::setTabOrder(derivedBoxes_->LastOption(), row_->Selector());
}

// Channels below kChannelCount have a button in the grid; from kChannelCount on they are derived
// and known only to the chart's table, which ApplySettings must have set.
QString MainWindow::CaptionOf(int channel) const {
  if (channel < kChannelCount) return grid_->Caption(channel);
  return FromBytes(std::string(chartFrame_->Table().Caption(channel)));
}

QString MainWindow::CaptionWithUnitOf(int channel) const {
  if (channel < kChannelCount) return grid_->CaptionWithUnit(channel);
  return FromBytes(CaptionWithUnit(chartFrame_->Table(), channel));
}

void MainWindow::PlaceOn(const QRect& available) {
  // Dividing by the current factor gives back the design size, lengthening included: a form 450
  // wide at factor 0.5 counts as 900. A second call thus does not shrink an already shrunken form
  // again.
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

// Table, view texts and shown values go together, or the window would still show values of records
// that no longer exist.
void MainWindow::EmptyTable() {
  InitChannels();
  view_.ClearTexts();
  grid_->ClearValues();
  if (derivedBoxes_ != nullptr) derivedBoxes_->Clear();
}

void MainWindow::ApplySettings() {
  settings_->Read();
  const WindowSettings& settings = settings_->Get();
  // Without a limit in the settings, or with one that cannot be parsed, the decoder keeps the
  // limit it has.
  if (!settings.maxRecords.empty()) {
    if (const std::optional<int> limit = ParseRecordLimit(settings.maxRecords)) {
      decoder_.SetMaxRecords(*limit);
    } else {
      row_->SayProblem(FromBytes(RecordLimitProblem("MAX_RECORDS", settings.maxRecords)));
    }
  }
  imagePath_ = FromPath(settings.imagePath);
  limits_->SetMission(settings_->Mission());
  // After Read and before SetOrbitFile, so that the command line's file wins over TLE_FILE.
  if (!environment_.tleFile.isEmpty()) settings_->Edit().tleFile = ToPath(environment_.tleFile);
  derived_->SetOrbitFile(FromPath(settings_->Get().tleFile), settings_->NoradId(),
                         settings_->StationPosition());
  // The derived channels are read before the table is built from them, and the limits get that
  // table before they are read themselves.
  for (const QString& problem : derived_->Read()) row_->SayProblem(problem);
  const ChannelTable channels(derived_->Channels());
  limits_->SetChannelTable(channels);
  chartFrame_->SetChannelTable(channels);
  live_->SetDerived(derived_->Channels());
  passes_->SetChannelTable(channels);
  passes_->SetSky(derived_->OrbitOf(), settings_->StationPosition(), settings_->Get().station);
  if (derivedBoxes_ == nullptr) PlaceDerivedBoxes(channels);
  if (const QStringList problems = limits_->Read(); !problems.isEmpty()) {
    for (const QString& problem : problems) row_->SayProblem(problem);
    // All problems once more in one line: two of them read "a; b".
    row_->ShowProgress(problems.join("; "));
  }
  chartFrame_->SetLimits(&limits_->Limits());
  chartFrame_->SetOrbit(derived_->OrbitOf());
  // On-board time wins when both axes are set; with neither, the chart counts records.
  const ChartData::Axis axis = settings.onBoardAxis ? ChartData::Axis::OnBoard
                               : settings.timeAxis  ? ChartData::Axis::Time
                                                    : ChartData::Axis::Records;
  chartFrame_->SetAxis(axis);
  menus_->ShowAxis(axis);
  row_->ScreenshotButton()->setVisible(settings.screenshotButton);
}

// LoadProgress handles events while a load runs, so a command left enabled could start in the
// middle of it. Of the bottom row only the screenshot button is switched, because a request to
// stop the load comes through the row.
void MainWindow::SetCommandsEnabled(bool enabled) {
  menus_->SetCommandsEnabled(enabled);
  recent_->SetEnabled(enabled);
  row_->ScreenshotButton()->setEnabled(enabled);
}

void MainWindow::Exit() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A close can arrive in the middle of a load, since LoadProgress handles events between reads.
  // Closing then would pull the window from under the code still reading, so the wish is only
  // remembered.
  if (loading_) {
    closeAfterLoad_ = true;  // the read finishes first
    event->ignore();
    return;
  }
  // The recording is synced before the window goes.
  live_->End();
  QMainWindow::closeEvent(event);
}

}  // namespace vormak
