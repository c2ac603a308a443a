#include "ui/map/track.h"

#include <cmath>

namespace vormak {

std::vector<TrackSegment> TrackSegments(const std::vector<TrackPoint>& points, double gapSeconds) {
  std::vector<TrackSegment> segments;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPoint& p = points[i];
    const bool joins = !segments.empty() && i > 0 && [&] {
      const TrackPoint& q = points[i - 1];
      return p.time - q.time <= gapSeconds && std::fabs(p.lon - q.lon) <= 180.0;
    }();
    if (!joins) {
      segments.push_back({{p}, !p.sunlit});
      continue;
    }
    TrackSegment& last = segments.back();
    if (last.eclipse != !p.sunlit) {
      // Sunlight changed: the next run starts where this one ends, so the
      // line stays whole.
      segments.push_back({{points[i - 1], p}, !p.sunlit});
      continue;
    }
    last.points.push_back(p);
  }
  return segments;
}

}  // namespace vormak
