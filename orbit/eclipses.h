#pragma once

#include <vector>

#include "orbit/orbit.h"

namespace vormak {

// A span of time, seconds since 1970.
struct TimeSpan {
  double from = 0;
  double to = 0;
  friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// The spans from `from` to `to` the satellite spends in Earth's umbra, to
// `resolution` seconds (a pixel of a chart; at most a second is asked for
// no finer): looked at every 30 s or every `resolution`, whichever is
// longer, each edge then found by halving. A moment the model fails at is
// none.
std::vector<TimeSpan> EclipseSpans(const Orbit& orbit, double from, double to, double resolution);

}  // namespace vormak
