// The window with TLE_FILE in conf.ini: the orbit's channels in a frame of
// their own under the grid and the derived ones, in the exports.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "orbit/eclipses.h"
#include "orbit/pass_prediction.h"
#include "tests/test_satnogs_db.h"
#include "tests/window_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/message_log.h"
#include "ui/dialogs/passes_dialog.h"

namespace vormak {
namespace {

class WindowOrbitTest : public WindowTest {};

TEST_F(WindowOrbitTest, TheOrbitsChannelsHaveAFrameOfTheirOwnAndGoIntoTheExports) {
  test::WriteFile(programFolder_ / "conf.ini",
                  "TLE_FILE=" + test::DataPath("tests/data/orbit/iss.tle").string() +
                      "\nSTATION_LAT=52.5\nSTATION_LON=13.4\n");
  test::WriteFile(settingsFolder_.path() / "derived.ini",
                  std::string("Lit Volt (V) = sunlit ? battery_volt : 0\n"));
  auto* derived = Find<QGroupBox>("FrameDerived");
  auto* orbit = Find<QGroupBox>("FrameOrbit");
  ASSERT_NE(derived, nullptr);
  ASSERT_NE(orbit, nullptr);
  EXPECT_EQ(orbit->title(), "Orbit");
  EXPECT_GT(orbit->geometry().top(), derived->geometry().bottom()) << "one under the other";
  // Derived channel 43, then the orbit's from 44: Latitude … Range.
  EXPECT_EQ(Window().findChild<QWidget*>("ChannelValue_44")->parent(), orbit);
  EXPECT_EQ(Window().findChild<QWidget*>("ChannelValue_50")->parent(), orbit);

  const std::filesystem::path kiss = data_ / "pass-kiss.kss";
  std::filesystem::copy_file(test::DataPath("samples/pass-kiss.kss"), kiss);
  OpenKiss({Q(kiss)});
  EXPECT_EQ(Find<QLineEdit>("ChannelValue_47")->text(), "Sunlit");
  EXPECT_FALSE(Find<QLineEdit>("ChannelValue_44")->text().isEmpty());
  Action("WriteCSVFile")->trigger();
  const std::string csv = test::ReadFile(data_ / "pass-kiss.csv");
  EXPECT_NE(csv.find(";Lit Volt;Latitude;Longitude;Altitude;Sunlit;Elevation;Azimuth;Range;"),
            std::string::npos);
  Action("WriteTLMFile")->trigger();
  const std::string tlm = test::ReadFile(data_ / "pass-kiss.tlm");
  EXPECT_NE(tlm.find("\r\nDerived:\r\nLit Volt"), std::string::npos) << tlm;
  EXPECT_NE(tlm.find("\r\nOrbit:\r\nLatitude"), std::string::npos) << tlm;
}

TEST_F(WindowOrbitTest, EarthsShadowIsShadedOnTheTimeAxisBetweenRecordsToo) {
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  test::WriteFile(programFolder_ / "conf.ini", "TLE_FILE=" + tle + "\n");
  // Three hours of beacons ten minutes apart from 12:00: two orbits.
  OpenKiss({WriteLog("day.kss", test::NumberedBeaconLog(0, 1, 1741953600000))});
  test::Bytes log;
  for (int i = 0; i <= 18; ++i) {
    const test::Bytes one =
        test::NumberedBeaconLog(i, 1, 1741953600000 + std::uint64_t(i) * 600000);
    log.insert(log.end(), one.begin(), one.end());
  }
  OpenKiss({WriteLog("hours.kss", log)});
  TrendChart* chart = Window().Chart();
  EXPECT_TRUE(chart->EclipsesShown().empty()) << "against records: no shadow";
  Action("MnuTimeAxis")->trigger();
  const std::vector<TimeSpan> shown = chart->EclipsesShown();
  ASSERT_EQ(shown.size(), 2u);
  const TleFile file = ReadTleText(test::ReadFile(tle), "iss.tle");
  const Orbit orbit(file.sets);
  const QCPRange range = chart->ShownRange();
  const std::vector<TimeSpan> expected =
      EclipseSpans(orbit, range.lower, range.upper, range.size() / chart->axisRect()->width());
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(chart->LegendTexts().contains("Eclipse"))
      << chart->LegendTexts().join(", ").toStdString();
  // Zoomed into the first shadow's edge: found again for the span in view.
  chart->ShowSpan(shown[0].from - 120, shown[0].from + 120);
  ASSERT_EQ(chart->EclipsesShown().size(), 1u);
  EXPECT_NEAR(chart->EclipsesShown()[0].from, expected[0].from, 60);
  chart->ShowSpan(shown[0].to + 600, shown[1].from - 600);
  EXPECT_TRUE(chart->EclipsesShown().empty());
  EXPECT_FALSE(chart->LegendTexts().contains("Eclipse")) << "none in view, no key";
}

TEST_F(WindowOrbitTest, ThePassesListSaysTheNextPassAndEachPassesGreatestElevation) {
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  test::WriteFile(programFolder_ / "conf.ini",
                  "TLE_FILE=" + tle + "\nSTATION_LAT=52.5\nSTATION_LON=13.4\n");
  // Two passes of beacons a minute apart: 12:05 to 12:10, 04:50 to 05:00 the next day.
  test::Bytes log;
  const auto minutes = [&log](int first, int count, std::uint64_t start) {
    for (int i = 0; i < count; ++i) {
      const test::Bytes one =
          test::NumberedBeaconLog(first + i, 1, start + static_cast<std::uint64_t>(i) * 60000);
      log.insert(log.end(), one.begin(), one.end());
    }
  };
  minutes(0, 6, 1741953949000);
  minutes(10, 11, 1742014181000);
  OpenKiss({WriteLog("passes.kss", log)});
  Window().ShowPasses();
  auto* dialog = Window().findChild<PassesDialog*>("PassesDialog");
  ASSERT_NE(dialog, nullptr);
  auto* next = dialog->findChild<QLabel*>("NextPass");
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isVisibleTo(dialog));
  EXPECT_TRUE(next->text().startsWith("Next pass: ")) << next->text().toStdString();
  QTableWidget* table = dialog->Table();
  int column = -1;
  for (int c = 0; c < table->columnCount(); ++c) {
    if (table->horizontalHeaderItem(c)->text() == "Max elevation (deg)") column = c;
  }
  ASSERT_GE(column, 0);
  ASSERT_EQ(table->rowCount(), 2);
  const Orbit orbit(ReadTleText(test::ReadFile(tle), "iss.tle").sets);
  const Geodetic station{52.5, 13.4, 0};
  const std::pair<double, double> spans[] = {{1741953949, 1741954249}, {1742014181, 1742014781}};
  for (int row = 0; row < 2; ++row) {
    const auto top = GreatestElevation(orbit, station, spans[row].first, spans[row].second);
    ASSERT_TRUE(top);
    EXPECT_EQ(table->item(row, column)->text(), QString::number(top->elevation, 'f', 1));
  }
  // python3-ephem's culmination of the second: 29.5 degrees.
  EXPECT_EQ(table->item(1, column)->text(), "29.5");
  // Its many columns scroll within a dialog that opens whole on the screen.
  QApplication::processEvents();
  EXPECT_LE(dialog->frameGeometry().width(), dialog->screen()->availableGeometry().width());
}

// The ISS set of the tests' data with another epoch day, its checksum made right.
std::string IssAt(const std::string& day) {
  std::string line1 = "1 25544U 98067A   " + day + "  .00016717  00000-0  30448-3 0  999";
  line1 += static_cast<char>('0' + TleChecksum(line1 + "0"));
  return "ISS (ZARYA)\n" + line1 +
         "\n2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 11112\n";
}

TEST_F(WindowOrbitTest, AnOldOrbitIsBroughtUpToDateAtStartAndUpdateTleAsksAgain) {
  nlohmann::json config;
  config["sets"]["25544"] = IssAt("25080.50000000");
  const test::TestCelestrak celestrak(config);
  const std::filesystem::path tle = data_ / "iss.tle";
  const std::string old = test::ReadFile(test::DataPath("tests/data/orbit/iss.tle"));
  test::WriteFile(tle, old);
  test::WriteFile(programFolder_ / "conf.ini", "TLE_FILE=" + tle.string() +
                                                   "\nNORAD_ID=25544\nTLE_URL=" + celestrak.Url() +
                                                   "/NORAD/elements/gp.php?CATNR={N}&FORMAT=TLE\n");
  const auto logged = [this](const QString& text) {
    const auto& messages = Window().Messages().Messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const auto& m) { return m.text == text; });
  };
  const QString added = Q(tle) + ": the set of 2025-03-21 12:00:00 UTC added";
  EXPECT_TRUE(QTest::qWaitFor([&] { return logged(added); }, 20000)) << "at start, quietly";
  EXPECT_EQ(test::ReadFile(tle), old + IssAt("25080.50000000"));
  EXPECT_EQ(Window().Chart() != nullptr, true);
  Action("MnuUpdateTle")->trigger();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Status() == Q(tle) + ": the set of 2025-03-21 12:00:00 UTC is there already"; },
      20000))
      << Status().toStdString();
  EXPECT_EQ(celestrak.Requests().size(), 2u);
}

TEST_F(WindowOrbitTest, AnElementSetFileThatCannotBeUsedIsSaid) {
  test::WriteFile(data_ / "two.tle",
                  test::ReadFile(test::DataPath("tests/data/orbit/iss.tle")) +
                      test::ReadFile(test::DataPath("tests/data/orbit/molniya.tle")));
  test::WriteFile(programFolder_ / "conf.ini", "TLE_FILE=" + (data_ / "two.tle").string() + "\n");
  Window();
  EXPECT_TRUE(Status().contains("holds the sets of several satellites (8195, 25544)"))
      << Status().toStdString();
  EXPECT_EQ(Window().findChild<QGroupBox*>("FrameOrbit"), nullptr);
}

}  // namespace
}  // namespace vormak
