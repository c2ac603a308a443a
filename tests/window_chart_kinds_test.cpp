// The chart's other kinds: the selected channel against another, and the
// last passes compared from their first beacon.

#include <QApplication>
#include <QHelpEvent>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include "decoding/reception_time.h"
#include "tests/window_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/dialogs/passes_dialog.h"

namespace vormak {
namespace {

// 2025-01-01 00:00:00 UTC
constexpr std::uint64_t kStart = 1'735'689'600'000;

class WindowChartKindsTest : public WindowTest {
 protected:
  MainWindow& Loaded(const std::vector<test::PlantedBeacon>& beacons) {
    MainWindow& w = Window();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    OpenKiss({WriteLog("pass.kss", test::PlantedBeaconLog(beacons))});
    // A plain click: no modifier left over from another test.
    QTest::mouseClick(Find<QRadioButton>("ChannelOption_8"), Qt::LeftButton);  // Battery Volt
    return w;
  }
  TrendChart& Chart() { return *Window().Chart(); }
  QPoint PixelOf(double x, double y) {
    return {static_cast<int>(std::lround(Chart().xAxis->coordToPixel(x))),
            static_cast<int>(std::lround(Chart().yAxis->coordToPixel(y)))};
  }
  QString ToolTipAt(const QPoint& at) {
    QHelpEvent rest(QEvent::ToolTip, at, Chart().mapToGlobal(at));
    QApplication::sendEvent(&Chart(), &rest);
    return QToolTip::text();
  }
};

TEST_F(WindowChartKindsTest, PlotAgainstPutsAPointPerRecordWhereItsTwoValuesAre) {
  test::WriteFile(settingsFolder_.path() / "limits.ini",
                  std::string("8 = warning 7.05..7.15\n9 = critical ..180\n"));
  // Volt rises with current: 7.000 V at 100 mA, 10 mV more for every 5 mA.
  std::vector<test::PlantedBeacon> beacons;
  for (int i = 0; i < 20; ++i) {
    beacons.push_back({kStart + static_cast<std::uint64_t>(i) * 1000, 7000 + 10 * i, 100 + 5 * i});
  }
  MainWindow& w = Loaded(beacons);

  messages_.choices = {"Battery Curr (mA)"};
  Action("MnuPlotAgainst")->trigger();
  EXPECT_EQ(messages_.asked.back(), "Plot Against: Channel across, with Battery Volt up:");
  EXPECT_EQ(messages_.offered.size(), 42) << "every channel but the selected one";
  EXPECT_FALSE(messages_.offered.contains("Battery Volt (V)"));
  const ChartData& shown = Chart().Shown();
  ASSERT_EQ(shown.kind, ChartData::Kind::Against);
  EXPECT_EQ(shown.xChannel, 9);

  // A point per record, at (current, volt), oldest first.
  const std::vector<CellPoint>& points = Chart().PointsDrawn();
  ASSERT_EQ(points.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(points[static_cast<std::size_t>(i)].record, i + 1);
    EXPECT_DOUBLE_EQ(points[static_cast<std::size_t>(i)].x, 100 + 5 * i);
    EXPECT_NEAR(points[static_cast<std::size_t>(i)].y, 7 + 0.01 * i, 1e-9);
  }
  // Fading from the oldest to the newest: the first record light, the last dark.
  const QCPGraph* oldest = Chart().AgeGraph(0);
  const QCPGraph* newest = Chart().AgeGraph(TrendChart::AgeShades() - 1);
  ASSERT_FALSE(oldest->data()->isEmpty());
  EXPECT_DOUBLE_EQ(oldest->data()->at(0)->key, 100);
  EXPECT_DOUBLE_EQ((newest->data()->end() - 1)->key, 195);
  EXPECT_GT(oldest->scatterStyle().brush().color().lightness(),
            newest->scatterStyle().brush().color().lightness() + 60);
  EXPECT_EQ(Chart().xAxis->label(), "Battery Curr (mA)");
  EXPECT_EQ(Chart().yAxis->label(), "Battery Volt (V)");
  // Both channels' bounds: warning on the volt's axis, critical on the current's.
  EXPECT_EQ(Chart().BoundsAt(Qt::Horizontal), (std::vector<double>{7.05, 7.15}));
  EXPECT_EQ(Chart().BoundsAt(Qt::Vertical), (std::vector<double>{180}));
  EXPECT_EQ(Chart().accessibleDescription(),
            "Battery Volt (V) against Battery Curr (mA), records 1 to 20, one point per record, "
            "lighter the older");

  // Hover and click find the record under the pointer.
  const QPoint seventh = PixelOf(130, 7.06);
  EXPECT_EQ(ToolTipAt(seventh),
            "Record 7\n2025-01-01 00:00:06\nBattery Volt: 7.06 V\nBattery Curr: 130 mA");
  QTest::mouseClick(&Chart(), Qt::LeftButton, {}, seventh);
  EXPECT_EQ(Position(), "#7 / 20");

  // Another channel selected: it goes up, against the same.
  Find<QRadioButton>("ChannelOption_26")->click();
  EXPECT_EQ(Chart().Shown().kind, ChartData::Kind::Against);
  EXPECT_EQ(Chart().Shown().channel, 26);
  // Adding a channel, a set or an axis is the trend again.
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_9"), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(Chart().Shown().kind, ChartData::Kind::Trend);
  EXPECT_EQ(w.ChartChannels(), (std::vector<int>{26, 9}));
  messages_.choices = {"Battery Curr (mA)"};
  Action("MnuPlotAgainst")->trigger();
  EXPECT_EQ(Chart().Shown().kind, ChartData::Kind::Against);
  Action("MnuTimeAxis")->trigger();
  EXPECT_EQ(Chart().Shown().kind, ChartData::Kind::Trend);
  EXPECT_TRUE(Chart().TimeAxis());
  // QTest keeps the last modifiers for the application: none for the next test.
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_26"), Qt::LeftButton);
}

TEST_F(WindowChartKindsTest, ComparePassesAlignsTheLastPassesAtTheirFirstBeacon) {
  // Four passes, each five beacons 30 s apart; pass p at p hours and p*7
  // minutes, its volts 7.p00 V up by 1 mV a beacon.
  std::vector<test::PlantedBeacon> beacons;
  std::vector<std::string> starts;
  for (int p = 0; p < 4; ++p) {
    const std::uint64_t start = kStart + static_cast<std::uint64_t>(p) * (3600 + 7 * 60) * 1000;
    starts.push_back(FormatUnixSecondsUtc(static_cast<std::int64_t>(start / 1000)).substr(0, 16));
    for (int i = 0; i < 5; ++i) {
      beacons.push_back({start + static_cast<std::uint64_t>(i) * 30'000, 7000 + 100 * p + i, 0});
    }
  }
  Loaded(beacons);

  messages_.choices = {"3"};
  Action("MnuComparePasses")->trigger();
  EXPECT_EQ(messages_.offered, (QStringList{"2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(messages_.offered.at(messages_.offeredFirst), "3") << "three offered first";
  const ChartData& shown = Chart().Shown();
  ASSERT_EQ(shown.kind, ChartData::Kind::Passes);
  ASSERT_EQ(shown.passes.size(), 3u);
  // The last three, each from minute 0, named by its first beacon's time.
  EXPECT_EQ(Chart().LegendTexts(),
            (QStringList{QString::fromStdString(starts[1]), QString::fromStdString(starts[2]),
                         QString::fromStdString(starts[3])}));
  EXPECT_EQ(starts[1], "2025-01-01 01:07");
  for (std::size_t k = 0; k < 3; ++k) {
    const QCPGraph* line = Chart().PassLine(k);
    ASSERT_EQ(line->data()->size(), 5) << k;
    for (int i = 0; i < 5; ++i) {
      EXPECT_DOUBLE_EQ(line->data()->at(i)->key, 0.5 * i) << k;
      EXPECT_NEAR(line->data()->at(i)->value, 7 + 0.1 * static_cast<double>(k + 1) + 0.001 * i,
                  1e-9)
          << k;
    }
    EXPECT_NE(line->pen().color(), Chart().PassLine((k + 1) % 3)->pen().color());
  }
  EXPECT_EQ(Chart().xAxis->label(), "minutes since the pass's first beacon");
  EXPECT_EQ(Chart().yAxis->label(), "Battery Volt (V)");

  // A trend zoomed to the first two passes holds only those two, though
  // eight are asked for.
  Action("MnuOneChannel")->trigger();
  Chart().xAxis->setRange(0.5, 10.5);
  messages_.choices = {"8"};
  Action("MnuComparePasses")->trigger();
  EXPECT_EQ(Chart().LegendTexts(),
            (QStringList{QString::fromStdString(starts[0]), QString::fromStdString(starts[1])}));
}

TEST_F(WindowChartKindsTest, ComparePassesWithoutReceptionTimesSaysSo) {
  Window().show();
  // Beacons without a time frame before them have no reception time.
  OpenKiss({WriteLog("bare.kss", test::KissLog({test::MissionBeacon().bytes()}))});
  messages_.choices = {"3"};
  Action("MnuComparePasses")->trigger();
  EXPECT_TRUE(Chart().Shown().passes.empty());
  EXPECT_EQ(Status(), "no pass in view: no record has a reception time");
}

TEST_F(WindowChartKindsTest, ListsThePassesAndShowsTheOneChosen) {
  // Three passes, each four beacons a minute apart, two hours apart;
  // Battery Volt 7.p00 V up by 10 mV a beacon.
  std::vector<test::PlantedBeacon> beacons;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 4; ++i) {
      beacons.push_back({kStart + static_cast<std::uint64_t>(p * 7200 + i * 60) * 1000,
                         7000 + 100 * p + 10 * i, 0});
    }
  }
  Loaded(beacons);
  Action("MnuPasses")->trigger();
  auto* dialog = Window().findChild<PassesDialog*>("PassesDialog");
  ASSERT_NE(dialog, nullptr);
  QTableWidget* table = dialog->Table();
  ASSERT_EQ(table->rowCount(), 3);
  const auto cell = [table](int row, int column) { return table->item(row, column)->text(); };
  const QString sep(Window().View().DecimalSeparator());
  EXPECT_EQ(table->horizontalHeaderItem(7)->text(), "Battery Volt least (V)");
  EXPECT_EQ(cell(1, 0), "2") << "numbered as --passes numbers them";
  EXPECT_EQ(cell(1, 1), "2025-01-01 02:00:00");
  EXPECT_EQ(cell(1, 2), "2025-01-01 02:03:00");
  EXPECT_EQ(cell(1, 3), "3:00");
  EXPECT_EQ(cell(1, 4), "4");
  EXPECT_EQ(cell(1, 5), "");
  EXPECT_EQ(cell(1, 6), "0");
  EXPECT_EQ(cell(1, 7), "7" + sep + "1");
  EXPECT_EQ(cell(1, 8), "7" + sep + "115");
  EXPECT_EQ(cell(1, 9), "7" + sep + "13");

  // The second chosen: on the time axis, zoomed to it, the selector on its
  // first record.
  table->setCurrentCell(1, 0);
  emit table->cellActivated(1, 0);
  EXPECT_EQ(Chart().Shown().axis, ChartData::Axis::Time);
  const double passStart = static_cast<double>(kStart / 1000 + 7200);
  const QCPRange range = Chart().xAxis->range();
  EXPECT_LE(range.lower, passStart);
  EXPECT_GE(range.upper, passStart + 180);
  EXPECT_GT(range.lower, passStart - 7200 + 180) << "the first pass is out of view";
  EXPECT_LT(range.upper, passStart + 7200) << "the third too";
  EXPECT_EQ(Window().View().Selector().Position(), 5);
  // The y axis fitted to the pass's values, 7.10 to 7.13 V, bars too.
  const QCPRange values = Chart().yAxis->range();
  EXPECT_GT(values.lower, 7.05) << values.lower;
  EXPECT_LT(values.upper, 7.18) << values.upper;
  EXPECT_LE(values.lower, 7.1);
  EXPECT_GE(values.upper, 7.13);

  // File > Save Pass Report…: the pass the selector stands in, its page alone.
  const std::filesystem::path pdf = data_ / "pass.pdf";
  chooser_.saveAnswer = Q(pdf);
  Action("MnuSavePassReport")->trigger();
  EXPECT_TRUE(chooser_.suggestions.back().endsWith("pass-pass-20250101-020000.pdf"))
      << chooser_.suggestions.back().toStdString();
  const std::string report = test::ReadFile(pdf);
  EXPECT_TRUE(report.starts_with("%PDF"));
  std::size_t pages = 0;
  for (std::size_t at = report.find("/Type /Page\n"); at != std::string::npos;
       at = report.find("/Type /Page\n", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 1u) << "the chosen pass's page alone";
  EXPECT_EQ(Status(), Q(pdf) + " has been written");

  // The selected channel's figures follow the channel; the pass stays in view.
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_9"), Qt::LeftButton);  // Battery Curr
  EXPECT_EQ(table->horizontalHeaderItem(7)->text(), "Battery Curr least (mA)");
  EXPECT_EQ(Chart().xAxis->range(), range);
  // A new table is shown whole.
  OpenKiss({WriteLog("other.kss", KissLogOf(3))});
  EXPECT_NE(Chart().xAxis->range(), range);
}

// Beacons of another identifier are counted apart from the mission's; a
// mean is written with two decimals, never as a raw double.
TEST_F(WindowChartKindsTest, ThePassListCountsTheMissionsBeaconsAndTheOthersApart) {
  OpenKiss({WriteLog(
      "mixed.kss",
      test::IdentifiedBeaconLog(
          {{"VORMAK-1", 8000}, {"OTHERSAT", 9000}, {"VORMAK-1", 8001}, {"VORMAK-1", 8001}},
          kStart))});
  Window().SelectChannel(8);
  Action("MnuPasses")->trigger();
  QTableWidget* table = Window().findChild<PassesDialog*>("PassesDialog")->Table();
  ASSERT_EQ(table->rowCount(), 1);
  const auto header = [table](int column) { return table->horizontalHeaderItem(column)->text(); };
  EXPECT_EQ(header(4), "Beacons");
  EXPECT_EQ(header(5), "Other beacons");
  EXPECT_EQ(table->item(0, 4)->text(), "3");
  EXPECT_EQ(table->item(0, 5)->text(), "1");
  const QString sep(Window().View().DecimalSeparator());
  // 8, 9, 8.001, 8.001 V: their mean 8.2505 to three places, as the values show.
  EXPECT_EQ(table->item(0, 9)->text(), "8" + sep + "251");
}

}  // namespace
}  // namespace vormak
