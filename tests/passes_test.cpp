// The pass rule: receptions more than ten minutes apart lie in different
// passes.

#include "decoding/passes.h"

#include <gtest/gtest.h>

namespace vormak {
namespace {

TEST(SplitIntoPasses, ANewPassBeginsAfterMoreThanTenMinutes) {
  struct Case {
    std::vector<double> times;
    std::vector<PassSpan> passes;
  };
  const Case cases[] = {
      {{}, {}},
      {{100}, {{0, 0}}},
      {{0, 600}, {{0, 1}}},          // 10:00 apart: one pass
      {{0, 601}, {{0, 0}, {1, 1}}},  // 10:01: two
      {{0, 600, 1200, 1800.5, 1801}, {{0, 2}, {3, 4}}},
      {{5, 5, 5}, {{0, 2}}},  // receptions of one second
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitIntoPasses(c.times), c.passes) << testing::PrintToString(c.times);
  }
}

TEST(LastPassesIn, TakesTheNewestPassesWithARecordInTheSpanOldestFirst) {
  // Four passes an hour apart, three receptions each a minute apart.
  std::vector<double> times;
  for (int pass = 0; pass < 4; ++pass) {
    for (int i = 0; i < 3; ++i) times.push_back(pass * 3600.0 + i * 60);
  }
  const std::vector<PassSpan> passes = SplitIntoPasses(times);
  ASSERT_EQ(passes.size(), 4u);
  const double all = 1e12;
  struct Case {
    double lower, upper;
    std::size_t count;
    std::vector<PassSpan> expected;
  };
  const Case cases[] = {
      {-all, all, 3, {passes[1], passes[2], passes[3]}},
      {-all, all, 8, passes},
      {-all, all, 1, {passes[3]}},
      // A view that holds only the end of the second pass and the third.
      {3600 + 120, 7200 + 60, 3, {passes[1], passes[2]}},
      // A view between passes holds none.
      {3600 + 121, 7199, 3, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastPassesIn(passes, times, c.lower, c.upper, c.count), c.expected)
        << c.lower << ".." << c.upper << " count " << c.count;
  }
}

}  // namespace
}  // namespace vormak
