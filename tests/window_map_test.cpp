// The map: places where they belong, the track not drawn across the map,
// colours after the channel's values, the station and the selected record,
// and the map written without a window.

#include <gtest/gtest.h>

#include <QImage>

#include "tests/child_process.h"
#include "tests/window_fixture.h"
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
}

}  // namespace
}  // namespace vormak
