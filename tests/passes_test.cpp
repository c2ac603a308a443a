// The pass rule: receptions more than ten minutes apart lie in different
// passes.

#include "telemetry/passes.h"

#include <gtest/gtest.h>

#include "export/after_pass.h"
#include "input/kiss_reader.h"
#include "telemetry/pass_list.h"
#include "tests/test_support.h"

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

// A table read from files out of time order, a record without a reception
// time first: passes A (three beacons, 9:59 and 10:00 apart), B (read
// before A), then C and D, 10:01 apart.
BeaconDecoder FourPasses(const test::TempDir& dir) {
  constexpr std::uint64_t t0 = 1'741'947'360'000;  // 2025-03-14 10:16:00 UTC
  const auto at = [](std::uint64_t seconds) { return t0 + seconds * 1000; };
  const test::Bytes untimed = test::KissLog({test::MissionBeacon().bytes()});
  const test::Bytes b =
      test::PlantedBeaconLog({{at(7200), 7600, 300}, {at(7260), 7700, 300}, {at(7320), 7800, 300}});
  const test::Bytes a =
      test::PlantedBeaconLog({{at(0), 7000, 300}, {at(599), 7100, 300}, {at(1199), 7200, 300}});
  const test::Bytes cd = test::PlantedBeaconLog({{at(14400), 8000, 300}, {at(15001), 8100, 300}});
  test::WriteFile(dir / "four.kss", test::Concat({untimed, b, a, cd}));
  BeaconDecoder decoder;
  EXPECT_FALSE(ReadKissFile((dir / "four.kss").string(), decoder));
  return decoder;
}

TEST(PassesOfTable, GivesEachPassItsRecordsStationsRangesAndAlarms) {
  const test::TempDir dir;
  const BeaconDecoder decoder = FourPasses(dir);
  ASSERT_EQ(decoder.RecordCount(), 9);
  RecordStations stations;
  stations.Add(5, "B-Station");
  stations.Add(6, "A-Station");
  stations.Add(7, "B-Station");
  stations.Add(7, "a-lower");
  const std::vector<AlarmEvent> alarms = {{6, 8, 7.1, LimitLevel::Warning, LimitSide::High, true},
                                          {3, 8, 7.7, LimitLevel::Warning, LimitSide::High, true},
                                          {6, 8, 7.1, LimitLevel::Warning, LimitSide::High, false}};
  const auto order = TimeOrderOf(decoder, {});
  const std::vector<int> channels = {8};
  const PassList list =
      PassesOfTable(decoder, *order, ChannelTable(), channels, &stations, &alarms);
  EXPECT_EQ(list.untimed, 1);
  EXPECT_EQ(UntimedRecordsText(list.untimed),
            "1 record has no reception time and belongs to no pass");
  ASSERT_EQ(list.passes.size(), 4u);
  struct Expected {
    std::int64_t start, end;
    int beacons, first, last, alarms;
    std::vector<std::string> stations;
    double least, mean, greatest;
  };
  const std::int64_t s0 = 1'741'947'360;
  const Expected expected[] = {
      {s0, s0 + 1199, 3, 5, 7, 1, {"A-Station", "B-Station", "a-lower"}, 7.0, 7.1, 7.2},
      {s0 + 7200, s0 + 7320, 3, 2, 4, 1, {}, 7.6, 7.7, 7.8},
      {s0 + 14400, s0 + 14400, 1, 8, 8, 0, {}, 8.0, 8.0, 8.0},
      {s0 + 15001, s0 + 15001, 1, 9, 9, 0, {}, 8.1, 8.1, 8.1},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const PassFigures& p = list.passes[i];
    const Expected& e = expected[i];
    EXPECT_EQ(p.number, static_cast<int>(i) + 1);
    EXPECT_EQ(p.start, e.start) << i;
    EXPECT_EQ(p.end, e.end) << i;
    EXPECT_EQ(p.beacons, e.beacons) << i;
    EXPECT_EQ(p.firstRecord, e.first) << i;
    EXPECT_EQ(p.lastRecord, e.last) << i;
    EXPECT_EQ(p.alarms, e.alarms) << i;
    EXPECT_EQ(p.stations, e.stations) << i;
    ASSERT_EQ(p.ranges.size(), 1u);
    EXPECT_EQ(p.ranges[0].count, e.beacons);
    EXPECT_NEAR(p.ranges[0].least, e.least, 1e-9) << i;
    EXPECT_NEAR(p.ranges[0].mean, e.mean, 1e-9) << i;
    EXPECT_NEAR(p.ranges[0].greatest, e.greatest, 1e-9) << i;
  }
}

TEST(LivePasses, EndAPassOnALateBeaconOrTenQuietMinutesAndAtTheEnd) {
  LivePasses live;
  using Records = std::vector<int>;
  EXPECT_FALSE(live.Add(1, std::nullopt, 0));
  EXPECT_EQ(live.Untimed(), 1);
  EXPECT_FALSE(live.Add(2, 1000, 1000));
  EXPECT_FALSE(live.Add(3, 1600, 1600)) << "10:00 after: the same pass";
  const auto late = live.Add(4, 2201, 2201);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->records, (Records{2, 3}));
  EXPECT_EQ(late->times, (std::vector<double>{1000, 1600}));
  EXPECT_FALSE(live.Tick(2201 + 600)) << "ten minutes on the clock: not yet more";
  const auto quiet = live.Tick(2201 + 601);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->records, (Records{4}));
  EXPECT_FALSE(live.Tick(9999));
  EXPECT_FALSE(live.Add(5, 9000, 9000));
  EXPECT_FALSE(live.Add(6, 8990, 9001)) << "a beacon received a little earlier joins the pass";
  const auto end = live.Finish();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->records, (Records{6, 5})) << "in time order";
  EXPECT_FALSE(live.Finish());
}

TEST(AfterPass, SplitsTheCommandAsAShellWouldAndPutsInOnlyTheTimes) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"report.sh {start} {end}", {"report.sh", "{start}", "{end}"}},
      {"  a   b\t c ", {"a", "b", "c"}},
      {"say 'two words' \"and \\\"more\\\"\" x\\ y", {"say", "two words", "and \"more\"", "x y"}},
      {"'$HOME' \"$HOME\" `id` ;", {"$HOME", "$HOME", "`id`", ";"}},
      {"a'b'\"c\"d", {"abcd"}},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(SplitCommandWords(c.text, why), c.words) << c.text;
  }
  for (const std::string bad : {"a 'b", "a \"b", "", "   "}) {
    std::string why;
    EXPECT_FALSE(SplitCommandWords(bad, why)) << bad;
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(AfterPassArguments({"r", "--from={start}", "{end}{end}", "{other}"}, 1'741'947'381,
                               1'741'948'000),
            (std::vector<std::string>{"r", "--from=20250314-101621",
                                      "20250314-102640"
                                      "20250314-102640",
                                      "{other}"}));
}

}  // namespace
}  // namespace vormak
