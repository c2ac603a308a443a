// The chart at mission scale: the time axis, going anywhere, zooming, saved
// charts that say what they show, and what the chart tells screen readers.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>

#include "decoding/reception_time.h"
#include "tests/window_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/message_log.h"
#include "ui/window/form_scaler.h"

namespace vormak {
namespace {

// A log of beacons received at the given times, each uptime (channel 5) its
// record's number; "none" gives a beacon before any time frame.
Bytes KissLogAt(const std::vector<std::string>& times) {
  Bytes log;
  // Counts from 1, so the first entry gets uptime 1 and a record's value can be checked against
  // its number. "none" entries count too.
  int uptime = 0;
  for (const std::string& time : times) {
    ++uptime;
    // The uptime goes in as four bytes, high byte first, with the upper two left at zero: record
    // 300 is written 0, 0, 1, 44. Two bytes are needed because one test builds 5000 records. The
    // byte at 45 cycles through 18, 19, 17, which gives the Reset Counter test its narrow range of
    // whole numbers.
    const Bytes beacon = test::MissionBeacon()
                             .Set(56, {0, 0, static_cast<std::uint8_t>(uptime >> 8),
                                       static_cast<std::uint8_t>(uptime)})
                             .Set(45, {0, 0, 0, static_cast<std::uint8_t>(17 + uptime % 3)})
                             .bytes();
    // A time frame is a zero byte followed by the time as text, and it stands directly before the
    // beacon it dates. Without one the beacon has no reception time, and as "none" comes first in
    // the list, no earlier frame can lend it one.
    const Bytes frames = time == "none"
                             ? test::KissLog({beacon})
                             : test::KissLog({test::Concat({{0}, test::TextBytes(time)}), beacon});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  return log;
}

// Text goes in and comes out so that the result can be fed to KissLogAt. The parse result is
// dereferenced unchecked, so start must be a time that ParseUtcText accepts.
std::string Utc(const char* start, int plusSeconds) {
  return FormatUnixSecondsUtc(*ParseUtcText(start) + plusSeconds);
}

// A beacon without a time, then three passes: on 2025-03-14 ten beacons 2 s
// apart with a 20 s outage after the fifth; 10 min 1 s later five more;
// the next day, more than a day later, five more.
std::vector<std::string> ThreePasses() {
  std::vector<std::string> times = {"none"};
  int at = 0;
  for (int i = 0; i < 10; ++i) {
    times.push_back(Utc("2025-03-14 10:19:21", at));
    // Offsets run 0, 2, 4, 6, 8, then 28 to 36. Record 1 has no time, so the first pass is records
    // 2 to 11 and the outage lies between records 6 and 7.
    at += i == 4 ? 20 : 2;
  }
  // The loop leaves at two seconds past the last beacon, at 38. Taking those two off again puts
  // the next beacon at 637, which is 601 s after the one at 36. Records 12 to 16 follow from
  // there, and 17 to 21 on the next day.
  at += 601 - 2;
  for (int i = 0; i < 5; ++i, at += 2) times.push_back(Utc("2025-03-14 10:19:21", at));
  for (int i = 0; i < 5; ++i) times.push_back(Utc("2025-03-15 12:41:00", 2 * i));
  return times;
}

// Helpers for reading the chart in its own terms: pixels from axis values, breaks from NaN points,
// tool tips from a synthetic event. They go through Window() at each call and keep no pointer, so
// they still work after a test has reset window_.
class WindowChartTest : public WindowTest {
 protected:
  // Pixel positions and sizes mean something once the window is laid out on screen, so tests call
  // this before they measure or click.
  MainWindow& Shown() {
    MainWindow& w = Window();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w;
  }
  TrendChart* Chart() { return Window().Chart(); }
  QCPGraph* Line() { return Chart()->graph(0); }
  // A break in the drawn line is a point whose value is NaN, so counting those points counts the
  // breaks. It reads graph 0 as it stands for the present range, so the answer changes with the
  // zoom.
  int NaNsInLine() {
    int gaps = 0;
    for (const QCPGraphData& point : *Line()->data()) gaps += std::isnan(point.value) ? 1 : 0;
    return gaps;
  }
  // The height is the middle of the plot whatever the record's value, so tests that use it rely on
  // the x position alone to find a record.
  QPoint PointOf(double x) {
    return {static_cast<int>(std::lround(Chart()->xAxis->coordToPixel(x))),
            Chart()->axisRect()->center().y()};
  }
  // The event is sent, not posted, so the chart has handled it by the time the text is read.
  // QToolTip's text belongs to the whole application, not to this chart.
  QString ToolTipAt(const QPoint& at) {
    QHelpEvent rest(QEvent::ToolTip, at, Chart()->mapToGlobal(at));
    QApplication::sendEvent(Chart(), &rest);
    return QToolTip::text();
  }
};

TEST_F(WindowChartTest, TimeAxisShowsPassesOnDifferentDaysAndBreaksTheLineOnlyBetweenPasses) {
  MainWindow& w = Shown();
  OpenKiss({WriteLog("passes.kss", KissLogAt(ThreePasses()))});
  EXPECT_FALSE(Chart()->TimeAxis()) << "records, until the user says otherwise";
  EXPECT_FALSE(Action("MnuTimeAxis")->isChecked());

  // Ctrl+T steps through three axes: records, reception time, on-board clock, then records again.
  // Here it makes the first step.
  QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(Chart()->TimeAxis());
  EXPECT_TRUE(Action("MnuTimeAxis")->isChecked());
  EXPECT_FALSE(Action("MnuRecordAxis")->isChecked());
  EXPECT_EQ(Status(), "1 record has no reception time and is not on the time axis");
  // 21 records less the one without a time.
  EXPECT_EQ(Chart()->Shown().order->records.size(), 20u);
  // A whole day and more: labels with their dates, and the axis says UTC.
  const QVector<QString> labels = Chart()->Labels();
  ASSERT_GE(labels.size(), 2);
  for (const QString& label : labels) {
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d \\d\\d:\\d\\d$").match(label).hasMatch())
        << label.toStdString();
  }
  EXPECT_EQ(Chart()->xAxis->label(), "UTC, 2025");

  // As a line: broken between passes (10 min 1 s, and the night), not in
  // the 20 s outage.
  Find<QCheckBox>("BarsCheck")->click();
  // The breaks fall between records 11 and 12 and between 16 and 17.
  EXPECT_EQ(NaNsInLine(), 2);
  // The first pass alone: times of day, its date in the axis title.
  const auto first = static_cast<double>(*ParseUtcText("2025-03-14 10:19:21"));
  // The first pass covers offsets 0 to 36 and the second starts at 637, so this range holds ten
  // points and no neighbour. It also lies within one minute's reach of 10:19, which is why the
  // first label can be matched by its minute.
  Chart()->xAxis->setRange(first - 5, first + 40);
  EXPECT_EQ(NaNsInLine(), 0) << "a gap of 20 s within a pass is space, not a break";
  EXPECT_EQ(Line()->data()->size(), 10);
  EXPECT_TRUE(Chart()->Labels().value(0).contains(QRegularExpression("^10:19:\\d\\d$")));
  EXPECT_EQ(Chart()->xAxis->label(), "UTC, 2025-03-14");

  // The marker and the tool tip stand at the record's time.
  MoveSelectorTo(5);
  // Record 5 is the fourth beacon with a time, at offset 3 * 2 = 6 s, hence 10:19:27 in the tool
  // tip and 5 as its uptime.
  const QPoint fifth = PointOf(first + 6);
  EXPECT_NEAR(Chart()->MarkerGeometry().center().x(), fifth.x(), 1.5);
  EXPECT_EQ(ToolTipAt(fifth), "Record 5\n2025-03-14 10:19:27\n5 sec");
  MoveSelectorTo(1);
  EXPECT_TRUE(Chart()->MarkerGeometry().isEmpty()) << "a record without time is not on the axis";

  // Remembered for the next start.
  EXPECT_NE(test::ReadFile(settingsFolder_ / "conf.ini").find("CHART_AXIS=TIME"),
            std::string::npos);
  // Destroying the window and making another on the same settings folder shows that the axis comes
  // back from the file and not from memory.
  window_.reset();
  Shown();
  OpenKiss({WriteLog("passes.kss", KissLogAt(ThreePasses()))});
  EXPECT_TRUE(Chart()->TimeAxis());
  // After a load the remark about missing times is joined to the load's own status with a
  // semicolon, whereas after a change of axis it stood alone.
  EXPECT_TRUE(Status().endsWith("; 1 record has no reception time and is not on the time axis"))
      << Status().toStdString();
  QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(Action("MnuObcAxis")->isChecked()) << "Ctrl+T goes on to the on-board clock";
  QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_FALSE(Chart()->TimeAxis()) << "and back to the records";
  EXPECT_TRUE(Action("MnuRecordAxis")->isChecked());
  EXPECT_NE(test::ReadFile(settingsFolder_ / "conf.ini").find("CHART_AXIS=RECORDS"),
            std::string::npos);
}

TEST_F(WindowChartTest, ALogWithoutReceptionTimesIsReadAgainstTheOnBoardClock) {
  // Beacons alone, no time frames: each with its on-board clock a minute on
  // from 2025-03-14 10:00:00, beacon 3's clock unset, beacon 5's earlier.
  const std::int64_t start = *ParseUtcText("2025-03-14 10:00:00");
  // Offsets in seconds from start, with -1 as the mark for a clock left as the mission beacon has
  // it. Record 5, an hour early, makes the clock order differ from the record order.
  const std::int64_t clocks[] = {0, 60, -1, 180, -3600, 300};
  Bytes log;
  for (const std::int64_t offset : clocks) {
    test::FrameBuilder beacon = test::MissionBeacon();
    if (offset != -1) {
      const UtcFields t = SplitUnixSeconds(start + offset);
      // Seven bytes from offset 38: the year in two, high byte first, then month, day, hour,
      // minute and second. The year 2025 becomes 7, 233.
      beacon.Set(38, {static_cast<std::uint8_t>(t.year >> 8), static_cast<std::uint8_t>(t.year),
                      static_cast<std::uint8_t>(t.month), static_cast<std::uint8_t>(t.day),
                      static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                      static_cast<std::uint8_t>(t.second)});
    }
    const Bytes frames = test::KissLog({beacon.bytes()});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  Shown();
  OpenKiss({WriteLog("clocks.kss", log)});
  Action("MnuObcAxis")->trigger();
  ASSERT_TRUE(Chart()->TimeAxis());
  EXPECT_TRUE(Action("MnuObcAxis")->isChecked());
  EXPECT_FALSE(Action("MnuTimeAxis")->isChecked());
  const TimeOrder& order = *Chart()->Shown().order;
  // Record 3 is missing because its clock gives no date, and record 5 comes first at 09:00:00. The
  // position in this list is therefore not the record number less one.
  EXPECT_EQ(std::vector<int>(order.records.begin(), order.records.end()),
            (std::vector<int>{5, 1, 2, 4, 6}))
      << "in the order of the clocks";
  EXPECT_EQ(order.times.front(), static_cast<double>(start - 3600));
  EXPECT_EQ(Status(), "1 record has no on-board time that is a date and is not on the axis");
  EXPECT_TRUE(Chart()->AxisTitle().startsWith("on-board clock, UTC"))
      << Chart()->AxisTitle().toStdString();
  EXPECT_TRUE(Chart()->accessibleDescription().contains("against on-board time"));
  EXPECT_NE(test::ReadFile(settingsFolder_ / "conf.ini").find("CHART_AXIS=OBC"), std::string::npos);
  // Go to a time finds the record by its clock.
  messages_.texts = {"2025-03-14 10:03"};
  Action("MnuGoTo")->trigger();
  // Record 4's clock stands at 180 s past 10:00:00, exactly the time asked for. With no reception
  // times in this log, the search must have used the clock.
  EXPECT_EQ(Position(), "#4 / 6");
  // On reception time, the same log has no record on the axis.
  Action("MnuTimeAxis")->trigger();
  EXPECT_TRUE(Chart()->Shown().order->times.empty());
}

TEST_F(WindowChartTest, GoToTakesRecordNumbersAndTimesAndSaysWhyWhenNothingMatches) {
  Shown();
  // No text has been queued in messages_, which stands for a user who closes the question without
  // an answer.
  Action("MnuGoTo")->trigger();  // cancelled: nothing happens
  messages_.texts = {"1"};
  Action("MnuGoTo")->trigger();
  EXPECT_EQ(Status(), "the table is empty");

  OpenKiss({WriteLog("passes.kss", KissLogAt(ThreePasses()))});
  EXPECT_EQ(Action("MnuGoTo")->shortcut(), QKeySequence("Ctrl+G"));
  struct Case {
    const char* entry;
    const char* position;
    const char* status;  // nullptr: the status line stays
  };
  // The order of the cases matters: an entry that finds nothing must leave the selector at #19,
  // where the case before the failures put it. A time may be cut short and is filled up to its
  // earliest moment, so "2025-03-15 1" means 10:00:00 and finds 12:41:00, record 17.
  const Case cases[] = {
      {"7", "#7 / 21", nullptr},
      {"2025-03-15", "#17 / 21", nullptr},
      {"2025-03-15 1", "#17 / 21", nullptr},
      {"2025-03-14 10:19:4", "#7 / 21", nullptr},  // the first at or after 10:19:40
      {"2025-03-15 12:41:03", "#19 / 21", nullptr},
      {"22", "#19 / 21", "there is no record 22: the table holds records 1 to 21"},
      {"2025-03-16", "#19 / 21", "no record was received at or after 2025-03-16 00:00:00 UTC"},
      {"yesterday", "#19 / 21",
       "\"yesterday\" is neither a record number nor a UTC time (YYYY-MM-DD HH:MM:SS or its "
       "beginning)"},
  };
  for (const Case& c : cases) {
    // Read afresh for each case, since a successful jump must leave the status as it was just
    // before that jump.
    const QString before = Status();
    messages_.texts = {c.entry};
    Action("MnuGoTo")->trigger();
    EXPECT_EQ(Position(), c.position) << c.entry;
    EXPECT_EQ(Status(), c.status != nullptr ? QString(c.status) : before) << c.entry;
  }
  // The next action clears what Go to said: the status is what it was.
  MoveSelectorTo(3);
  EXPECT_EQ(Status(), Q(data_ / "passes.kss"));
  messages_.texts = {"99"};
  Action("MnuGoTo")->trigger();
  EXPECT_TRUE(Status().startsWith("there is no record 99"));
  Find<QRadioButton>("ChannelOption_8")->click();
  EXPECT_FALSE(Status().contains("99")) << "a channel chosen is an action too";

  // Zoomed in elsewhere, the view follows to the record found.
  Chart()->xAxis->setRange(0.5, 5.5);
  messages_.texts = {"18"};
  Action("MnuGoTo")->trigger();
  EXPECT_TRUE(Chart()->xAxis->range().contains(18));
  EXPECT_NEAR(Chart()->xAxis->range().size(), 5, 1e-9);
}

TEST_F(WindowChartTest, ZoomsByTwoWithTheWheelAndKeysAndIntoAShiftDraggedRange) {
  MainWindow& w = Shown();
  OpenKiss({WriteLog("log.kss", KissLogOf(5000))});
  const QCPRange all = Chart()->xAxis->range();
  const QPoint middle = Chart()->axisRect()->rect().center();
  // An angle of 120 is one notch of an ordinary wheel, and one notch up halves the range. The keys
  // then take it to a quarter and back to a half.
  QWheelEvent wheel(middle, Chart()->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Chart(), &wheel);
  EXPECT_NEAR(Chart()->xAxis->range().size(), all.size() / 2, 1e-6);
  QTest::keyClick(&w, Qt::Key_Plus);
  EXPECT_NEAR(Chart()->xAxis->range().size(), all.size() / 4, 1e-6);
  QTest::keyClick(&w, Qt::Key_Minus);
  EXPECT_NEAR(Chart()->xAxis->range().size(), all.size() / 2, 1e-6);
  Action("MnuShowAll")->trigger();
  EXPECT_EQ(Chart()->xAxis->range(), all);

  // Shift and a drag over a range: that range.
  const QPoint from = PointOf(1000), to = PointOf(1200);
  QTest::mousePress(Chart(), Qt::LeftButton, Qt::ShiftModifier, from);
  QTest::mouseMove(Chart(), to);
  QTest::mouseRelease(Chart(), Qt::LeftButton, Qt::ShiftModifier, to);
  // With 5000 records across the plot one pixel can cover several of them, and PointOf rounds to
  // whole pixels, hence the tolerance of 10 records.
  EXPECT_NEAR(Chart()->xAxis->range().lower, 1000, 10);
  EXPECT_NEAR(Chart()->xAxis->range().upper, 1200, 10);

  // A click selects a record; a double-click shows all and leaves the
  // selector where it stood.
  MoveSelectorTo(1100);
  QTest::mouseDClick(Chart(), Qt::LeftButton, {}, PointOf(1150));
  EXPECT_EQ(Chart()->xAxis->range(), all);
  EXPECT_EQ(Position(), "#1100 / 5000");
  QTest::mouseClick(Chart(), Qt::LeftButton, {}, PointOf(2500));
  EXPECT_NEAR(w.View().Selector().Position(), 2500, 10) << "a single click still selects";
}

TEST_F(WindowChartTest, TellsScreenReadersWhatTheChartShowsAsItIsZoomed) {
  Shown();
  OpenKiss({WriteLog("passes.kss", KissLogAt(ThreePasses()))});
  EXPECT_EQ(Chart()->accessibleDescription(),
            "System Uptime (sec) against record number, records 1 to 21, 21 records");
  // Bounds halfway between records leave no doubt about which are in view: 3, 4, 5 and 6.
  Chart()->xAxis->setRange(2.5, 6.5);
  EXPECT_EQ(Chart()->accessibleDescription(),
            "System Uptime (sec) against record number, records 3 to 6, 4 records");
  Find<QRadioButton>("ChannelOption_8")->click();
  QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(Chart()->accessibleDescription(),
            "Battery Volt (V) against reception time, 2025-03-14 10:19:21 to 2025-03-15 "
            "12:41:08 UTC, 20 records");
  const auto first = static_cast<double>(*ParseUtcText("2025-03-14 10:19:21"));
  // The range runs from 10:19:20 to 10:19:30, but the description gives the first and last record
  // inside it, 10:19:21 and 10:19:29. The next beacon comes at offset 28, so five are counted.
  Chart()->xAxis->setRange(first - 1, first + 9);
  EXPECT_EQ(Chart()->accessibleDescription(),
            "Battery Volt (V) against reception time, 2025-03-14 10:19:21 to 2025-03-14 "
            "10:19:29 UTC, 5 records");
}

TEST_F(WindowChartTest, SavedChartsSayWhatTheyShowAndReplaceNothingUnasked) {
  Shown();
  OpenKiss({WriteLog("pass1.kss", KissLogAt(ThreePasses()))});
  Find<QRadioButton>("ChannelOption_8")->click();
  // No answer means the user cancelled. The suggested name is still recorded, and it is made of
  // the log's name and the channel's.
  chooser_.saveAnswer = std::nullopt;
  Action("MnuSaveChart")->trigger();
  EXPECT_EQ(chooser_.suggestions.value(0), Q(data_ / "pass1-battery-volt.png"));

  const QString svg = Q(data_ / "pass1-battery-volt.svg");
  chooser_.saveAnswer = svg;
  Action("MnuSaveChart")->trigger();
  EXPECT_EQ(Status(), svg + " has been written");
  EXPECT_TRUE(messages_.asked.isEmpty()) << "a new file asks nothing";
  const std::string text = test::ReadFile(data_ / "pass1-battery-volt.svg");
  // The angle brackets tie each text to the start or end of an SVG element, so a longer text that
  // merely contains it does not match. The "saved" entry is left open because the time of saving
  // differs from run to run.
  for (const char* expected :
       {">VORMAK-1 \u2014 Battery Volt (V)<", ">records 1 to 21<", ">saved 20",
        ">record (reception time, UTC)<", ">Battery Volt (V)<"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  int labels = 0;
  for (const QString& label : Chart()->Labels()) {
    if (label.isEmpty()) continue;
    ++labels;
    EXPECT_NE(text.find(">" + label.toStdString() + "<"), std::string::npos) << label.toStdString();
  }
  // Guards the loop above, which would pass without checking a thing if the chart had no labels.
  EXPECT_GT(labels, 1);
  EXPECT_EQ(Find<QGroupBox>("ChartFrame")->title(), "Battery Volt (V)")
      << "the window looks as before";
  EXPECT_EQ(Chart()->yAxis->label(), "") << "axis titles for the picture only";

  // Again: the user is asked, and "no" keeps the file.
  test::WriteFile(data_ / "pass1-battery-volt.svg", std::string("kept"));
  messages_.answer = false;
  Action("MnuSaveChart")->trigger();
  ASSERT_EQ(messages_.asked.size(), 1);
  EXPECT_TRUE(messages_.asked[0].contains("pass1-battery-volt.svg"));
  EXPECT_EQ(test::ReadFile(data_ / "pass1-battery-volt.svg"), "kept");
  messages_.answer = true;
  Action("MnuSaveChart")->trigger();
  EXPECT_NE(test::ReadFile(data_ / "pass1-battery-volt.svg"), "kept");
}

TEST_F(WindowChartTest, TheStatusLineGivesItsWholeTextToToolTipAndScreenReaders) {
  Shown();
  // The folder does not exist, so opening fails, and its 120 letters make the message too long for
  // the status line.
  const QString deep = Q(data_ / std::string(120, 'd') / "missing.kss");
  OpenKiss({deep});
  auto* status = Find<QLineEdit>("StatusLine");
  EXPECT_TRUE(Status().startsWith(deep));
  EXPECT_EQ(status->toolTip(), Status());
  EXPECT_EQ(status->accessibleDescription(), Status());
  EXPECT_EQ(status->cursorPosition(), 0) << "its beginning in view";
  // Shortened in its middle on screen: its beginning and its end readable,
  // whole in the message log.
  const QString shown = status->text();
  ASSERT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->width());
  // The text on screen is split at the ellipsis, and both halves must match the ends of the full
  // status. The +1 steps over the ellipsis itself.
  EXPECT_TRUE(Status().startsWith(shown.left(shown.indexOf(QChar(0x2026)))));
  EXPECT_TRUE(Status().endsWith(shown.mid(shown.indexOf(QChar(0x2026)) + 1)));
  EXPECT_TRUE(shown.endsWith("; the table is as it was")) << shown.toStdString();
  EXPECT_EQ(Window().Messages().Messages().back().text, Status());
}

// An answer to one action stands until the next action, then the status
// it stood over is back.
TEST_F(WindowChartTest, AStaleAnswerGivesWayToTheStatusItStoodOver) {
  Shown();
  const QString log = WriteLog("pass1.kss", KissLogOf(20));
  OpenKiss({log});
  Action("MnuRemoveChannel")->trigger();
  EXPECT_EQ(Status(), "System Uptime is the chart's only channel");
  Find<QRadioButton>("ChannelOption_8")->click();
  EXPECT_EQ(Status(), log);
  // Bare digits are taken as a record number, and 2030 lies beyond the 20 records, so the answer
  // is a refusal that replaces the log's path.
  messages_.texts = {"2030"};
  Action("MnuGoTo")->trigger();
  EXPECT_NE(Status(), log);
  MoveSelectorTo(3);
  EXPECT_EQ(Status(), log);
}

TEST_F(WindowChartTest, TheSelectorShowsItsFocusAndWhereItStandsAtAnyScale) {
  MainWindow& w = Shown();
  // With one record there is nowhere to scroll, the case in which a scroll bar's handle tends to
  // fill its groove and says nothing about position.
  OpenKiss({WriteLog("one.kss", KissLogOf(1))});
  auto* selector = Find<QScrollBar>("RecordSelector");
  for (const double scale : {1.0, 2.0}) {
    // The menu bar's height is added unscaled, so that the area below it is 685 by 632 at scale 1
    // and 1370 by 1264 at scale 2.
    w.resize(QSize(static_cast<int>(685 * scale), static_cast<int>(632 * scale)) +
             QSize(0, w.menuBar()->height()));
    QApplication::processEvents();
    // QScrollBar's own function for filling this option is protected, so the fields that decide
    // the handle's size and place are copied by hand.
    QStyleOptionSlider option;
    option.initFrom(selector);
    option.orientation = Qt::Horizontal;
    option.minimum = selector->minimum();
    option.maximum = selector->maximum();
    option.sliderPosition = selector->sliderPosition();
    option.pageStep = selector->pageStep();
    option.singleStep = selector->singleStep();
    const QRect groove = selector->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                           QStyle::SC_ScrollBarGroove, selector);
    const QRect handle = selector->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                           QStyle::SC_ScrollBarSlider, selector);
    EXPECT_GT(handle.width(), 0);
    EXPECT_LE(handle.width(), groove.width() / 3) << "at scale " << scale;
  }
  const QImage before = selector->grab().toImage();
  selector->setFocus();
  QApplication::processEvents();
  EXPECT_NE(selector->grab().toImage(), before) << "the focus shows";
}

TEST_F(WindowChartTest, LabelsLeaveTheCheckBoxItsRoomAndWholeNumberChannelsGetWholeTicks) {
  MainWindow& w = Shown();
  // One day, and four days whose labels carry the date.
  std::vector<std::string> days;
  // 4999 steps of 70 s come to 349,930 s, a little over four days, which forces dates into the
  // labels and makes them wider.
  for (int i = 0; i < 5000; ++i) days.push_back(Utc("2025-03-13 10:00:00", 70 * i));
  for (const Bytes& log : {KissLogOf(5000), KissLogAt(days)}) {
    OpenKiss({WriteLog("log.kss", log)});
    for (const double scale : {1.0, 2.0}) {
      w.resize(QSize(static_cast<int>(685 * scale), static_cast<int>(632 * scale)) +
               QSize(0, w.menuBar()->height()));
      QApplication::processEvents();
      const QRect box = Find<QCheckBox>("BarsCheck")->geometry();
      const QFontMetrics metrics(Chart()->xAxis->tickLabelFont());
      const QVector<double> ticks = Chart()->LabelledRows();
      ASSERT_FALSE(ticks.isEmpty());
      // A label is centred on its tick, so half its width reaches beyond it. Adding the chart's x
      // below turns this into the coordinates that the check box's geometry uses.
      const double right = Chart()->xAxis->coordToPixel(ticks.back()) +
                           metrics.horizontalAdvance(Chart()->Labels().back()) / 2.0;
      EXPECT_LT(Chart()->x() + right, box.left())
          << Chart()->Labels().back().toStdString() << " at scale " << scale;
    }
  }
  // Reset Counter: 17 to 19 only.
  OpenKiss({WriteLog("passes.kss", KissLogAt(ThreePasses()))});
  Find<QRadioButton>("ChannelOption_4")->click();
  // The tick vector is worked out when the chart is drawn, so it is drawn now, before the ticks
  // are read.
  Chart()->replot();
  const QVector<double> values = Chart()->yAxis->tickVector();
  ASSERT_FALSE(values.isEmpty());
  for (const double v : values) EXPECT_EQ(v, std::floor(v)) << v;
}

TEST_F(WindowChartTest, ThePlotFillsItsFrameAtEverySizeTheWindowTakes) {
  MainWindow& w = Shown();
  OpenKiss({WriteLog("log.kss", KissLogOf(50))});
  // Larger, smaller, larger again, and the small steps of a drag.
  std::vector<QSize> sizes = {{700, 650}, {1400, 1300}, {760, 700}, {1200, 1100}};
  // Six widths from 900 to 960. Each size is reached from the one before, so a margin left over
  // from an earlier layout would show.
  for (int width = 900; width <= 960; width += 12) sizes.emplace_back(width, width);
  for (const QSize& size : sizes) {
    w.resize(size);
    QApplication::processEvents();
    const QRect plot = Chart()->axisRect()->rect();
    // Moves the box into the chart's own coordinates, in which the plot's rectangle is given.
    const QRect box = Find<QCheckBox>("BarsCheck")->geometry().translated(-Chart()->pos());
    // The plot ends before "B" and not far from it.
    EXPECT_LT(plot.right(), box.left()) << size.width();
    // The gap may be at most two box widths and a twentieth of the chart's width, so a plot that
    // failed to grow with its window is caught too.
    EXPECT_GT(plot.right(), box.left() - 2 * box.width() - Chart()->width() / 20) << size.width();
    EXPECT_GT(plot.width(), Chart()->width() * 3 / 4) << size.width();
  }
}

TEST_F(WindowChartTest, RecordAxisLabelsCarryTheDateWhenTheRecordsInViewSpanDays) {
  Shown();
  // Two passes twelve days apart; the second one alone lies on one day.
  std::vector<std::string> times;
  for (int i = 0; i < 20; ++i) times.push_back(Utc("2025-03-02 10:00:00", 30 * i));
  for (int i = 0; i < 20; ++i) times.push_back(Utc("2025-03-14 13:08:11", 30 * i));
  OpenKiss({WriteLog("days.kss", KissLogAt(times))});
  const auto labels = [&] {
    QStringList shown;
    for (const QString& label : Chart()->Labels()) {
      if (!label.isEmpty()) shown << label;
    }
    return shown;
  };
  QStringList all = labels();
  ASSERT_FALSE(all.isEmpty());
  EXPECT_EQ(all.front(), "03-02 10:00");
  EXPECT_TRUE(all.back().startsWith("03-14 13:")) << all.join(", ").toStdString();
  // Records 1 to 20 are the first pass and 21 to 40 the second, so this range holds the second
  // alone and the eight characters are HH:MM:SS.
  Chart()->xAxis->setRange(25, 40);
  Chart()->replot();
  QApplication::processEvents();
  all = labels();
  ASSERT_FALSE(all.isEmpty());
  for (const QString& label : all) {
    EXPECT_EQ(label.size(), 8) << "one day in view: the time of day, " << label.toStdString();
  }

  // Unix seconds, starting at 2025-03-14 10:00:00 UTC. The three pairs lie an hour, a day and 400
  // days apart, and ask in turn for no date, day with time, and date alone.
  const std::vector<double> oneDay = {1741946400, 1741946400 + 3600};
  const std::vector<double> twoDays = {1741946400, 1741946400 + 86400};
  const std::vector<double> years = {1741946400, 1741946400 + 400.0 * 86400};
  EXPECT_EQ(RecordAxisDates(oneDay), std::nullopt);
  EXPECT_EQ(RecordAxisDates(twoDays), TimeLabelForm::DayAndMinute);
  EXPECT_EQ(RecordAxisDates(years), TimeLabelForm::Date);
  EXPECT_EQ(RecordAxisDates({}), std::nullopt);
  // Across midnight, an hour apart: two days.
  const std::vector<double> midnight = {1741996799, 1741996800 + 3599};
  EXPECT_EQ(RecordAxisDates(midnight), TimeLabelForm::DayAndMinute);
}

}  // namespace
}  // namespace vormak
