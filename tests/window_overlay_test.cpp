// Several channels on one chart: overlays on axes by unit, the legend,
// adding and taking off by mouse, keyboard and menu, and chart sets.

#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include "tests/window_fixture.h"
#include "ui/chart/chart_channels.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/message_log.h"
#include "ui/window/form_scaler.h"

namespace vormak {
namespace {

class WindowOverlayTest : public WindowTest {
 protected:
  MainWindow& Loaded() {
    MainWindow& w = Window();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    OpenKiss({WriteLog("pass.kss", KissLogOf(30))});
    return w;
  }
  void CtrlClick(int channel) {
    QTest::mouseClick(Find<QRadioButton>(QString("ChannelOption_%1").arg(channel)), Qt::LeftButton,
                      Qt::ControlModifier);
  }
  TrendChart& Chart() { return *Window().Chart(); }
};

TEST_F(WindowOverlayTest, ThreeUnitsOnThreeAxesAndAFourthRefused) {
  MainWindow& w = Loaded();
  Find<QRadioButton>("ChannelOption_8")->click();  // Battery Volt, V
  CtrlClick(9);                                    // Battery Curr, mA
  CtrlClick(29);                                   // PA Temp, C
  CtrlClick(26);                                   // Bus Voltage, V again
  EXPECT_EQ(w.SelectedChannel(), 8) << "Ctrl+click adds; the selection stays";
  EXPECT_TRUE(Find<QRadioButton>("ChannelOption_8")->isChecked());
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{8, 9, 29, 26}));
  const ChartData& shown = Chart().Shown();
  EXPECT_EQ(shown.style, ChartData::Style::Line) << "several channels are lines";
  ASSERT_EQ(shown.overlays.size(), 3u);
  EXPECT_EQ(Chart().OverlayLine(0)->valueAxis(), Chart().ValueAxis(1));
  EXPECT_EQ(Chart().OverlayLine(1)->valueAxis(), Chart().ValueAxis(2));
  EXPECT_EQ(Chart().OverlayLine(2)->valueAxis(), Chart().ValueAxis(0));
  for (int a = 0; a < 3; ++a) EXPECT_TRUE(Chart().ValueAxis(a)->visible()) << a;
  EXPECT_EQ(Chart().ValueAxis(0)->label(), "Battery Volt, Bus Voltage (V)");
  EXPECT_EQ(Chart().ValueAxis(1)->label(), "Battery Curr (mA)");
  EXPECT_EQ(Chart().ValueAxis(2)->label(), "PA Temp (C)");
  EXPECT_EQ(Chart().LegendTexts(), (QStringList{"Battery Volt (V)", "Battery Curr (mA)",
                                                "PA Temp (C)", "Bus Voltage (V)"}));
  // The third axis stands outside the second.
  EXPECT_GT(Chart().ValueAxis(2)->axisRect()->outerRect().right(), 0);
  EXPECT_EQ(Chart().ValueAxis(2)->axisType(), QCPAxis::atRight);
  // Every series reaches the pixels.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(Chart().OverlayLine(i)->data()->size(), 0) << i;

  CtrlClick(5);  // System Uptime, sec: a fourth unit
  EXPECT_EQ(Status(), "the chart has axes for V, mA and C; take one off first");
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{8, 9, 29, 26}));
  EXPECT_EQ(w.Messages().UnreadProblems(), 1);

  // Ctrl+Space on a button takes it off again, as Ctrl+click does.
  auto* pa = Find<QRadioButton>("ChannelOption_29");
  pa->setFocus();
  QTest::keyClick(pa, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{8, 9, 26}));
  EXPECT_FALSE(Chart().ValueAxis(2)->visible());
  // Another channel selected: it takes the first place, the others stay.
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_27"), Qt::LeftButton);
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{27, 9, 26}));
  EXPECT_EQ(Chart().LegendTexts().front(), "TX Curr (mA)");
  Action("MnuOneChannel")->trigger();
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{27}));
  EXPECT_EQ(Chart().Shown().style, ChartData::Style::Bars) << "one channel: bars again";
  EXPECT_TRUE(Chart().LegendTexts().isEmpty());
  EXPECT_EQ(Chart().ValueAxis(0)->label(), "") << "one channel is named by the frame";
}

TEST_F(WindowOverlayTest, TheLegendHidesAndShowsASeriesAndTheTipNamesEvery) {
  MainWindow& w = Loaded();
  CtrlClick(16);  // the selected is System Uptime (sec) after a load; EPS Temp #1 (C)
  ASSERT_EQ(w.ChartChannels(), (std::vector<int>{5, 16}));
  // A click on the second legend entry hides its line; again shows it.
  QCPAbstractLegendItem* entry = Chart().legend->item(1);
  const QPoint at = entry->outerRect().center();
  QTest::mouseMove(&Chart(), at);
  QTest::mouseClick(&Chart(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(Chart().OverlayLine(0)->visible());
  EXPECT_TRUE(Chart().SelectedLine()->visible());
  QTest::mouseClick(&Chart(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(Chart().OverlayLine(0)->visible());
  // Hidden stays hidden when the chart is drawn again.
  Chart().ToggleLegendEntry(1);
  w.ChooseAxis(ChartData::Axis::Time);
  EXPECT_FALSE(Chart().OverlayLine(0)->visible());
  w.ChooseAxis(ChartData::Axis::Records);
  Chart().ToggleLegendEntry(1);

  // Resting on a record names every series' value there.
  const QPoint record(static_cast<int>(Chart().xAxis->coordToPixel(3)),
                      Chart().axisRect()->center().y());
  QHelpEvent rest(QEvent::ToolTip, record, Chart().mapToGlobal(record));
  QApplication::sendEvent(&Chart(), &rest);
  EXPECT_TRUE(QToolTip::text().endsWith("\nSystem Uptime: 3 sec\nEPS Temp #1: 0 C"))
      << QToolTip::text().toStdString();
  // Screen readers hear every series and axis.
  EXPECT_TRUE(Chart().accessibleDescription().startsWith(
      "System Uptime (sec), EPS Temp #1 (C) against record number"))
      << Chart().accessibleDescription().toStdString();
  EXPECT_TRUE(Chart().accessibleDescription().endsWith(
      "; left axis: System Uptime (sec); right axis: EPS Temp #1 (C)"))
      << Chart().accessibleDescription().toStdString();
}

// A set chosen shows every series again, whatever the legend hid before.
TEST_F(WindowOverlayTest, ASetOrAnotherChannelChosenShowsEverySeriesAgain) {
  MainWindow& w = Loaded();
  w.ShowChartSet(BuiltInChartSets()[0]);  // Power: 8, 9, 26
  Chart().ToggleLegendEntry(1);
  Chart().ToggleLegendEntry(0);
  ASSERT_FALSE(Chart().OverlayLine(0)->visible());
  w.ShowChartSet(BuiltInChartSets()[0]);
  EXPECT_TRUE(Chart().SelectedLine()->visible());
  EXPECT_TRUE(Chart().OverlayLine(0)->visible());
  Chart().ToggleLegendEntry(2);
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_27"), Qt::LeftButton);
  for (std::size_t i = 0; i < Chart().Shown().overlays.size(); ++i) {
    EXPECT_TRUE(Chart().OverlayLine(i)->visible()) << i;
  }
}

// Six captions on a narrow chart: the legend wraps onto more lines, each
// entry whole; an axis whose captions do not fit along it is titled by the
// set and the unit. At scale 2 every axis and the legend take the chart's
// font.
TEST_F(WindowOverlayTest, LegendsAndAxisTitlesStayWholeAtAnyWidthAndScale) {
  MainWindow& w = Loaded();
  const QSize natural = (QSizeF(w.size()) / w.Scaler().Factor()).toSize();
  w.ShowChartSet(BuiltInChartSets()[1]);  // Temperatures: six in C
  w.resize(1, 1);                         // as small as the window gets
  QApplication::processEvents();
  Chart().replot();
  const auto wholeAndInside = [&] {
    int entries = 0;
    for (int i = 0; i < Chart().legend->itemCount(); ++i) {
      const QCPAbstractLegendItem* item = Chart().legend->item(i);
      if (item == nullptr) continue;
      ++entries;
      EXPECT_GE(item->outerRect().width(), item->minimumOuterSizeHint().width()) << i;
      EXPECT_TRUE(Chart().rect().contains(item->outerRect())) << i;
    }
    EXPECT_EQ(entries, 6);
  };
  wholeAndInside();
  EXPECT_LT(Chart().LegendColumns(), 6) << "wrapped";
  EXPECT_EQ(Chart().ValueAxis(0)->label(), "Temperatures (C)");

  w.resize(natural * 2);
  QApplication::processEvents();
  Chart().replot();
  ASSERT_NEAR(w.Scaler().Factor(), 2, 0.05);
  wholeAndInside();
  for (int a = 1; a < 3; ++a) {
    EXPECT_EQ(Chart().ValueAxis(a)->tickLabelFont(), Chart().ValueAxis(0)->tickLabelFont()) << a;
    EXPECT_EQ(Chart().ValueAxis(a)->labelFont(), Chart().ValueAxis(0)->labelFont()) << a;
  }
  EXPECT_EQ(Chart().legend->font(), Chart().font());

  // Two captions fit along the axis: they title it.
  w.ShowChartSet(BuiltInChartSets()[0]);  // Power
  Chart().replot();
  EXPECT_EQ(Chart().ValueAxis(0)->label(), "Battery Volt, Bus Voltage (V)");
}

// The record selector's line is told from every series and level by its
// colour alone.
TEST_F(WindowOverlayTest, TheSelectorsLineTakesAColourNoSeriesTakes) {
  Loaded();
  const auto* marker = Chart().findChild<QWidget*>("SelectedRecordMarker");
  ASSERT_NE(marker, nullptr);
  const QColor line = marker->palette().color(QPalette::Window);
  std::vector<QColor> others = {QColor(230, 160, 0), QColor(214, 40, 40)};  // the levels
  for (std::size_t i = 0; i < kMostChartChannels; ++i) {
    others.push_back(QColor::fromRgb(SeriesColour(i)));
  }
  for (const QColor& other : others) {
    const int apart = std::abs(line.red() - other.red()) + std::abs(line.green() - other.green()) +
                      std::abs(line.blue() - other.blue());
    EXPECT_GT(apart, 120) << other.name().toStdString();
  }
}

TEST_F(WindowOverlayTest, TheChartMenuAddsAndTakesOffByKeyboard) {
  MainWindow& w = Loaded();
  messages_.choices = {"Battery Curr (mA)"};
  Action("MnuAddChannel")->trigger();
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{5, 9}));
  EXPECT_FALSE(messages_.offered.contains("System Uptime (sec)")) << "not what is on it";
  EXPECT_EQ(Action("MnuAddChannel")->shortcut(), QKeySequence("Ctrl+Shift+A"));
  messages_.choices = {"Battery Curr (mA)"};
  Action("MnuRemoveChannel")->trigger();
  EXPECT_EQ(messages_.offered, QStringList{"Battery Curr (mA)"}) << "the selected one stays";
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{5}));
  Action("MnuRemoveChannel")->trigger();
  EXPECT_EQ(Status(), "System Uptime is the chart's only channel");
}

TEST_F(WindowOverlayTest, SetsComeWithTheProgramAndTheUsersAreKeptAcrossWindows) {
  Loaded();
  QMenu* sets = Find<QMenu>("MnuChartSets");
  QStringList names;
  for (QAction* action : sets->actions()) names << action->text();
  EXPECT_EQ(names, (QStringList{"Power", "Temperatures", "Radio", "Solar Panels"}));
  sets->actions()[1]->trigger();  // Temperatures
  EXPECT_EQ(Window().ChartChannels(), (std::vector<int>{16, 17, 18, 19, 20, 21}));
  EXPECT_EQ(Window().SelectedChannel(), 16);
  EXPECT_TRUE(Find<QRadioButton>("ChannelOption_16")->isChecked());
  EXPECT_EQ(Chart().LegendTexts().size(), 6);
  // Saved, it is titled by the set and carries the legend.
  chooser_.saveAnswer = Q(data_ / "t.svg");
  Action("MnuSaveChart")->trigger();
  EXPECT_EQ(chooser_.suggestions.value(0), Q(data_ / "pass-temperatures.png"));
  const std::string svg = test::ReadFile(data_ / "t.svg");
  for (const char* expected :
       {">VORMAK-1 \u2014 Temperatures<", ">EPS Temp #1 (C)<", ">EPS BP4b Temp (C)<"}) {
    EXPECT_NE(svg.find(expected), std::string::npos) << expected;
  }

  // Saved under a name, and there in the next window.
  CtrlClick(21);  // off
  messages_.texts = {"Five EPS"};
  Action("MnuSaveSet")->trigger();
  EXPECT_NE(test::ReadFile(settingsFolder_.path() / "conf.ini")
                .find("CHART_SET_1=Five EPS: 16, 17, 18, 19, 20"),
            std::string::npos);
  window_.reset();
  Loaded();
  sets = Find<QMenu>("MnuChartSets");
  ASSERT_EQ(sets->actions().size(), 5);
  EXPECT_EQ(sets->actions()[4]->text(), "Five EPS");
  sets->actions()[4]->trigger();
  EXPECT_EQ(Window().ChartChannels(), (std::vector<int>{16, 17, 18, 19, 20}));
  // Deleted: gone from the menu and from conf.ini; the four stay.
  messages_.choices = {"Five EPS"};
  Action("MnuDeleteSet")->trigger();
  EXPECT_EQ(messages_.offered, QStringList{"Five EPS"}) << "only the user's";
  EXPECT_EQ(Find<QMenu>("MnuChartSets")->actions().size(), 4);
  EXPECT_EQ(test::ReadFile(settingsFolder_.path() / "conf.ini").find("Five EPS"),
            std::string::npos);
}

}  // namespace
}  // namespace vormak
