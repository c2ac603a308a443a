/*
 * Samples the shadow state step by step and halves the interval wherever two neighbouring looks
 * differ, so a shadow that begins and ends between two looks leaves no span.
 */
#include "orbit/eclipses.h"

#include <algorithm>
#include <cmath>

namespace vormak {
namespace {

bool InShadow(const Orbit& orbit, double seconds) {
  const auto point = orbit.At(std::llround(seconds * 1000.0), std::nullopt);
  return point && !point->sunlit;
}

// Where the shadow begins or ends between `a` (as `shadowAtA`) and `b`.
double Edge(const Orbit& orbit, double a, double b, bool shadowAtA, double precision) {
  // `a` keeps the state it came with and `b` the other; a 30 s bracket at 1 s precision takes five
  // halvings, to 0.9375 s.
  while (b - a > precision) {
    const double middle = 0.5 * (a + b);
    if (InShadow(orbit, middle) == shadowAtA) {
      a = middle;
    } else {
      b = middle;
    }
  }
  return 0.5 * (a + b);
}

}  // namespace

std::vector<TimeSpan> EclipseSpans(const Orbit& orbit, double from, double to, double resolution) {
  std::vector<TimeSpan> spans;
  // Written so that a NaN bound also gives no spans.
  if (!(to > from)) return spans;
  const double precision = std::max(resolution, 1.0);
  const double step = std::max(30.0, precision);
  bool shadow = InShadow(orbit, from);
  double start = from;
  double t = from;
  while (t < to) {
    const double next = std::min(t + step, to);
    const bool now = InShadow(orbit, next);
    if (now != shadow) {
      const double edge = Edge(orbit, t, next, shadow, precision);
      if (shadow) spans.push_back({start, edge});
      start = edge;
      shadow = now;
    }
    t = next;
  }
  // A shadow still under way at the end is cut off at `to`.
  if (shadow) spans.push_back({start, to});
  return spans;
}

}  // namespace vormak
