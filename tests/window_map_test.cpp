// The map: places where they belong, the track not drawn across the map,
// colours after the channel's values, the station and the selected record,
// and the map written without a window.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "tests/child_process.h"
#include "tests/window_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/map/map_view.h"

namespace vormak {
namespace {

const Coastlines& Land() {
  static const Coastlines land = ReadCoastlines();
  return land;
}

MapData Track() {
  MapData map;
  map.caption = "Battery Volt";
  map.unit = "V";
  map.channel = 8;
  // Eastward across 180°, into the shadow, then a record at 0°, 0°.
  map.track = {{1, 170, 10, 0, true},
               {2, 178, 12, 60, true},
               {3, -176, 14, 120, false},
               {4, -170, 16, 180, false},
               {5, 0, 0, 5000, true}};
  map.values = {7.0, 7.5, 8.0, 8.5, 9.0};
  map.valueRange = {{7.0, 9.0}};
  map.station = Geodetic{52.5, 13.4, 0};
  map.stationName = "DL1ABC";
  map.selected = 5;
  return map;
}

TEST(MapView, PutsPlacesWhereTheyBelongAndNeverDrawsTheTrackAcross) {
  MapView view(Land());
  view.resize(1000, 560);
  view.Draw(Track());
  const QRect rect = view.axisRect()->rect();
  const QPointF centre = view.PixelOf(0, 0);
  EXPECT_NEAR(centre.x(), rect.center().x(), 1.5);
  EXPECT_NEAR(centre.y(), rect.center().y(), 1.5);
  EXPECT_NEAR(view.PixelOf(-180, 0).x(), rect.left(), 1.5);
  EXPECT_NEAR(view.PixelOf(180, 0).x(), rect.right(), 1.5);
  ASSERT_EQ(view.LinesDrawn().size(), 2u) << "cut at 180 degrees";
  EXPECT_EQ(view.LinesDrawn()[0].records, (std::vector<int>{1, 2}));
  EXPECT_FALSE(view.LinesDrawn()[0].dashed);
  EXPECT_EQ(view.LinesDrawn()[1].records, (std::vector<int>{3, 4}));
  EXPECT_TRUE(view.LinesDrawn()[1].dashed) << "in Earth's shadow";
  EXPECT_EQ(view.RecordsDrawn().size(), 5u);
  // The colour bar spans the values, its title the channel.
  EXPECT_EQ(view.ColourBar()->dataRange(), QCPRange(7.0, 9.0));
  EXPECT_EQ(view.ColourBar()->axis()->label(), "Battery Volt (V)");
  EXPECT_EQ(view.ColourOf(7.0), Viridis().color(0, QCPRange(0, 1)));
  EXPECT_EQ(view.ColourOf(9.0), Viridis().color(1, QCPRange(0, 1)));
  EXPECT_NE(view.ColourOf(7.0), view.ColourOf(9.0));
  // The station marked with its name, the selected record (5, at 0°, 0°) ringed.
  ASSERT_EQ(view.StationMark()->data()->size(), 1);
  EXPECT_EQ(view.StationMark()->data()->begin()->key, 13.4);
  EXPECT_EQ(view.StationMark()->data()->begin()->value, 52.5);
  EXPECT_TRUE(view.StationName()->visible());
  EXPECT_EQ(view.StationName()->text(), "DL1ABC");
  ASSERT_EQ(view.Ring()->data()->size(), 1);
  EXPECT_EQ(view.Ring()->data()->begin()->key, 0);
  EXPECT_EQ(view.Ring()->data()->begin()->value, 0);
}

TEST(MapView, WritesLandOverAfricaAndSeaOverThePacific) {
  MapView view(Land());
  view.resize(1000, 560);
  view.Draw(Track());
  const test::TempDir dir;
  const QString path = QString::fromStdString((dir / "map.png").string());
  ASSERT_FALSE(view.SaveAs(path, {}));
  const QImage picture(path);
  ASSERT_FALSE(picture.isNull());
  const QColor africa = picture.pixelColor(view.PixelOf(20, 3).toPoint());
  const QColor pacific = picture.pixelColor(view.PixelOf(-140, -10).toPoint());
  EXPECT_EQ(africa, QColor(222, 214, 190)) << "land";
  EXPECT_EQ(pacific, QColor(235, 242, 250)) << "sea";
}

TEST(MapView, ZoomsByKeysAndShowsTheWholeEarthOnADoubleClick) {
  MapView view(Land());
  view.resize(1000, 560);
  view.Draw(Track());
  QTest::keyClick(&view, Qt::Key_Plus);
  EXPECT_NEAR(view.xAxis->range().size(), 180, 1e-9);
  EXPECT_NEAR(view.yAxis->range().size(), 90, 1e-9);
  QTest::keyClick(&view, Qt::Key_Plus);
  EXPECT_NEAR(view.xAxis->range().size(), 90, 1e-9);
  const std::size_t zoomedIn = view.RecordsDrawn().size();
  QTest::keyClick(&view, Qt::Key_Minus);
  EXPECT_NEAR(view.xAxis->range().size(), 180, 1e-9);
  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(500, 280));
  EXPECT_EQ(view.xAxis->range(), QCPRange(-180, 180));
  EXPECT_EQ(view.yAxis->range(), QCPRange(-90, 90));
  EXPECT_GE(view.RecordsDrawn().size(), zoomedIn) << "the points follow the view";
}

TEST(MapView, DrawnBeforeItHasItsSizeThePointsFollowTheSizeItGets) {
  // As the window opens it: drawn while its layout has it tiny, sized after.
  MapView view(Land());
  view.resize(1, 1);
  view.Draw(Track());
  view.resize(1000, 560);
  const test::TempDir dir;
  const QString path = QString::fromStdString((dir / "map.png").string());
  ASSERT_FALSE(view.SaveAs(path, {}));
  const QImage picture(path);
  EXPECT_EQ(picture.pixelColor(view.PixelOf(-140, -10).toPoint()), QColor(235, 242, 250))
      << "sea, not the points' picture stretched over it";
  EXPECT_EQ(picture.pixelColor(view.PixelOf(20, 3).toPoint()), QColor(222, 214, 190));
}

TEST(MapView, IsWrittenWithoutAWindowTitledByTheChannel) {
  const test::TempDir dir;
  const std::string svg = (dir / "map.svg").string();
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  const std::string log = test::DataPath("samples/pass-kiss.kss").string();
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), VORMAK_DECODER);
    test::ChildProcess decoder(
        args, {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C", "HOME=" + dir.path().string()});
    const int status = decoder.Wait();
    return std::pair{status, decoder.Err()};
  };
  EXPECT_EQ(run({"--save-map", svg, "--tle", tle, "--channel", "8", log}).first, 0);
  const std::string text = test::ReadFile(svg);
  EXPECT_NE(text.find(">VORMAK-1 \u2014 Battery Volt (V) by position<"), std::string::npos);
  EXPECT_NE(text.find(">2025-03-14 10:16:00 to 2025-03-14 10:21:35 UTC, 6 records<"),
            std::string::npos);
  const auto [noOrbit, said] = run({"--save-map", svg, "--channel", "8", log});
  EXPECT_EQ(noOrbit, 2);
  EXPECT_NE(said.find("--save-map needs the orbit"), std::string::npos) << said;
  EXPECT_EQ(run({"--save-map", (dir / "map.gif").string(), "--tle", tle, log}).first, 2);
  EXPECT_EQ(run({"--save-map", svg, "--tle", tle, "--set", "Power", log}).first, 2);
  EXPECT_EQ(run({"--save-map", svg, "--tle", tle, (dir / "missing.kss").string()}).first, 1);
  // A range of the files, and of an archive.
  EXPECT_EQ(run({"--save-map", svg, "--tle", tle, "--from", "2025-03-14 10:17", "--to",
                 "2025-03-14 10:19", log})
                .first,
            0);
  EXPECT_NE(test::ReadFile(svg).find(" UTC, 3 records<"), std::string::npos);
  const std::string archive = (dir / "mission.sqlite").string();
  test::ChildProcess add({VORMAK_CLI, "--archive", archive, "--beacon-id", "", log}, {});
  ASSERT_EQ(add.Wait(), 0) << add.Err();
  EXPECT_EQ(run({"--save-map", svg, "--tle", tle, "--archive", archive, "--from",
                 "2025-03-14 10:17", "--to", "2025-03-14 10:19"})
                .first,
            0);
  EXPECT_NE(test::ReadFile(svg).find(" UTC, 3 records<"), std::string::npos);
}

class WindowMapTest : public WindowTest {};

TEST_F(WindowMapTest, FollowsTheChartTheChannelAndTheSelectorAndAClickMovesIt) {
  Action("MnuMap")->trigger();
  EXPECT_TRUE(Status().startsWith("The map needs the orbit")) << Status().toStdString();
  EXPECT_EQ(Window().Map(), nullptr);
  window_.reset();
  test::WriteFile(programFolder_ / "conf.ini",
                  "TLE_FILE=" + test::DataPath("tests/data/orbit/iss.tle").string() +
                      "\nSTATION=DL1ABC\nSTATION_LAT=52.5\nSTATION_LON=13.4\n");
  // An hour and a half of beacons a minute apart from 12:00.
  test::Bytes log;
  for (int i = 0; i < 90; ++i) {
    const test::Bytes one =
        test::NumberedBeaconLog(i, 1, 1741953600000 + static_cast<std::uint64_t>(i) * 60000);
    log.insert(log.end(), one.begin(), one.end());
  }
  OpenKiss({WriteLog("orbit.kss", log)});
  Action("MnuMap")->trigger();
  MapView* map = Window().Map();
  ASSERT_NE(map, nullptr);
  map->resize(1000, 560);
  Window().RefreshMap();
  EXPECT_EQ(map->Shown().track.size(), 90u);
  EXPECT_EQ(map->Shown().stationName, "DL1ABC");
  EXPECT_FALSE(map->LinesDrawn().empty());
  EXPECT_EQ(map->Shown().selected, Window().View().Selector().Position());
  const QString label = map->ColourBar()->axis()->label();
  // Another channel recolours the map.
  Window().SelectChannel(8);
  EXPECT_EQ(map->ColourBar()->axis()->label(), "Battery Volt (V)");
  EXPECT_NE(label, map->ColourBar()->axis()->label());
  // A click on a record's point moves the selector there.
  const TrackPoint& twentieth = map->Shown().track[19];
  const QPointF at = map->PixelOf(twentieth.lon, twentieth.lat);
  ASSERT_EQ(map->RecordAt(at), 20);
  EXPECT_TRUE(map->Describe(20).startsWith("record 20, 2025-03-14 12:19:00 UTC, "))
      << map->Describe(20).toStdString();
  QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  EXPECT_EQ(Window().View().Selector().Position(), 20);
  EXPECT_EQ(map->Shown().selected, 20) << "ringed";
  // File > Save Map As…: the map as it is, titled by the channel and range.
  chooser_.saveAnswer = Q(data_ / "map.svg");
  Action("MnuSaveMap")->trigger();
  EXPECT_EQ(Status(), Q(data_ / "map.svg") + " has been written");
  const std::string svg = test::ReadFile(data_ / "map.svg");
  EXPECT_NE(svg.find(">VORMAK-1 \u2014 Battery Volt (V) by position<"), std::string::npos);
  // The chart's zoom moves the map with it.
  Action("MnuTimeAxis")->trigger();
  Window().Chart()->ShowSpan(1741953600 + 10 * 60, 1741953600 + 20 * 60);
  EXPECT_LT(map->Shown().track.size(), 20u);
  EXPECT_GT(map->Shown().track.size(), 5u);
}

}  // namespace
}  // namespace vormak
