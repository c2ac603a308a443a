// The window by keyboard, and what it tells screen readers.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <atomic>
#include <filesystem>
#include <thread>

#include "input/open_files.h"
#include "tests/window_fixture.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/trend_chart.h"
#include "ui/window/fit_text.h"
#include "ui/window/form_scaler.h"
#include "ui/window/record_selector_bar.h"

namespace vormak {
namespace {

// Tab and focus work only in the active window, so these tests begin with Shown() where they press
// keys, instead of using the bare window of the fixture.
class WindowKeyboardTest : public WindowTest {
 protected:
  // Shows the window and gives it the focus, as a user's click would.
  MainWindow& Shown() {
    MainWindow& w = Window();
    w.show();
    QApplication::setActiveWindow(&w);
    // An EXPECT, as the ASSERT macros return without a value and so do not compile in a function
    // that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
  // The widgets Tab visits from the first one, once round.
  QStringList TabOrder() {
    // The round starts at the widget that has the focus, so a test sets the focus before it calls
    // this. The start itself is not in the list.
    QWidget* start = QApplication::focusWidget();
    QStringList names;
    // The bound ends the walk when Tab gets caught in a circle that does not lead back to the
    // start.
    for (int i = 0; i < 200; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      if (now == start) break;
      names << now->objectName();
    }
    return names;
  }
};

TEST_F(WindowKeyboardTest, TabReachesTheSelectorAndTheOptionButtonsButNoValueBox) {
  Shown();
  Find<QRadioButton>("ChannelOption_0")->setFocus();
  const QStringList order = TabOrder();
  // value(0) gives an empty string for an empty list, so a broken Tab chain fails the comparison
  // instead of crashing the test.
  EXPECT_EQ(order.value(0), "RecordSelector")
      << "the records right after the channels: " << order.join(' ').toStdString();
  EXPECT_TRUE(order.contains("BarsCheck"));
  // The option buttons are one stop, as a radio group is; arrows move within.
  EXPECT_EQ(order.filter(QRegularExpression("^Option1_")).size(), 0)
      << order.join(' ').toStdString();
  // The value boxes go by object names that begin with "Text"; they show values and would put
  // dozens of stops between the controls.
  for (const QString& name : order) {
    EXPECT_FALSE(name.startsWith("Text")) << name.toStdString() << " is a Tab stop";
  }
}

TEST_F(WindowKeyboardTest, TheSelectorAnswersTheKeysThatMoveThroughRecords) {
  MainWindow& w = Shown();
  OpenKiss({WriteLog("a.kss", KissLogOf(95))});
  auto* selector = Find<RecordSelectorBar>("RecordSelector");
  // The click lands in the middle and may move the position too, which is why the steps below
  // begin with Home.
  QTest::mouseClick(selector, Qt::LeftButton, {}, selector->rect().center());
  EXPECT_EQ(QApplication::focusWidget(), selector) << "a click gives it the focus";
  struct Step {
    Qt::Key key;
    const char* position;
  };
  // With 95 records a page is 9, a tenth rounded down: 2, 11, 20 going down, and from 19 back to
  // 10 and 1. The last two steps press on at the end and must stay at 95.
  const Step steps[] = {
      {Qt::Key_Home, "#1 / 95"},      {Qt::Key_Right, "#2 / 95"}, {Qt::Key_PageDown, "#11 / 95"},
      {Qt::Key_PageDown, "#20 / 95"}, {Qt::Key_Left, "#19 / 95"}, {Qt::Key_PageUp, "#10 / 95"},
      {Qt::Key_PageUp, "#1 / 95"},    {Qt::Key_End, "#95 / 95"},  {Qt::Key_PageDown, "#95 / 95"},
      {Qt::Key_Right, "#95 / 95"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(selector, step.key);
    EXPECT_EQ(Position(), step.position) << QKeySequence(step.key).toString().toStdString();
  }
  // In this log the uptime equals the record number, so this shows that the values moved along
  // with the position text.
  EXPECT_EQ(Uptime(), "95");
  EXPECT_EQ(w.View().Selector().Position(), 95);
  // A tenth of 0 or 9 records is 0 in whole numbers, which would leave the page keys without
  // effect; the least step is 1.
  EXPECT_EQ(KeyboardPageStep(0), 1);
  EXPECT_EQ(KeyboardPageStep(9), 1);
  EXPECT_EQ(KeyboardPageStep(5000), 500);
}

TEST_F(WindowKeyboardTest, ArrowKeysMoveBetweenTheOptionButtonsAsARadioGroup) {
  MainWindow& w = Shown();
  OpenKiss({WriteLog("a.kss", KissLogOf(3))});
  auto* option5 = Find<QRadioButton>("ChannelOption_5");
  option5->setFocus();
  QTest::keyClick(option5, Qt::Key_Down);
  // From 5 Down goes to 8, past 6 and 7: the arrows follow the places of the buttons on the form,
  // not their numbers. Left then goes to the neighbour, 7.
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "ChannelOption_8");
  // Moving the focus also chooses the channel, so the window's channel and the chart title have to
  // change with it.
  EXPECT_EQ(w.SelectedChannel(), 8);
  EXPECT_EQ(Find<QGroupBox>("ChartFrame")->title(), "Battery Volt (V)");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "ChannelOption_7");
  EXPECT_EQ(w.SelectedChannel(), 7);
}

TEST_F(WindowKeyboardTest, MenusHaveAccessKeysAndShortcuts) {
  Shown();
  struct Item {
    const char* name;
    const char* text;
    QKeySequence shortcut;
  };
  // The ampersand stands before the access key of each entry. An empty sequence in the last column
  // means that the action must have no shortcut.
  const Item items[] = {
      {"MenuFileOpen", "&Open Kissfile", QKeySequence("Ctrl+O")},
      {"MnuOpenCSV", "Open &SatNOGS CSV", QKeySequence("Ctrl+Shift+O")},
      {"MenuFileExit", "E&xit", QKeySequence("Ctrl+Q")},
      {"WriteCSVFile", "Write &CSV File", {}},
      {"WriteTLMFile", "Write &TLM File", {}},
      {"MnuInfo", "&Info", {}},
  };
  for (const Item& item : items) {
    QAction* action = Action(item.name);
    EXPECT_EQ(action->text(), item.text);
    EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
  }
  for (const auto& [name, title] : {std::pair{"MnuFile", "&File"}, {"MnuSettings", "&TLM File"}}) {
    EXPECT_EQ(Find<QMenu>(name)->title(), title);
  }
  // Ctrl+O opens the KISS dialog.
  QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier);
  // The chooser of the fixture notes the filter of each dialog, so the size tells that the key
  // opened exactly one. It is an ASSERT because the next line reads the entry.
  ASSERT_EQ(chooser_.filters.size(), 1);
  EXPECT_TRUE(chooser_.filters[0].startsWith("Log Files"));
  QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(chooser_.filters.size(), 2);
  EXPECT_TRUE(chooser_.filters[1].startsWith("CSV Files"));
}

TEST_F(WindowKeyboardTest, NamesEveryControlForScreenReaders) {
  MainWindow& w = Window();
  EXPECT_EQ(Box(0)->accessibleName(), "UHF Ant Temp");
  EXPECT_EQ(Box(40)->accessibleName(), "Solar Temp Z-");
  EXPECT_EQ(Find<QLabel>("ChannelUnit_0")->accessibleName(), "UHF Ant Temp, unit C");
  // A channel without a unit has an empty label; its name says so in words, as a reader would
  // otherwise have nothing to speak.
  EXPECT_EQ(Find<QLabel>("ChannelUnit_1")->accessibleName(), "UHF Ant Status, no unit");
  EXPECT_EQ(Find<QLineEdit>("PositionBox")->accessibleName(), "Record position");
  EXPECT_EQ(Find<QWidget>("RecordSelector")->accessibleName(), "Record selector");
  OpenKiss({WriteLog("a.kss", KissLogOf(3))});
  // The chart's name carries the channel it shows, here the one chosen at the start.
  EXPECT_EQ(w.Chart()->accessibleName(), "Trend chart of System Uptime");
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST_F(WindowTest, OpensInsideTheScreenAndScalesTheFormAsOne) {
  MainWindow& w = Window();
  // Place and size of box 5 at factor 1, in form pixels; the checks below compare it scaled by the
  // factor in force.
  const QRect box5(584, 32, 49, 19);
  // A large screen: the natural size, nothing moved.
  w.PlaceOn(QRect(0, 0, 1280, 900));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(Find<QWidget>("client")->size(), QSize(685, 632));
  EXPECT_EQ(Box(5)->geometry(), box5);
  EXPECT_DOUBLE_EQ(Box(5)->font().pointSizeF(), 8.25);

  // A small screen: a smaller picture of the same form.
  w.PlaceOn(QRect(0, 0, 800, 600));
  // Resizing takes effect through events, so they have to be handled before geometry and factor
  // are read.
  QApplication::processEvents();
  EXPECT_LE(w.width(), 800);
  EXPECT_LE(w.height(), 600);
  const double small = w.Scaler().Factor();
  EXPECT_LT(small, 1);
  const QRect client = Find<QWidget>("client")->geometry();
  EXPECT_TRUE(Find<QWidget>("formHost")->rect().contains(client));
  const QWidget* selector = Find<QWidget>("RecordSelector");
  EXPECT_TRUE(QRect(QPoint(), client.size()).contains(selector->geometry()))
      << "the selector stays on the form";
  // The box follows the same factor as the whole form; a control scaled on its own would drift
  // away from the others.
  EXPECT_EQ(Box(5)->geometry(), ScaleRect(box5, small));

  // What a 1280x900 screen at scale factor 2 leaves, 640x450: the form no
  // smaller than where its text is 6 pt.
  w.PlaceOn(QRect(0, 0, 640, 450));
  QApplication::processEvents();
  // The form's text is 8.25 pt, so 6 pt is reached at 6 / 8.25, about 0.727. The height alone
  // would ask for 450 / 632, about 0.712, or less, so here the lower limit decides and not the
  // screen.
  EXPECT_NEAR(w.Scaler().Factor(), 6 / 8.25, 0.002);
  EXPECT_GE(Find<QRadioButton>("ChannelOption_5")->font().pointSizeF(), 6);
  EXPECT_GE(w.x(), 0);
  EXPECT_GE(w.y(), 0);
  // Far below the smallest size: the window may refuse the size or cut the form off, but the
  // factor must hold.
  w.resize(100, 100);
  QApplication::processEvents();
  EXPECT_NEAR(w.Scaler().Factor(), 6 / 8.25, 0.002) << "the user cannot shrink it further";
  EXPECT_GE(Find<QRadioButton>("ChannelOption_5")->font().pointSizeF(), 6);

  // Maximised on a big screen: the same form, twice as large.
  EXPECT_LT(w.minimumWidth(), w.maximumWidth()) << "resizable";
  // 1370 x 1264 is twice the natural 685 x 632. The menu bar is not part of the scaled form, so
  // its height is added as it is.
  w.resize(1370, 1264 + w.menuBar()->height());
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(w.Scaler().Factor(), 2);
  EXPECT_EQ(Box(5)->geometry(), QRect(1168, 64, 98, 38));
  EXPECT_DOUBLE_EQ(Box(5)->font().pointSizeF(), 16.5);
  EXPECT_DOUBLE_EQ(Find<QGroupBox>("ChartFrame")->font().pointSizeF(), 19.5);
  EXPECT_EQ(w.Chart()->geometry(), ScaleRect(QRect(8, 16, 657, 249), 2));
}

TEST_F(WindowTest, OnAScreenSmallerThanTheSmallestFormTheFormScrollsAndFocusFollows) {
  // 1280x900 at scale 2: 640x450 to place the window in.
  MainWindow& w = Window();
  OpenKiss({WriteLog("pass.kss", KissLogOf(20))});
  const QRect screen(0, 0, 640, 450);
  w.PlaceOn(screen);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
  // At the smallest factor the form is about 460 px high, more than the 450 there are, so the
  // window must not simply grow to fit it.
  EXPECT_TRUE(screen.contains(w.geometry())) << "inside the screen, not beyond it";
  EXPECT_NEAR(w.Scaler().Factor(), 6 / 8.25, 0.002) << "the text no smaller than 6 pt";
  auto* scroll = Find<QScrollArea>("formScroll");
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  // The form is about 498 px wide at this factor, so a vertical bar fits beside it within 640 px.
  // Without room for the bar a second one would appear below.
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the width leaves room for the bar";
  const QRect viewport = scroll->viewport()->rect();
  const auto inView = [&](const QString& name) {
    const auto* control = Find<QWidget>(name);
    // The position is taken relative to the viewport, so it changes with scrolling, and a control
    // counts as in view only with its whole rectangle.
    const QRect at(control->mapTo(scroll->viewport(), QPoint()), control->size());
    return viewport.contains(at);
  };
  // Each control the keyboard goes to comes into view, the farthest too.
  for (const char* name : {"ChannelOption_0", "RecordSelector", "ChannelOption_40",
                           "ScreenshotButton", "BarsCheck", "ChannelOption_2", "RecordSelector"}) {
    // The focus is set with the reason Tab gives it. The names jump back and forth across the
    // form, so that scrolling is needed in both directions.
    Find<QWidget>(name)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(inView(name)) << name;
  }
  // The list above ends with the selector; these two stand beside it and have to be visible
  // without a focus of their own.
  EXPECT_TRUE(inView("StatusLine")) << "the status line beside the selector";
  EXPECT_TRUE(inView("PositionBox"));
  // Tab reaches the selector from the channels.
  Find<QWidget>("ChannelOption_40")->setFocus(Qt::TabFocusReason);
  // From the last channel a real key press takes over, so the way from Tab to scrolling is tested
  // as a user goes it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>("RecordSelector"));
  EXPECT_TRUE(inView("RecordSelector"));
}

TEST(FormScaling, FitsKeepingProportionsAndScalesEdges) {
  // The smaller ratio wins: 1370 / 685 is 2 and 2000 / 632 about 3.16, so 2. In the next line the
  // height decides, 316 / 632.
  EXPECT_DOUBLE_EQ(FitFactor(QSize(1370, 2000), QSize(685, 632)), 2);
  EXPECT_DOUBLE_EQ(FitFactor(QSize(685, 316), QSize(685, 632)), 0.5);
  EXPECT_EQ(ScaleRect(QRect(3, 5, 7, 9), 1), QRect(3, 5, 7, 9));
  // Neighbours that touch keep touching.
  const QRect a(0, 0, 33, 10), b(33, 0, 33, 10);
  // QRect::right() is the last pixel inside, hence the + 1. Both rectangles share the edge at 33,
  // which scales to 20.79; it must round to the same pixel for both, or a gap or an overlap would
  // show.
  EXPECT_EQ(ScaleRect(a, 0.63).right() + 1, ScaleRect(b, 0.63).left());
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST_F(WindowTest, TheBeaconFrameShowsItsBorderAboveTheFirstRowAndOneBackground) {
  Window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
  // The picture is taken from the widget itself, so what lies over the window on the desktop does
  // not matter.
  const QImage frame = Find<QGroupBox>("BeaconFrame")->grab().toImage();
  const QColor form(240, 240, 240);
  // Between two columns, and inside an empty unit label: the same grey.
  EXPECT_EQ(frame.pixelColor(225, 88), form);
  EXPECT_EQ(frame.pixelColor(420, 24), form);
  // The border runs above row 1 (16 px down), not behind it.
  int border = -1;
  for (int y = 0; y < 40 && border < 0; ++y) {
    // Going down column 225, the first pixel that is not the form's grey is the border. Without
    // one in 40 rows the value stays -1 and the next check fails.
    if (frame.pixelColor(225, y) != form) border = y;
  }
  EXPECT_GE(border, 0);
  EXPECT_LT(border, 16);
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

// The label step from the rows in view, the least step and the room.
TEST(LabelStep, KeepsTheLeastStepAndRaisesItUntilLabelsFit) {
  EXPECT_EQ(LabelStep(41, 1, 600, 50), 4);  // 41 labels of 50 px do not fit in 600
  EXPECT_EQ(LabelStep(5000, 125, 600, 50), 417);
  EXPECT_EQ(LabelStep(5000, 125, 60000, 50), 125);  // room enough: the least step stays
  EXPECT_EQ(LabelStep(10, 1, 600, 50), 1);
  // No rows must still give a step of at least 1, as a step of 0 would never get past the first
  // label.
  EXPECT_EQ(LabelStep(0, 1, 600, 50), 1);
  // A step of 500 is far more than the 10 rows, so no second label can follow.
  EXPECT_EQ(LabelStep(10, 1, 0, 50), 500);  // no room yet: one label
}

TEST_F(WindowTest, ChartZoomsAndPansAlongTheRecordsWithLabelsFollowing) {
  MainWindow& w = Window();
  OpenKiss({WriteLog("log.kss", KissLogOf(5000))});
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TrendChart* chart = w.Chart();
  // Kept for comparison: zooming in must lower it and the double-click must bring it back.
  const int fullStep = chart->LabelStepShown();
  // The wheel zooms in around the pointer, along the records only.
  const QPoint middle = chart->axisRect()->rect().center();
  const double valuesBefore = chart->yAxis->range().size();
  for (int i = 0; i < 12; ++i) {
    // An angle of 120 is one notch of a common mouse wheel; twelve of them take the view from 5000
    // records to fewer than 1000.
    QWheelEvent wheel(middle, chart->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
  }
  const QCPRange zoomed = chart->xAxis->range();
  EXPECT_LT(zoomed.size(), 1000);
  EXPECT_DOUBLE_EQ(chart->yAxis->range().size(), valuesBefore);
  EXPECT_LT(chart->LabelStepShown(), fullStep) << "fewer rows in view, closer labels";
  for (const double row : chart->LabelledRows()) {
    // Labels are worked out for the rows in view; one outside would be drawn beside the chart or
    // not at all.
    EXPECT_GE(row, zoomed.lower);
    EXPECT_LE(row, zoomed.upper);
  }
  // Panning keeps inside the records.
  chart->xAxis->moveRange(-10000);
  // Record 1 is centred on 1, so its bar begins at 0.5 and the view ends there, however far the
  // move would go.
  EXPECT_DOUBLE_EQ(chart->xAxis->range().lower, 0.5);
  // The range is pushed back as a whole. Cutting it off at the edge would change the zoom while
  // panning.
  EXPECT_NEAR(chart->xAxis->range().size(), zoomed.size(), 1e-6);
  EXPECT_EQ(chart->LabelledRows().value(0), 1);
  // A double-click shows all again.
  QTest::mouseDClick(chart, Qt::LeftButton, {}, middle);
  EXPECT_DOUBLE_EQ(chart->xAxis->range().lower, 0.5);
  // Half a row past the last record, so that the last bar is whole as well.
  EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, 5000.5);
  EXPECT_EQ(chart->LabelStepShown(), fullStep);
}

TEST_F(WindowTest, ChartMarksTheRecordUnderTheSelector) {
  MainWindow& w = Window();
  // Records count from 1, so 0 says that none is marked.
  EXPECT_EQ(w.Chart()->MarkedRecord(), 0);
  OpenKiss({WriteLog("log.kss", KissLogOf(10))});
  EXPECT_EQ(w.Chart()->MarkedRecord(), 1);
  MoveSelectorTo(7);
  EXPECT_EQ(w.Chart()->MarkedRecord(), 7);
  const QRect marker = w.Chart()->MarkerGeometry();
  // The marker sits on whole pixels while the axis gives fractions, hence the tolerance.
  EXPECT_NEAR(marker.center().x(), w.Chart()->xAxis->coordToPixel(7), 1.5);
  EXPECT_EQ(marker.height(), w.Chart()->axisRect()->height());
  // Nothing can be decoded from an empty log, so chart, selector and marker keep what they had.
  OpenKiss({WriteLog("empty.kss", Bytes{})});
  EXPECT_EQ(w.Chart()->MarkedRecord(), 7) << "a file without beacons replaces nothing";
  EXPECT_EQ(w.Chart()->MarkerGeometry(), marker);
}

TEST_F(WindowTest, ChartToolTipNamesTheRecordUnderThePointerForAsLongAsItRests) {
  MainWindow& w = Window();
  OpenKiss({WriteLog("log.kss", KissLogOf(10))});
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TrendChart* chart = w.Chart();
  // A point at the column of record 3 and the height of value 1, thus inside its bar, which is 3
  // high.
  const QPoint third(static_cast<int>(chart->xAxis->coordToPixel(3)),
                     static_cast<int>(chart->yAxis->coordToPixel(1)));
  // The tool tip event comes when the pointer has rested a while.
  QHelpEvent rest(QEvent::ToolTip, third, chart->mapToGlobal(third));
  // The event is sent directly, so the test does not depend on the delay or on where the real
  // pointer is.
  QApplication::sendEvent(chart, &rest);
  EXPECT_EQ(QToolTip::text(), "Record 3\n2024-12-11 10:10:12\n3 sec");
  const QPoint away(2, 2);
  QHelpEvent elsewhere(QEvent::ToolTip, away, chart->mapToGlobal(away));
  QApplication::sendEvent(chart, &elsewhere);
  // Away from the records the general tool tip of the chart has to come back, not the text of the
  // last record.
  EXPECT_EQ(QToolTip::text(), "graphical value");
}

TEST_F(WindowTest, SavesTheChartAsPngSvgOrPdf) {
  OpenKiss({WriteLog("pass.kss", KissLogOf(20))});
  // No answer stands for a cancelled dialog. The suggestion is noted all the same, so the proposed
  // name can be checked without writing a file.
  chooser_.saveAnswer = std::nullopt;
  Action("MnuSaveChart")->trigger();  // cancelled
  // The proposed name joins the log's name without its ending and the channel's name in small
  // letters with hyphens.
  EXPECT_EQ(chooser_.suggestions.value(0), Q(data_ / "pass-system-uptime.png"));
  for (const char* name : {"c.png", "c.svg", "c.pdf"}) {
    chooser_.saveAnswer = Q(data_ / name);
    Action("MnuSaveChart")->trigger();
    EXPECT_EQ(Status(), Q(data_ / name) + " has been written");
    ASSERT_TRUE(std::filesystem::exists(data_ / name)) << name;
  }
  // Existence alone would accept an empty or mislabelled file, so each one is checked for its
  // format: the PNG by loading it, the others by their opening marks.
  EXPECT_FALSE(QImage(Q(data_ / "c.png")).isNull());
  EXPECT_TRUE(test::ReadFile(data_ / "c.svg").find("<svg") != std::string::npos);
  EXPECT_TRUE(test::ReadFile(data_ / "c.pdf").starts_with("%PDF"));
  // The ending chooses the format; one that is not supported has to be reported in the status
  // line.
  chooser_.saveAnswer = Q(data_ / "c.gif");
  Action("MnuSaveChart")->trigger();
  EXPECT_TRUE(Status().contains("could not be written")) << Status().toStdString();
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST_F(WindowTest, DialogsOpenInTheLastFolderAndOpenRecentBringsBackASet) {
  std::filesystem::create_directory(data_ / "passes");
  const QString a = Q(data_ / "passes" / "a.kss");
  const QString b = Q(data_ / "passes" / "b.kss");
  test::WriteFile(data_ / "passes" / "a.kss", KissLogOf(2));
  test::WriteFile(data_ / "passes" / "b.kss", KissLogOf(3));
  OpenKiss({b, a});
  EXPECT_EQ(chooser_.folders.value(0), Q(documents_.path())) << "nothing opened yet";
  Window().OpenSatnogsFiles();  // cancelled
  // The folder is shared by the dialogs: opened for KISS logs, it is offered for CSV files too.
  EXPECT_EQ(chooser_.folders.value(1), Q(data_ / "passes"));

  // Kept between runs.
  window_.reset();
  Window().OpenKissFiles();
  EXPECT_EQ(chooser_.folders.value(2), Q(data_ / "passes"));
  auto* recent = Find<QMenu>("MnuOpenRecent");
  ASSERT_EQ(recent->actions().size(), 1);
  // The entry is named after the first file as chosen, b.kss, and counts the others.
  EXPECT_EQ(recent->actions()[0]->text(), "b.kss and 1 more");
  recent->actions()[0]->trigger();
  // 2 records of one file and 3 of the other: the entry brings back the whole set, not just the
  // file it names.
  EXPECT_EQ(Window().Decoder().RecordCount(), 5);
  // The files were chosen as b, a but are listed as a, b, so the order of choosing does not decide
  // the order of reading.
  EXPECT_EQ(Window().InputFiles(), (QStringList{a, b}));
  EXPECT_EQ(Find<QMenu>("MnuOpenRecent")->actions().size(), 1) << "the same set, not twice";
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST_F(WindowTest, ShowsEveryValueWholeInASmallerFontWhereItDoesNotFit) {
  const Bytes beacon = test::FrameBuilder(138)
                           .Set(56, {0x0A, 0x00, 0x00, 0x00})  // uptime 167772160 s
                           .Set(99, {255, 255, 255, 255})      // channel 24: 4294967295
                           .bytes();
  OpenKiss({WriteLog("big.kss", test::KissLog({beacon}))});
  for (const int ch : {5, 24}) {
    QLineEdit* box = Box(ch);
    EXPECT_EQ(box->text(), ch == 5 ? "167772160" : "4294967295");
    // Smaller than the natural font, as the text does not fit otherwise, but not below 6 pt, the
    // same limit as for the scaled form.
    EXPECT_LT(box->font().pointSizeF(), 8.25) << ch;
    EXPECT_GE(box->font().pointSizeF(), 6.0) << ch;
    EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(box->text()), TextRoom(*box)) << ch;
    // The value is repeated in the tool tip for those who cannot read the smaller text.
    EXPECT_EQ(box->toolTip(), box->text()) << ch;
  }
  // A value that fits keeps the font; a value name keeps its tool tip.
  EXPECT_DOUBLE_EQ(Box(1)->font().pointSizeF(), 8.25);
  EXPECT_EQ(Box(1)->toolTip(), "");
  EXPECT_EQ(Box(25)->toolTip(), "UNKNOWN");
}

TEST_F(WindowTest, ThePositionBoxShowsTheWholePosition) {
  OpenKiss({WriteLog("log.kss", KissLogOf(5000))});
  MoveSelectorTo(4984);
  auto* position = Find<QLineEdit>("PositionBox");
  EXPECT_EQ(position->text(), "#4984 / 5000");
  EXPECT_LE(QFontMetrics(position->font()).horizontalAdvance(position->text()),
            TextRoom(*position));
  // The box grows to the left only: its right edge stays, and the status line has to give up the
  // room, which the next check confirms.
  EXPECT_EQ(position->geometry().right(), QRect(520, 600, 65, 19).right()) << "ends where it did";
  EXPECT_LT(Find<QLineEdit>("StatusLine")->geometry().right(), position->geometry().left());
  MoveSelectorTo(3);
  // The wider place must not stick once a shorter text fits the first one again.
  EXPECT_EQ(position->geometry(), QRect(520, 600, 65, 19)) << "short positions, the first place";
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

// A log arriving slowly through a pipe, as from a slow share.
class SlowPipe {
 public:
  // The path must be opened for reading at some time: opening a pipe for writing waits for a
  // reader, and the destructor waits for the thread.
  SlowPipe(const std::filesystem::path& path, Bytes content) : path_(path) {
    ::signal(SIGPIPE, SIG_IGN);  // the reader may stop and go first
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The content moves into the thread's function and lives as long as the thread; path_ and
    // done_ are used through this, so the object must outlive it.
    writer_ = std::thread([this, content = std::move(content)] {
      const int fd = ::open(path_.c_str(), O_WRONLY);
      for (std::size_t i = 0; i < content.size() && !done_; i += 8192) {
        // Once the reader has closed its end, write returns an error, as SIGPIPE is ignored, and
        // the loop ends. With the default handling the signal would end the whole test program.
        if (::write(fd, content.data() + i, std::min<std::size_t>(8192, content.size() - i)) < 0)
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
      }
      ::close(fd);
    });
  }
  ~SlowPipe() {
    // Set before joining, so that the thread stops after the piece at hand and not after the whole
    // content.
    done_ = true;
    writer_.join();
  }

 private:
  std::filesystem::path path_;
  std::atomic<bool> done_{false};
  std::thread writer_;
};

TEST_F(WindowTest, ShowsProgressWhileReadingSlowlyAndStopsOnCancelOrEsc) {
  for (const bool byEsc : {false, true}) {
    const std::filesystem::path fifo = data_ / (byEsc ? "esc.kss" : "cancel.kss");
    SlowPipe pipe(fifo, KissLogOf(3000));
    MainWindow& w = Window();
    w.show();
    QStringList seen;
    bool cancelShown = false;
    // OpenFiles does not return until the reading has ended, so the stop has to come from a timer
    // that fires in between, while the window handles events.
    QTimer::singleShot(400, &w, [&] {
      seen << Status();
      cancelShown = Find<QPushButton>("CancelRead")->isVisible();
      if (byEsc) {
        QTest::keyClick(&w, Qt::Key_Escape);
      } else {
        QTest::mouseClick(Find<QPushButton>("CancelRead"), Qt::LeftButton);
      }
    });
    w.OpenFiles({Q(fifo)});
    // Without event handling during the read the timer would not have fired by now and the list
    // would be empty.
    ASSERT_EQ(seen.size(), 1) << "the window answered while it read";
    EXPECT_TRUE(seen[0].startsWith(Q(fifo) + ": ") && seen[0].endsWith(" MB read"))
        << seen[0].toStdString();
    EXPECT_TRUE(cancelShown);
    const int records = w.Decoder().RecordCount();
    // Stopping keeps the records read so far: more than none, fewer than the 3000 of the whole
    // log.
    EXPECT_GT(records, 0);
    EXPECT_LT(records, 3000);
    EXPECT_EQ(Status(), QString::fromStdString(StoppedReadingText(fifo.string(), records)));
    // The button goes and the selector is back, so the records kept can be looked through.
    EXPECT_FALSE(Find<QPushButton>("CancelRead")->isVisible());
    EXPECT_TRUE(Find<QWidget>("RecordSelector")->isVisible());
  }
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST_F(WindowTest, ChartDrawsWhatThePixelsShowAndLosesNoSpike) {
  // The limit is written before the log is opened, as the table has to hold all 20001 records.
  test::WriteFile(programFolder_ / "conf.ini", std::string("MAX_RECORDS=30000\n"));
  Bytes log = KissLogOf(20000, 10);
  // One record, far in, with an uptime far above the others.
  const Bytes spike =
      test::KissLog({test::FrameBuilder(138).Set(56, {0x7F, 0xFF, 0xFF, 0xFF}).bytes()});
  log.insert(log.end(), spike.begin(), spike.end());
  OpenKiss({WriteLog("spike.kss", log)});
  MainWindow& w = Window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TrendChart* chart = w.Chart();
  ASSERT_EQ(chart->Shown().rowCount, 20001);
  auto* bars = qobject_cast<QCPBars*>(chart->plottable(0));
  ASSERT_NE(bars, nullptr);
  // With 20001 records on far fewer pixels several records share a column, so the chart may hold
  // one bar for each column and no more.
  EXPECT_LE(bars->data()->size(), chart->axisRect()->width()) << "a bar per pixel column at most";
  double highest = 0;
  for (const QCPBarsData& bar : *bars->data()) highest = std::max(highest, bar.value);
  // 7F FF FF FF is 2147483647. Averaging a column, or taking every nth record, would lose this
  // single value; the column has to keep its highest.
  EXPECT_EQ(highest, 2147483647.0) << "the spike survives the reduction";
  // Zoomed in far enough, a bar per record again.
  chart->xAxis->setRange(19990.5, 20001.5);
  // From 19990.5 to 20001.5 lie the records 19991 to 20001, eleven of them, each with a bar of its
  // own.
  EXPECT_EQ(bars->data()->size(), 11);
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST_F(WindowTest, AfterASlowReadTheStatusLineNamesTheFileAgain) {
  const std::filesystem::path fifo = data_ / "slow.kss";
  SlowPipe pipe(fifo, KissLogOf(600));
  QStringList seen;
  QTimer probe;
  // The status line is sampled every 30 ms while OpenFiles runs, as the progress text is gone when
  // it returns.
  QObject::connect(&probe, &QTimer::timeout, [&] { seen << Status(); });
  probe.start(30);
  Window().OpenFiles({Q(fifo)});
  // Shows that the read was slow enough for progress; otherwise the last check would prove
  // nothing.
  EXPECT_TRUE(seen.filter(" MB read").size() > 0) << "progress was shown";
  EXPECT_EQ(Window().Decoder().RecordCount(), 600);
  EXPECT_EQ(Status(), Q(fifo)) << "not the last progress text";
}

}  // namespace
}  // namespace vormak
