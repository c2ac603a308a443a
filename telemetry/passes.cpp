/*
 * Cuts ascending reception times into runs of indexes and picks the latest runs that touch a time
 * window. Both functions rely on the ascending order, and the spans index the very list they were
 * made from.
 */
#include "telemetry/passes.h"

#include <algorithm>

namespace vormak {

std::vector<PassSpan> SplitIntoPasses(std::span<const double> sortedTimes) {
  std::vector<PassSpan> passes;
  for (std::size_t i = 0; i < sortedTimes.size(); ++i) {
    // The comparison is strict: 0, 600, 1201 gives the spans 0..1 and 2..2.
    if (i == 0 || sortedTimes[i] - sortedTimes[i - 1] > kPassGapSeconds) {
      passes.push_back({i, i});
    } else {
      passes.back().last = i;
    }
  }
  return passes;
}

std::vector<PassSpan> LastPassesIn(std::span<const PassSpan> passes,
                                   std::span<const double> sortedTimes, double lower, double upper,
                                   std::size_t count) {
  std::vector<PassSpan> in;
  for (auto it = passes.rbegin(); it != passes.rend() && in.size() < count; ++it) {
    const auto from =
        std::lower_bound(sortedTimes.begin() + static_cast<std::ptrdiff_t>(it->first),
                         sortedTimes.begin() + static_cast<std::ptrdiff_t>(it->last) + 1, lower);
    // A pass that straddles the window with no reception inside it does not count.
    if (from != sortedTimes.begin() + static_cast<std::ptrdiff_t>(it->last) + 1 && *from <= upper) {
      in.push_back(*it);
    }
  }
  std::reverse(in.begin(), in.end());
  return in;
}

}  // namespace vormak
