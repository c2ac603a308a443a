/*
 * Drives the main window, in which telemetry from files or from a live server fills one decoder
 * table. Load reads files and blocks while LoadProgress keeps events running; Connect starts a
 * session whose beacons reach the window through LiveUpdates and a timer. Either way view_ follows
 * the table, ShowPosition and ShowRecord copy the view into the widgets, and DrawChart plots the
 * selected channel. Starting one source ends a running session and empties the table first.
 * currentInput_ names the source and is the base for export and picture paths. loading_ bars
 * commands that arrive during a read.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QUrl>

#include "decoding/number_format.h"
#include "export/atomic_write.h"
#include "export/export_path.h"
#include "export/kiss_recording.h"
#include "export/tlm_report.h"
#include "input/server_address.h"
#include "platform/system_locale.h"
#include "ui/chart_data.h"
#include "ui/fit_text.h"
#include "ui/form_scaler.h"
#include "ui/info_dialog.h"
#include "ui/live_connection.h"
#include "ui/recent_files.h"
#include "ui/record_selector_bar.h"
#include "ui/screenshot_paths.h"
#include "ui/settings_file.h"
#include "ui/trend_chart.h"
#include "ui/window_arguments.h"
#include "ui/window_layout.h"

// The icons live in a static library, whose resources register only when asked.
static void InitWindowResources() { Q_INIT_RESOURCE(resources); }

namespace vormak {
namespace {

using layout::Px;

const QColor kFormBackground(240, 240, 240);
const QColor kGreyText(128, 128, 128);
const QColor kNavyText(0, 0, 128);
const QColor kSelectedBox(255, 255, 192);
const QColor kOtherBox(255, 255, 255);
const QColor kBlack(0, 0, 0);

const char* const kWindowCaption = "VORMAK-1 Telemetry Decoder (QX9ZZ)   ";
const char* const kKissFilter =
    "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
const char* const kCsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";
const char* const kChartFilter =
    "PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf";
// The channel selected when a file is done and when a live session begins.
constexpr int kChannelAfterLoad = 5;
constexpr qint64 kProgressIntervalMs = 50;
constexpr qint64 kAnswerIntervalMs = 20;
constexpr int kLiveRefreshMs = 100;
// Used twice, as the least size of the form's host and as the lower bound in PlaceOn; the two
// should agree, or the window would be asked for a size it refuses.
constexpr double kSmallestScale = 0.4;
constexpr double kDesignPoints = 8.25;
constexpr int kPositionPadding = 8;  // the box's own margins, and a little air
constexpr int kPositionGap = 8;
constexpr double kSmallestValuePoints = 6;  // a value that does not fit shrinks down to this
const QSize kFrameAllowance(16, 48);
const char* const kDefaultServer = "localhost:8001";
const char* const kRaiseLimit = "MAX_RECORDS in conf.ini";

QRect Geometry(const layout::Rect& r) { return {Px(r.x), Px(r.y), Px(r.w), Px(r.h)}; }
// For the grid: the position comes from row and column, while the size is shared by the controls
// of one kind. Px is applied to the sum, not to its parts.
QRect Geometry(int x, int y, const layout::Rect& size) {
  return {Px(x), Px(y), Px(size.w), Px(size.h)};
}

// The platform's sans-serif font at the size and weight the layout asks for.
QFont WindowFont(double points, bool bold = false) {
  QFont font = QApplication::font();
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// Background and text colour of a control, set on the control itself so
// that nothing is inherited from its frame.
void Paint(QWidget* widget, const QColor& background, const QColor& text) {
  QPalette palette = widget->palette();
  // Widgets draw their background from different roles: a label from Window, a line edit from
  // Base, a button from Button. Setting the three lets one function serve them, and the text roles
  // below work the same way.
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setColor(role, background);
  }
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, text);
  }
  widget->setPalette(palette);
  // Without this a label would let its parent show through instead of its own colour.
  widget->setAutoFillBackground(true);
}

// A frame as the classic form has it: one plain background inside and out
// (the platform's panel is darker, and showed as patches around the
// controls), and the border halfway up the caption, above the first row.
void DrawClassicFrame(QGroupBox* frame) {
  frame->setStyleSheet(
      "QGroupBox { background-color: rgb(240, 240, 240); border: 1px solid rgb(190, 190, 190);"
      " border-radius: 3px; margin-top: 0.55em; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 5px;"
      " padding: 0 2px; background-color: rgb(240, 240, 240); }");
}

// Texts of the core are bytes, one character each.
QString FromBytes(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
// Paths use the file system's encoding, not Latin-1, so texts that may hold a path go through here
// and not through FromBytes. ToPath is the way back.
QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

// Keeps the window informed while the core reads the chosen files.
class MainWindow::LoadProgress : public LoadListener {
 public:
  explicit LoadProgress(MainWindow& window) : window_(window) {
    sinceRepaint_.start();
    sinceEvents_.start();
  }

  // Notes the record and dropped counts, so that FileDone can tell whether this file brought any
  // beacon. The path is drawn before the busy pointer appears and reading begins.
  void FileStarting(const std::string& path) override {
    failed_ = false;
    recordsBefore_ = window_.decoder_.RecordCount();
    droppedBefore_ = window_.decoder_.DroppedBeacons();
    window_.currentInput_ = FromPath(path);
    window_.text4_->setText(window_.currentInput_);
    QCoreApplication::processEvents();
    window_.environment_.busyPointer->Show();
  }
  void FileFailed(const std::string& path, const std::string& reason) override {
    // FileDone looks at this flag and then leaves the reason in the status line instead of
    // covering it with the path.
    failed_ = true;
    window_.text4_->setText(FromPath(ReadFailureText({path, reason})));
  }
  // Runs for a failed file too, hence the checks of failed_. "no beacons" needs both counts
  // unchanged: a file whose beacons were dropped because the table is full did hold some.
  void FileDone(const std::string& path) override {
    window_.environment_.busyPointer->Restore();
    if (!failed_) window_.text4_->setText(FromPath(path));  // the progress gives way
    // An empty table is not to be taken for a beacon of zeros.
    if (!failed_ && window_.decoder_.RecordCount() == recordsBefore_ &&
        window_.decoder_.DroppedBeacons() == droppedBefore_) {
      window_.text4_->setText(FromPath(path) + ": no beacons");
    }
    QCoreApplication::processEvents();  // before the chart of a large table
    // Checking the button in code does not emit idClicked, so the channel has to be selected by
    // the call that follows.
    window_.option1_[kChannelAfterLoad]->setChecked(true);
    window_.SelectChannel(kChannelAfterLoad);
    window_.ShowPosition();
    QCoreApplication::processEvents();
  }
  // Two clocks, one inside the other. With a call every 5 ms, events are handled at 20, 40 and 60
  // ms, and the count is written at 60, the first of these past 50.
  void BytesRead(std::uint64_t read, std::uint64_t size) override {
    // The window answers every 20 ms; the count is written at most every 50.
    if (sinceEvents_.elapsed() < kAnswerIntervalMs) return;
    if (sinceRepaint_.elapsed() >= kProgressIntervalMs) {
      // Written before the events are handled, so the new text is painted in the same turn.
      window_.text4_->setText(
          FromPath(ReadProgressText(ToPath(window_.currentInput_), read, size)));
      sinceRepaint_.restart();
    }
    QCoreApplication::processEvents();  // Esc and Cancel are heard here
    sinceEvents_.restart();
  }
  // The flag is set by Cancel or Esc while BytesRead handles events, so a stop is noticed at the
  // reader's next question, not in the middle of a step.
  bool StopRequested() override { return window_.stopRequested_; }
  void LineProgress(std::int64_t line) override {
    // A large export reads at full speed: the counter is repainted at most
    // every 50 ms, not for every line.
    if (sinceRepaint_.elapsed() < kProgressIntervalMs) return;
    window_.text2_->setText(QString::number(line));
    // Paints at once instead of waiting for the event loop.
    window_.text2_->repaint();
    QCoreApplication::processEvents();
    sinceRepaint_.restart();
  }

 private:
  MainWindow& window_;
  QElapsedTimer sinceRepaint_;
  QElapsedTimer sinceEvents_;
  bool failed_ = false;
  // Counts at the start of the current file, not of the whole load: with several files the table
  // goes on growing.
  int recordsBefore_ = 0;
  std::uint64_t droppedBefore_ = 0;
};

// New beacons of a live session: the view, chart and status line catch up
// at most every 100 ms, however fast they come.
class MainWindow::LiveUpdates : public LiveListener {
 public:
  explicit LiveUpdates(MainWindow& window) : window_(window) {}
  // Keeps the time for the status line and leaves the rest to the timer; RefreshLive reads the
  // records from decoder_.
  void RecordAdded(const BeaconRecord& record) override {
    window_.lastBeaconTime_ = record.RxTime;
    Schedule();
  }
  void BeaconDropped() override { Schedule(); }

 private:
  void Schedule() {
    // A timer already running is left alone. Restarting it for each beacon would put the refresh
    // off for as long as beacons come faster than the interval.
    if (!window_.liveRefresh_.isActive()) window_.liveRefresh_.start();
  }
  MainWindow& window_;
};

MainWindow::MainWindow(const WindowEnvironment& environment, QWidget* parent)
    : QMainWindow(parent),
      environment_(environment),
      view_(SystemDecimalSeparator()),
      liveUpdates_(std::make_unique<LiveUpdates>(*this)) {
  // Single shot, so an idle session causes no refreshes; the next beacon starts it again.
  liveRefresh_.setSingleShot(true);
  liveRefresh_.setInterval(kLiveRefreshMs);
  connect(&liveRefresh_, &QTimer::timeout, this, &MainWindow::RefreshLive);
  InitWindowResources();
  setObjectName("Form1");
  setWindowTitle(kWindowCaption);
  setWindowIcon(QIcon(":/icons/vormak-decoder.svg"));
  // CustomizeWindowHint turns the default decorations off, so the wanted ones have to be named.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAcceptDrops(true);
  // The order matters: menus and channel texts need their widgets, ReadSettings may write to the
  // status line and hide the picture button, and the recent menu is filled from the settings just
  // read.
  BuildWidgets();
  BuildMenus();
  InitChannels();
  ReadSettings();
  FillRecentMenu();
  resize(client_->size() + QSize(0, menuBar()->sizeHint().height()));  // the natural size
}

// Ends the session here, in the body, because the last refresh still writes to child widgets; Qt
// deletes those later, in the base class.
MainWindow::~MainWindow() { EndLiveSession(); }

void MainWindow::BuildWidgets() {
  // The classic form at its design size, scaled as one within the window.
  auto* host = new QWidget(this);
  host->setObjectName("formHost");
  Paint(host, kFormBackground, kBlack);
  setCentralWidget(host);
  auto* client = new QWidget(host);
  client->setObjectName("client");
  Paint(client, kFormBackground, kBlack);
  client_ = client;

  const QFont plain = WindowFont(8.25);

  frame2_ = new QGroupBox("Beacon", client);
  DrawClassicFrame(frame2_);
  frame2_->setObjectName("Frame2");
  frame2_->setGeometry(Geometry(layout::kFrame2));
  frame2_->setFont(WindowFont(8.25, true));
  Paint(frame2_, kFormBackground, kGreyText);

  channelButtons_ = new QButtonGroup(this);
  for (std::size_t row = 0; row < layout::kGridRows.size(); ++row) {
    // The first row sits one pitch below the frame's top edge, which leaves room for its caption.
    const int y = layout::kRowPitch * static_cast<int>(row + 1);
    for (std::size_t column = 0; column < layout::kGridColumns.size(); ++column) {
      const int channel = layout::kGridRows[row][column];
      // A negative entry marks a grid place without a channel; nothing is created there.
      if (channel < 0) continue;
      const layout::GridColumn& x = layout::kGridColumns[column];
      const auto ch = static_cast<std::size_t>(channel);
      const QString suffix = QString("_%1").arg(channel);

      auto* option = new QRadioButton(frame2_);
      option->setObjectName("Option1" + suffix);
      option->setGeometry(Geometry(x.option, y, layout::kOption));
      option->setFont(plain);
      Paint(option, kFormBackground, kBlack);
      // The button's id is the channel number, so idClicked can be connected straight to
      // SelectChannel.
      channelButtons_->addButton(option, channel);
      option1_[ch] = option;

      auto* value = new QLineEdit(frame2_);
      value->setObjectName("Text1" + suffix);
      value->setGeometry(Geometry(x.value, y, layout::kValue));
      value->setReadOnly(true);
      value->setFocusPolicy(Qt::ClickFocus);  // read, not typed into: no Tab stop
      value->setAccessibleName(FromBytes(Channel(channel).caption));
      value->setFont(plain);
      value->setTextMargins(0, 0, 0, 0);
      // Channel 14 has grey text here and again in SelectChannel, which repaints the boxes; the
      // two must match.
      Paint(value, kFormBackground, channel == 14 ? kGreyText : kBlack);
      text1_[ch] = value;

      auto* unit = new QLabel(frame2_);
      unit->setObjectName("Label2" + suffix);
      unit->setGeometry(Geometry(x.unit, y, layout::kUnit));
      unit->setFont(plain);
      const ChannelInfo& info = Channel(channel);
      // The unit label may be empty on screen, so its spoken name carries the channel's caption
      // and says when there is no unit.
      unit->setAccessibleName(FromBytes(info.caption) + (info.unit.empty()
                                                             ? QString(", no unit")
                                                             : ", unit " + FromBytes(info.unit)));
      Paint(unit, kFormBackground, kBlack);
      label2_[ch] = unit;
    }
  }
  // idClicked comes from the user's clicks and not from setChecked, so SelectChannel can check a
  // button itself without being called again.
  connect(channelButtons_, &QButtonGroup::idClicked, this, &MainWindow::SelectChannel);

  const auto makeLabel = [&](const char* name, const layout::Rect& rect, const QFont& font,
                             const QColor& color) {
    auto* label = new QLabel(frame2_);
    label->setObjectName(name);
    label->setGeometry(Geometry(rect));
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    Paint(label, kFormBackground, color);
    return label;
  };
  label6_ = makeLabel("Label6", layout::kLabel6, WindowFont(8.25, true), kNavyText);
  label4_ = makeLabel("Label4", layout::kLabel4, plain, kBlack);
  label4_->setText("RX Time: ");
  label5_ = makeLabel("Label5", layout::kLabel5, WindowFont(8.25, true), kBlack);
  label1_ = makeLabel("Label1", layout::kLabel1, plain, kBlack);
  label3_ = makeLabel("Label3", layout::kLabel3, plain, kBlack);
  label7_ = makeLabel("Label7", layout::kLabel7, plain, kBlack);

  frame1_ = new QGroupBox(client);
  DrawClassicFrame(frame1_);
  frame1_->setObjectName("Frame1");
  frame1_->setGeometry(Geometry(layout::kFrame1));
  frame1_->setFont(WindowFont(9.75, true));
  Paint(frame1_, kFormBackground, kBlack);

  chart_ = new TrendChart(frame1_);
  chart_->setObjectName("MSChart1");
  chart_->setGeometry(Geometry(layout::kChart));
  chart_->setFont(plain);
  chart_->setToolTip("graphical value");
  chart_->setAccessibleName("Trend chart");
  // The chart asks for the text of a record by its number, counted from 1. A click on a record
  // takes the same path as the scroll bar, through MoveSelector.
  chart_->SetDescriber([this](int record) { return DescribeRecord(record); });
  connect(chart_, &TrendChart::RecordClicked, this, &MainWindow::MoveSelector);

  check1_ = new QCheckBox("B", frame1_);
  check1_->setObjectName("Check1");
  check1_->setFont(plain);
  // As wide as the platform draws box and caption, ending where the layout ends it.
  QRect checkRect = Geometry(layout::kCheck1);
  // The right edge stays put and the box grows to the left when needed. With left 100, right 119
  // and a hint of 30, left becomes min(100, 89) = 89. QRect counts its right edge as inside, so
  // the box is 31 wide.
  checkRect.setLeft(std::min(checkRect.left(), checkRect.right() - check1_->sizeHint().width()));
  check1_->setGeometry(checkRect);
  check1_->setChecked(true);
  Paint(check1_, kFormBackground, kBlack);
  connect(check1_, &QCheckBox::clicked, this, [this] { DrawChart(selectedChannel_); });
  check1_->setToolTip("bars or line");

  command1_ = new QPushButton("S", client);
  command1_->setObjectName("Command1");
  command1_->setGeometry(Geometry(layout::kCommand1));
  command1_->setFont(plain);
  command1_->setToolTip("save a picture of the window");
  connect(command1_, &QPushButton::clicked, this, &MainWindow::TakeScreenshot);

  text4_ = new QLineEdit(client);
  text4_->setObjectName("Text4");
  text4_->setGeometry(Geometry(layout::kText4));
  text4_->setReadOnly(true);
  text4_->setFocusPolicy(Qt::ClickFocus);
  text4_->setAccessibleName("Status");
  text4_->setFrame(false);
  text4_->setFont(plain);
  Paint(text4_, kFormBackground, kGreyText);

  text2_ = new QLineEdit(client);
  text2_->setObjectName("Text2");
  text2_->setGeometry(Geometry(layout::kText2));
  text2_->setReadOnly(true);
  text2_->setFocusPolicy(Qt::ClickFocus);
  text2_->setAccessibleName("Record position");
  text2_->setFrame(false);
  text2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text2_->setFont(plain);
  Paint(text2_, kFormBackground, kBlack);

  hScroll1_ = new RecordSelectorBar(client);
  hScroll1_->setObjectName("HScroll1");
  hScroll1_->setGeometry(Geometry(layout::kHScroll1));
  // With no records the range is still 1 to 1; ShowPosition keeps this floor.
  hScroll1_->setRange(1, 1);
  hScroll1_->setValue(1);
  hScroll1_->setSingleStep(1);
  hScroll1_->setPageStep(1);
  hScroll1_->setTracking(false);  // dragging alone changes nothing; letting go does
  hScroll1_->setAccessibleName("Record selector");
  connect(hScroll1_, &QScrollBar::valueChanged, this, &MainWindow::MoveSelector);

  // While files are read, Cancel stands where the selector stands, and Esc
  // does the same.
  cancelRead_ = new QPushButton("Cancel", client);
  cancelRead_->setObjectName("CancelRead");
  cancelRead_->setGeometry(Geometry(layout::kHScroll1));
  cancelRead_->setFont(plain);
  cancelRead_->setToolTip("stop reading, keep what was read (Esc)");
  cancelRead_->hide();
  // Just a flag: the read is running further up the call stack and ends when it next asks
  // StopRequested.
  connect(cancelRead_, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
  stopShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Enabled by Load for the time of a read, so Esc is free otherwise.
  stopShortcut_->setEnabled(false);
  connect(stopShortcut_, &QShortcut::activated, this, [this] { stopRequested_ = true; });

  // Tab: the channels, then the records, then the chart's style, then "S".
  QWidget::setTabOrder(option1_[40], hScroll1_);
  QWidget::setTabOrder(hScroll1_, check1_);
  QWidget::setTabOrder(check1_, command1_);

  const QSize design(Px(layout::kClient.w), Px(layout::kClient.h));
  scaler_ = new FormScaler(host, client, design);
  // A new factor sets the value boxes back to the plain scaled font, so each must be fitted to its
  // text again.
  scaler_->OnScaled([this] {
    for (int ch = 0; ch < kChannelCount; ++ch) FitValueBox(ch);
  });
  for (QWidget* parent : {static_cast<QWidget*>(client), static_cast<QWidget*>(frame2_),
                          static_cast<QWidget*>(frame1_)}) {
    // Register takes geometry and font as they are now, so this comes after the widgets are
    // placed. Direct children of the three parents are enough: a child's geometry is relative to
    // its parent, and one factor serves both.
    for (QWidget* control : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      scaler_->Register(control);
    }
  }
  host->setMinimumSize(design * kSmallestScale);
}

// Sizes the window for the given screen area and centres it there. With 1024 by 630 available and
// a menu 22 high, the room is 1008 by 560; a design of 1000 by 700 gets the factor min(1.008, 0.8)
// = 0.8 and a window of 800 by 582.
void MainWindow::PlaceOn(const QRect& available) {
  // The natural size when it fits; else as large as fits, room left for the
  // window's frame, which the window manager adds.
  const QSize design = client_->size() / scaler_->Factor();
  const int menu = menuBar()->sizeHint().height();
  const QSize room(available.width() - kFrameAllowance.width(),
                   available.height() - kFrameAllowance.height() - menu);
  // The upper bound of 1 keeps a large screen from enlarging the window at the start; the user may
  // still do so.
  const double factor = std::clamp(FitFactor(room, design), kSmallestScale, 1.0);
  // The cast cuts fractions off, so rounding does not push the window past the room.
  const QSize size(static_cast<int>(design.width() * factor),
                   static_cast<int>(design.height() * factor) + menu);
  resize(size);
  const QPoint centred = available.center() - QRect(QPoint(), size).center();
  // A window larger than the area would be centred at a point outside it; the left and top edges
  // are held inside, so the title bar stays in reach.
  move(std::max(centred.x(), available.left()), std::max(centred.y(), available.top()));
}

void MainWindow::BuildMenus() {
  // Access keys and the usual shortcuts; the captions read as before.
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("MnuFile");
  menuFileOpen_ = file->addAction("&Open Kissfile", this, &MainWindow::OpenKissFiles);
  menuFileOpen_->setObjectName("MenuFileOpen");
  menuFileOpen_->setShortcut(QKeySequence::Open);
  mnuOpenCsv_ = file->addAction("Open &SatNOGS CSV", this, &MainWindow::OpenSatnogsFiles);
  mnuOpenCsv_->setObjectName("MnuOpenCSV");
  mnuOpenCsv_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  openRecent_ = file->addMenu("Open &Recent");
  openRecent_->setObjectName("MnuOpenRecent");
  saveChart_ = file->addAction("Save C&hart As\u2026", this, &MainWindow::SaveChartAs);
  saveChart_->setObjectName("MnuSaveChart");
  mnuConnect_ =
      file->addAction("&Connect to KISS Server\u2026", this, &MainWindow::ConnectToServer);
  mnuConnect_->setObjectName("MnuConnect");
  mnuDisconnect_ = file->addAction("&Disconnect", this, &MainWindow::Disconnect);
  mnuDisconnect_->setObjectName("MnuDisconnect");
  mnuDisconnect_->setEnabled(false);
  menuFileExit_ = file->addAction("E&xit", this, [] {
    // Closing the windows runs closeEvent, which ends a live session, before the event loop is
    // told to quit.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
  });
  menuFileExit_->setObjectName("MenuFileExit");
  menuFileExit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* tlm = bar->addMenu("&TLM File");
  tlm->setObjectName("MnuSettings");
  writeCsvFile_ = tlm->addAction("Write &CSV File", this, &MainWindow::WriteCsvFile);
  writeCsvFile_->setObjectName("WriteCSVFile");
  writeTlmFile_ = tlm->addAction("Write &TLM File", this, &MainWindow::WriteTlmFile);
  writeTlmFile_->setObjectName("WriteTLMFile");

  mnuInfo_ = bar->addAction("&Info", this, &MainWindow::ShowInfo);
  mnuInfo_->setObjectName("MnuInfo");
}

// Empties the table and writes captions and units. Load and Connect call it for a fresh start and
// clear the view and the value boxes themselves.
void MainWindow::InitChannels() {
  decoder_.EmptyTable();
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ChannelInfo& info = Channel(ch);
    const auto i = static_cast<std::size_t>(ch);
    option1_[i]->setText(FromBytes(info.caption));
    if (!info.unit.empty()) {
      label2_[i]->setText(FromBytes(info.unit));
    }
  }
}

// Starts from defaults and lets two files change them in turn, each parsed on top of the result so
// far. A file that cannot be opened leaves the settings as they are.
void MainWindow::ReadSettings() {
  QString folder = environment_.programFolder;
  if (!folder.endsWith('/')) folder += '/';
  WindowSettings settings;
  // Pictures go to the user's pictures folder: an installed program's own
  // folder is not writable.
  settings.imagePath =
      ToPath(environment_.picturesFolder.isEmpty() ? folder : environment_.picturesFolder + "/");
  // The user's own settings come after those beside the program, and win.
  for (const QString& file : {folder + "conf.ini", environment_.settingsFolder + "/conf.ini"}) {
    QFile conf(file);
    if (file.startsWith('/') && conf.open(QIODevice::ReadOnly))
      settings = ParseSettings(conf.readAll().toStdString(), settings);
  }
  settings_ = settings;
  if (!settings.maxRecords.empty()) {
    // A value that is no valid limit is reported in the status line, and the decoder keeps the
    // limit it has. An empty one is not a mistake and changes nothing.
    if (const std::optional<int> limit = ParseRecordLimit(settings.maxRecords)) {
      decoder_.SetMaxRecords(*limit);
    } else {
      text4_->setText(FromBytes(RecordLimitProblem("MAX_RECORDS", settings.maxRecords)));
    }
  }
  imagePath_ = FromPath(settings.imagePath);
  command1_->setVisible(settings.screenshotButton);
}

// Reads the user's file, changes the given keys and writes the whole text back, so other keys in
// it survive. A file not there yet starts as empty text. Without a settings folder nothing is
// remembered.
void MainWindow::RememberSettings(const std::vector<std::pair<std::string, std::string>>& values) {
  if (environment_.settingsFolder.isEmpty()) return;
  QDir().mkpath(environment_.settingsFolder);
  const QString path = environment_.settingsFolder + "/conf.ini";
  QFile conf(path);
  std::string text;
  if (conf.open(QIODevice::ReadOnly)) text = conf.readAll().toStdString();
  conf.close();
  for (const auto& [key, value] : values) text = SetSetting(text, key, value);
  // A setting that cannot be kept is no reason to stop the user.
  WriteFileAtomically(ToPath(path), text);
}

// Decoded afresh from the stored lines at each call; a line that cannot be decoded is left out.
std::vector<RecentSet> MainWindow::RecentSets() const {
  std::vector<RecentSet> sets;
  for (const std::string& line : settings_.recent) {
    if (std::optional<RecentSet> set = DecodeRecentSet(line)) sets.push_back(std::move(*set));
  }
  return sets;
}

// Puts the set just opened into the recent list, in memory and in the settings file, and rebuilds
// the menu. The paths must not be empty, since the last one gives the folder for the next dialog;
// Load has checked that.
void MainWindow::RememberOpened(const QStringList& paths, std::optional<InputFormat> reader) {
  RecentSet opened;
  // FillRecentMenu turns these words back into a reader; "name" stands for no fixed reader, as
  // with dropped files.
  opened.reader = !reader ? "name" : *reader == InputFormat::KissLog ? "kiss" : "satnogs";
  for (const QString& path : paths)
    opened.paths.push_back(ToPath(QFileInfo(path).absoluteFilePath()));
  const std::vector<RecentSet> sets = WithRecent(RecentSets(), opened);
  std::vector<std::pair<std::string, std::string>> values;
  // Can be cleared now: sets holds decoded copies, not references into this list.
  settings_.recent.clear();
  for (std::size_t i = 0; i < sets.size(); ++i) {
    settings_.recent.push_back(EncodeRecentSet(sets[i]));
    // Keys count from 1, so two sets are stored as RECENT_1 and RECENT_2.
    values.emplace_back("RECENT_" + std::to_string(i + 1), settings_.recent.back());
  }
  settings_.lastFolder = ToPath(QFileInfo(FromPath(opened.paths.back())).absolutePath());
  values.emplace_back("LAST_FOLDER", settings_.lastFolder);
  RememberSettings(values);
  FillRecentMenu();
}

void MainWindow::FillRecentMenu() {
  openRecent_->clear();
  for (const RecentSet& set : RecentSets()) {
    QAction* action = openRecent_->addAction(FromPath(RecentSetLabel(set)));
    QStringList paths;
    for (const std::string& path : set.paths) paths << FromPath(path);
    action->setToolTip(paths.join('\n'));
    // The reverse of the words written by RememberOpened. An unknown word falls to no fixed
    // reader.
    const std::optional<InputFormat> reader =
        set.reader == "kiss"      ? std::optional(InputFormat::KissLog)
        : set.reader == "satnogs" ? std::optional(InputFormat::SatnogsExport)
                                  : std::nullopt;
    connect(action, &QAction::triggered, this, [this, paths, reader] { Load(paths, reader); });
  }
  openRecent_->setEnabled(!openRecent_->isEmpty());
}

// The remembered folder may have been removed since; then the documents folder is offered.
QString MainWindow::DialogFolder() const {
  const QString last = FromPath(settings_.lastFolder);
  return !last.isEmpty() && QFileInfo(last).isDir() ? last : environment_.documentsFolder;
}

void MainWindow::OpenKissFiles() { OpenInputFiles(kKissFilter, InputFormat::KissLog); }
void MainWindow::OpenSatnogsFiles() { OpenInputFiles(kCsvFilter, InputFormat::SatnogsExport); }

void MainWindow::OpenInputFiles(const QString& filter, InputFormat reader) {
  // Checked before the dialog opens, so a command arriving during a read does not ask for files
  // that Load would refuse.
  if (loading_) return;
  const std::optional<QStringList> chosen =
      environment_.fileChooser->ChooseFiles(this, filter, DialogFolder());
  if (!chosen || chosen->isEmpty()) return;  // a cancel changes nothing
  Load(*chosen, reader);
}

void MainWindow::OpenFiles(const QStringList& paths) { Load(paths, std::nullopt); }

// Reads the files into an emptied table and returns when the read is done or stopped. Events are
// handled meanwhile, so other slots can run in the middle of this method; loading_ keeps them from
// starting a second read.
void MainWindow::Load(const QStringList& paths, std::optional<InputFormat> reader) {
  if (loading_ || paths.isEmpty()) return;
  // A live session fills the same decoder, so it has to end before the table is emptied.
  EndLiveSession();
  loading_ = true;
  SetCommandsEnabled(false);
  InitChannels();
  view_.ClearTexts();
  for (QLineEdit* box : text1_) box->clear();

  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(ToPath(path));
  list3_.clear();
  for (const std::string& path : SortedInputPaths(files)) list3_ << FromPath(path);

  RememberOpened(paths, reader);
  // Cleared before each read; a flag left from an earlier Cancel would stop this one at its first
  // check.
  stopRequested_ = false;
  hScroll1_->hide();
  cancelRead_->show();
  stopShortcut_->setEnabled(true);
  LoadProgress progress(*this);
  // The progress object writes to the widgets while this call runs. It is a local, so the reader
  // must not use it after returning.
  const LoadResult result = ReadInputFiles(decoder_, files, reader, progress);
  stopShortcut_->setEnabled(false);
  cancelRead_->hide();
  hScroll1_->show();

  // What went wrong stays readable in the status line; otherwise it shows
  // the last path.
  QStringList problems;
  for (const LoadFailure& failure : result.failures) problems << FromPath(ReadFailureText(failure));
  if (result.droppedBeacons > 0) {
    problems << FromBytes(
        DroppedBeaconsText(result.droppedBeacons, decoder_.MaxRecords(), kRaiseLimit));
  }
  if (result.stopped) {
    // Put first, so the stop is read before the failures and dropped beacons it is joined with.
    problems.prepend(FromPath(StoppedReadingText(result.currentInput, decoder_.RecordCount())));
  }
  // Replaces what FileDone wrote for the last file; a problem with an earlier file would otherwise
  // be lost from view.
  if (!problems.isEmpty()) text4_->setText(problems.join("; "));

  loading_ = false;
  SetCommandsEnabled(true);
  // Must follow the reset of loading_, as closeEvent refuses to close while that is set.
  if (closeAfterLoad_) close();
}

// Disconnect is not in this list: it follows the live session instead. The recent menu is enabled
// only when it has an entry.
void MainWindow::SetCommandsEnabled(bool enabled) {
  for (QAction* action : {menuFileOpen_, mnuOpenCsv_, saveChart_, mnuConnect_, menuFileExit_,
                          writeCsvFile_, writeTlmFile_}) {
    action->setEnabled(enabled);
  }
  openRecent_->setEnabled(enabled && !openRecent_->isEmpty());
  command1_->setEnabled(enabled);
}

QString MainWindow::ProposedRecording() const {
  QString folder = FromPath(settings_.recordingFolder);
  // A remembered folder that is gone gives way to the documents folder.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = environment_.documentsFolder;
  const QDateTime now = QDateTime::currentDateTime();
  std::tm local{};
  // std::tm counts years from 1900 and months from 0: May 2024 becomes 124 and 4.
  local.tm_year = now.date().year() - 1900;
  local.tm_mon = now.date().month() - 1;
  local.tm_mday = now.date().day();
  local.tm_hour = now.time().hour();
  local.tm_min = now.time().minute();
  local.tm_sec = now.time().second();
  return FromPath(NewRecordingPath(ToPath(folder), local));
}

void MainWindow::ConnectToServer() {
  if (loading_ || environment_.connectionChooser == nullptr) return;
  const QString server =
      settings_.kissServer.empty() ? kDefaultServer : FromBytes(settings_.kissServer);
  const std::optional<ConnectRequest> request =
      environment_.connectionChooser->ChooseConnection(this, {server, ProposedRecording()});
  if (request) Connect(*request);
}

// Checks the address first, so one that cannot be read leaves a running session and the table as
// they are. After that the old session ends, the recording is opened, and the new connection
// starts on an empty table.
void MainWindow::Connect(const ConnectRequest& request) {
  if (loading_) return;
  const ServerAddressResult server = ParseServerAddress(ToPath(request.server));
  if (!server.address) {
    text4_->setText(FromPath(server.error));
    return;
  }
  EndLiveSession();
  std::unique_ptr<RecordingFile> recording;
  // The recording is optional. Without one currentInput_ becomes empty, and the exports then
  // answer "no input file".
  if (!request.recording.isEmpty()) {
    std::string failure;
    recording = RecordingFile::Open(ToPath(request.recording), failure);
    // Returns before the table is emptied, so the records shown so far stay when the file cannot
    // be opened.
    if (!recording) {
      text4_->setText(FromPath(WriteFailureText(ToPath(request.recording), failure)));
      return;
    }
    const QString folder = QFileInfo(request.recording).absolutePath();
    settings_.recordingFolder = ToPath(folder);
    RememberSettings({{"RECORDING_FOLDER", ToPath(folder)}});
  }
  settings_.kissServer = server.address->text;
  RememberSettings({{"KISS_SERVER", ToPath(request.server)}});

  // As an open command: an empty table, and the recording is the input.
  InitChannels();
  view_.ClearTexts();
  for (QLineEdit* box : text1_) box->clear();
  list3_.clear();
  currentInput_ = request.recording;
  // The status line would otherwise show the time of a beacon from an earlier session.
  lastBeaconTime_.clear();
  option1_[kChannelAfterLoad]->setChecked(true);
  SelectChannel(kChannelAfterLoad);

  // The connection takes over the recording file and writes into the window's decoder through a
  // reference, so it must be gone before the decoder is.
  live_ = std::make_unique<LiveConnection>(*server.address, std::move(recording), decoder_,
                                           *liveUpdates_);
  connect(live_.get(), &LiveConnection::StateChanged, this, &MainWindow::ShowLiveStatus);
  connect(live_.get(), &LiveConnection::Failed, this, [this](const QString& reason) {
    const QString path = currentInput_;
    EndLiveSession();
    text4_->setText(FromPath(WriteFailureText(ToPath(path), ToPath(reason))));
  });
  mnuDisconnect_->setEnabled(true);
  // Started last, once the signals are connected, so that a first change of state is not missed.
  live_->Start();
}

void MainWindow::Disconnect() {
  if (!live_) return;
  // Taken now, because EndLiveSession destroys the connection these come from.
  const std::string server = live_->Server().text;
  const std::uint64_t beacons = live_->Beacons();
  // On a failure the status line already tells of it, and the message below would cover that.
  if (!EndLiveSession()) return;
  text4_->setText(FromBytes("disconnected from " + server + ", " + std::to_string(beacons) +
                            (beacons == 1 ? " beacon" : " beacons")));
}

// Stops and destroys the connection, then brings the window up to date. Without a session it does
// nothing and returns true, so callers need not ask first. False means that stopping reported a
// write failure.
bool MainWindow::EndLiveSession() {
  if (!live_) return true;
  const WriteFailure failure = live_->Stop();
  live_->disconnect(this);
  live_.reset();
  mnuDisconnect_->setEnabled(false);
  // A refresh may still be pending; it is cancelled and done directly, so that the last beacons
  // are shown.
  liveRefresh_.stop();
  RefreshLive();
  // Written after the refresh, so the failure is what stays in the status line.
  if (failure) text4_->setText(FromPath(WriteFailureText(ToPath(currentInput_), *failure)));
  return !failure;
}

void MainWindow::RefreshLive() {
  // The selector follows new records while it stands on the last one.
  const RecordSelector& selector = view_.Selector();
  // Worked out before FollowTable changes the maximum. On 5 of 5 with three new records the
  // selector goes to 8; on 3 of 5 it stays at 3. An empty table counts as standing on the last
  // one.
  const bool follow = selector.Maximum() == 0 || selector.Position() == selector.Maximum();
  view_.FollowTable(decoder_);
  if (follow) view_.MoveTo(decoder_.RecordCount(), decoder_);
  ShowPosition();
  DrawChart(selectedChannel_);
  ShowLiveStatus();
}

// Does nothing once the session has ended, which lets EndLiveSession refresh the window without
// touching the status line.
void MainWindow::ShowLiveStatus() {
  if (!live_) return;
  if (!live_->Connected()) {
    text4_->setText(live_->WaitText());
    return;
  }
  std::string status = LiveStatusText(live_->Server().text, live_->Beacons(), lastBeaconTime_);
  if (decoder_.DroppedBeacons() > 0) {
    status +=
        "; " + DroppedBeaconsText(decoder_.DroppedBeacons(), decoder_.MaxRecords(), kRaiseLimit);
  }
  text4_->setText(FromBytes(status));
}

// Makes a channel the current one: frame title, box colours, checked button, values and chart. A
// number outside the channels is ignored.
void MainWindow::SelectChannel(int index) {
  if (index < 0 || index >= kChannelCount) return;
  selectedChannel_ = index;
  const auto selected = static_cast<std::size_t>(index);
  const QString unit = label2_[selected]->text();
  frame1_->setTitle(unit.isEmpty() ? option1_[selected]->text()
                                   : option1_[selected]->text() + " (" + unit + ")");
  chart_->setAccessibleName("Trend chart of " + option1_[selected]->text());
  for (std::size_t ch = 0; ch < text1_.size(); ++ch) {
    // The boxes are repainted as a whole, which clears the old selection without having to
    // remember it.
    Paint(text1_[ch], ch == selected ? kSelectedBox : kOtherBox, ch == 14 ? kGreyText : kBlack);
  }
  option1_[selected]->setChecked(true);
  ShowPosition();
  DrawChart(index);
}

// Brings scroll bar, position text, chart mark and value boxes in line with view_. The view
// decides the position; the widgets just show it.
void MainWindow::ShowPosition() {
  // A new maximum below the position moves it down; that move is itself a
  // change of the selector and shows the record first.
  if (view_.FollowTable(decoder_)) ShowPosition();
  const RecordSelector& selector = view_.Selector();
  {
    // Setting range and value would emit valueChanged, which leads through MoveSelector back into
    // this method.
    const QSignalBlocker quiet(hScroll1_);
    hScroll1_->setRange(1, std::max(selector.Maximum(), 1));
    hScroll1_->setValue(selector.Position());
  }
  text2_->setText(QString::fromStdString(selector.PositionText()));
  FitPositionBox();
  // Zero stands for no mark, since records count from 1.
  chart_->MarkRecord(decoder_.RecordCount() > 0 ? selector.Position() : 0);
  ShowRecord();
}

void MainWindow::ShowRecord() {
  view_.ShowRecord(view_.CurrentRecord(decoder_));
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ValueBox& box = view_.Box(ch);
    QLineEdit* edit = text1_[static_cast<std::size_t>(ch)];
    edit->setText(FromBytes(box.text));
    // Setting the text leaves the cursor at its end, and a long value would then show its tail
    // instead of its beginning.
    edit->setCursorPosition(0);
    FitValueBox(ch);
  }
  label5_->setText(FromBytes(view_.Label(RecordLabel::RxTime)));
  label6_->setText(FromBytes(view_.Label(RecordLabel::BeaconId)));
  label1_->setText(FromBytes(view_.Label(RecordLabel::ObcTime)));
  label3_->setText(FromBytes(view_.Label(RecordLabel::LastResetTime)));
  label7_->setText(FromBytes(view_.Label(RecordLabel::LastCmdTime)));
}

void MainWindow::FitPositionBox() {
  // "#4984 / 5000" whole: the box grows to the left as far as its text
  // needs, and the status line gives way.
  const QRect design = Geometry(layout::kText2);
  const int needed =
      QFontMetrics(WindowFont(kDesignPoints)).horizontalAdvance(text2_->text()) + kPositionPadding;
  QRect position = design;
  // The right edge is fixed. With left 400 and right 459, a text needing 80 gives left min(400,
  // 380) = 380, exactly 80 wide. A short text keeps the design width.
  position.setLeft(std::min(design.left(), design.right() + 1 - needed));
  QRect status = Geometry(layout::kText4);
  // The status line then ends 8 before the position box, at 372 in that example, or at its own
  // design edge if that comes first.
  status.setRight(std::min(status.right(), position.left() - kPositionGap));
  // Measured and set in design units; the scaler applies the current factor, so the text is fitted
  // the same way at any window size.
  scaler_->SetDesignGeometry(text2_, position);
  scaler_->SetDesignGeometry(text4_, status);
}

void MainWindow::FitValueBox(int channel) {
  // A value is shown whole: a smaller font when it does not fit, and the
  // whole text in the tool tip where no value name stands there.
  QLineEdit* edit = text1_[static_cast<std::size_t>(channel)];
  const QFont base = scaler_->ScaledFont(WindowFont(kDesignPoints));
  // The lower bound is scaled like the font: at factor 2 the base is 16.5 points and the text may
  // shrink to 12.
  const QFont font =
      FittingFont(base, edit->text(), TextRoom(*edit), kSmallestValuePoints * scaler_->Factor());
  // Skipped when nothing changes, as this runs for each channel whenever a record is shown.
  if (edit->font() != font) edit->setFont(font);
  const std::string& valueName = view_.Box(channel).toolTip;
  const bool shrunk = font.pointSizeF() < base.pointSizeF();
  edit->setToolTip(valueName.empty() && shrunk ? edit->text() : FromBytes(valueName));
}

// Both the scroll bar and a click in the chart end here; the view moves first and the widgets
// follow.
void MainWindow::MoveSelector(int position) {
  view_.MoveTo(position, decoder_);
  ShowPosition();
}

void MainWindow::DrawChart(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  chart_->Draw(BuildChartData(decoder_, channel, check1_->isChecked()));
}

QString MainWindow::DescribeRecord(int record) const {
  const ChartData& shown = chart_->Shown();
  // Checked against the chart as well as the table: during a live session the table may already
  // hold records that the chart has not drawn yet.
  if (record < 1 || record > decoder_.RecordCount() || record > shown.rowCount) return {};
  // Record numbers start at 1, the chart's values at 0. The number is formatted with the separator
  // the value boxes use.
  const std::string value =
      FormatNumber(shown.values[static_cast<std::size_t>(record - 1)], view_.DecimalSeparator());
  return QString("Record %1\n%2\n%3")
      .arg(record)
      .arg(FromBytes(decoder_.Record(record).RxTime.substr(0, 19)))
      .arg(FromBytes(value));
}

ChannelTexts MainWindow::GridCaptions() const {
  ChannelTexts captions;
  for (std::size_t ch = 0; ch < captions.size(); ++ch) {
    // The captions were made from Latin-1 bytes, so this way back gives the same bytes. GridUnits
    // does likewise for the units.
    captions[ch] = option1_[ch]->text().toLatin1().toStdString();
  }
  return captions;
}

ChannelTexts MainWindow::GridUnits() const {
  ChannelTexts units;
  for (std::size_t ch = 0; ch < units.size(); ++ch)
    units[ch] = label2_[ch]->text().toLatin1().toStdString();
  return units;
}

// Puts the file beside the input, with the extension replaced or added by ExportPathFor, and says
// in the status line how it went. The content is handed over as a function that writes pieces, so
// a caller need not hold the whole text.
void MainWindow::WriteExport(const char* extension,
                             const std::function<void(const PieceWriter&)>& content) {
  const std::string path = ExportPathFor(ToPath(currentInput_), extension);
  const WriteFailure failure = WriteFileAtomically(path, content);
  text4_->setText(FromPath(failure ? WriteFailureText(path, *failure) : WrittenText(path)));
}

void MainWindow::WriteCsvFile() {
  if (currentInput_.isEmpty()) {
    text4_->setText("no input file");
    return;
  }
  // Streamed: a table of millions of records is never held as one text.
  const ChannelTexts captions = GridCaptions();
  WriteExport(".csv", [&](const PieceWriter& write) {
    WriteCsvExport(decoder_, captions, view_.DecimalSeparator(), write);
  });
}

void MainWindow::WriteTlmFile() {
  if (currentInput_.isEmpty()) {
    text4_->setText("no input file");
    return;
  }
  // Built from the view, unlike the CSV export, which goes through the decoder's table.
  const std::string report = TlmReportText(view_, GridCaptions(), GridUnits());
  WriteExport(".tlm", [&report](const PieceWriter& write) { write(report); });
}

// Saves the form as a bitmap and then has an outside converter make a PNG of it. It needs an
// input, from which the file name is derived, and does nothing during a read.
void MainWindow::TakeScreenshot() {
  if (currentInput_.isEmpty() || loading_) return;
  check1_->hide();
  command1_->hide();
  text4_->deselect();                 // the status line as it reads, not highlighted
  QCoreApplication::processEvents();  // the window shows itself without them
  // Grabs the form and not the window, so the menu bar and the window frame are not in the
  // picture.
  const QImage picture = client_->grab().toImage();

  const std::string bitmap = BitmapPathFor(ToPath(imagePath_), ToPath(currentInput_));
  // The slash at the end is part of the comparison, as ReadSettings adds it to the default path. A
  // folder the user has set is not created here.
  if (imagePath_ == environment_.picturesFolder + "/") QDir().mkpath(imagePath_);
  QByteArray bytes;
  // Encoded in memory first, so the file is written in one go by the atomic writer and a failed
  // encoding leaves no file.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  WriteFailure failure;
  if (!picture.save(&buffer, "BMP")) failure = "the picture could not be encoded";
  if (!failure)
    failure = WriteFileAtomically(
        bitmap, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // Before the return below, so the controls come back after a failure too.
  check1_->show();
  command1_->show();
  if (failure) {
    text4_->setText(FromPath(WriteFailureText(bitmap, *failure)));
    return;
  }
  text4_->setText(FromPath(bitmap) + " saved");

  QStringList arguments;
  for (const std::string& argument : ConverterArguments(bitmap)) arguments << FromPath(argument);
  // Converted only once the converter says so and the PNG is there; the
  // window goes on meanwhile.
  const QString bitmapPath = FromPath(bitmap);
  const QString png = FromPath(PngPathFor(bitmap));
  // Returns without waiting; the lambda runs when the converter has ended and therefore holds
  // copies of both paths, while the locals here are gone by then.
  environment_.programStarter->Start(
      kConverterProgram, arguments, this, [this, bitmapPath, png](const ProgramEnd& end) {
        if (end.notFound) {
          environment_.messageBoxes->Inform(this, "Error", "nconvert not found");
        } else if (end.exitStatus == 0 && QFileInfo::exists(png)) {
          text4_->setText(png + " converted and saved");
        } else {
          // The three causes are told apart in this order: no exit status means a crash, a status
          // other than 0 is shown, and what remains is status 0 without a PNG.
          text4_->setText(bitmapPath + " could not be converted: " +
                          (!end.exitStatus        ? QString("the converter crashed")
                           : *end.exitStatus != 0 ? QString("exit %1").arg(*end.exitStatus)
                                                  : QString("exit 0, but no PNG was written")));
        }
      });
}

// Proposes a name beside the input: "/data/a.b.kss" gives "/data/a.b-chart.png", as
// completeBaseName cuts just the last suffix. Without an input it is "chart.png" in the dialog
// folder.
void MainWindow::SaveChartAs() {
  const QString base = currentInput_.isEmpty()
                           ? DialogFolder() + "/chart"
                           : QFileInfo(currentInput_).absolutePath() + "/" +
                                 QFileInfo(currentInput_).completeBaseName() + "-chart";
  const std::optional<QString> path =
      environment_.fileChooser->ChooseSaveFile(this, kChartFilter, base + ".png");
  if (!path) return;
  const std::optional<QString> failure = chart_->SaveAs(*path);
  text4_->setText(failure ? FromPath(WriteFailureText(ToPath(*path), ToPath(*failure)))
                          : FromPath(WrittenText(ToPath(*path))));
}

void MainWindow::ShowInfo() {
  // The box deletes itself when closed, so this test needs info_ to read as null after that. While
  // it is open, the same box is brought to the front.
  if (!info_) {
    info_ = new InfoDialog(this);
    info_->setAttribute(Qt::WA_DeleteOnClose);
    info_->setWindowIcon(windowIcon());
  }
  info_->show();
  info_->raise();
  info_->activateWindow();
}

// During a read the event loop runs inside Load, so closing now would pull the window from under
// it. The wish is kept, and Load closes the window at its end.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (loading_) {
    closeAfterLoad_ = true;  // the read finishes first
    event->ignore();
    return;
  }
  EndLiveSession();
  QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Checked for URLs of any kind; dropEvent sorts out the local files.
  if (!loading_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Links to other places are left out, and a drop with no local file is not accepted. The rest
    // is read with no fixed reader.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(paths);
}

}  // namespace vormak
