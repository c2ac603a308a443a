#pragma once

#include <cstdint>
#include <vector>

namespace vormak {

// A record on the map: where the satellite was, when, whether sunlit.
struct TrackPoint {
  int record = 0;
  double lon = 0;
  double lat = 0;
  double time = 0;  // seconds since 1970
  bool sunlit = true;
};

// A run of the track drawn as one line: consecutive points of one pass
// that do not cross the 180° meridian, all sunlit or all in the shadow
// (drawn dashed).
struct TrackSegment {
  std::vector<TrackPoint> points;
  bool eclipse = false;
};

// The track cut where it crosses the 180° meridian (never drawn across the
// map), where a pass ends (receptions more than `gapSeconds` apart) and
// where sunlight changes; points in time order.
std::vector<TrackSegment> TrackSegments(const std::vector<TrackPoint>& points,
                                        double gapSeconds = 600);

}  // namespace vormak
