// The map's data: the world's land from Debian's GSHHS shorelines, and the
// track cut where it must not be drawn across.

#include <gtest/gtest.h>

#include "ui/map/coastlines.h"
#include "ui/map/track.h"

namespace vormak {
namespace {

TEST(Coastlines, ReadTheWorldsLandFromTheShorelineData) {
  const Coastlines land = ReadCoastlines();
  ASSERT_TRUE(land.error.empty()) << land.error;
  EXPECT_GT(land.rings.size(), 100u);
  const std::pair<GeoPoint, bool> places[] = {
      {{20, 0}, true},       // Africa: the Congo basin
      {{-150, 0}, false},    // the Pacific
      {{13.4, 52.5}, true},  // Berlin
      {{-30, 40}, false},    // the Atlantic
      {{135, -25}, true},    // Australia
  };
  for (const auto& [place, onLand] : places) {
    EXPECT_EQ(OnLand(land, place), onLand) << place.lon << ", " << place.lat;
  }
  const Coastlines none = ReadCoastlines("/nonexistent/land.shp");
  EXPECT_TRUE(none.rings.empty());
  EXPECT_FALSE(none.error.empty());
}

TEST(Track, BreaksAtTheAntimeridianBetweenPassesAndWhereTheShadowBegins) {
  // A pass crossing 180° eastward, into the shadow, then another pass.
  const std::vector<TrackPoint> points = {
      {1, 170, 0, 0, true},     {2, 175, 1, 60, true},    {3, -178, 2, 120, true},
      {4, -173, 3, 180, false}, {5, -168, 4, 240, false}, {6, 10, 5, 5000, true},
  };
  const std::vector<TrackSegment> segments = TrackSegments(points);
  ASSERT_EQ(segments.size(), 4u);
  const auto records = [](const TrackSegment& s) {
    std::vector<int> out;
    for (const TrackPoint& p : s.points) out.push_back(p.record);
    return out;
  };
  EXPECT_EQ(records(segments[0]), (std::vector<int>{1, 2})) << "not drawn across the map";
  EXPECT_FALSE(segments[0].eclipse);
  EXPECT_EQ(records(segments[1]), (std::vector<int>{3}));
  EXPECT_EQ(records(segments[2]), (std::vector<int>{3, 4, 5})) << "the line stays whole";
  EXPECT_TRUE(segments[2].eclipse);
  EXPECT_EQ(records(segments[3]), (std::vector<int>{6})) << "another pass";
  EXPECT_TRUE(TrackSegments({}).empty());
}

}  // namespace
}  // namespace vormak
