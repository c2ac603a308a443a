#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vormak {

// Neighbouring receptions further apart than this lie in different passes
// (10:00 apart is one pass, 10:01 is two): the rule of the time axis, the
// archive and the pass list.
inline constexpr double kPassGapSeconds = 600;

// A pass: the first and last index of its records in a list of reception
// times in ascending order.
struct PassSpan {
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(const PassSpan&, const PassSpan&) = default;
};

// The passes of reception times in ascending order.
std::vector<PassSpan> SplitIntoPasses(std::span<const double> sortedTimes);

// The last `count` passes with a reception from `lower` to `upper`, oldest
// first.
std::vector<PassSpan> LastPassesIn(std::span<const PassSpan> passes,
                                   std::span<const double> sortedTimes, double lower, double upper,
                                   std::size_t count);

}  // namespace vormak
