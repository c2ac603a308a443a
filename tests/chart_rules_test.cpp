// Plain rules of the chart and its commands: the time axis, Go to, the
// names and titles of saved charts, the chart's command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "decoding/reception_time.h"
#include "tests/test_support.h"
#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/chart_titles.h"
#include "ui/chart/time_axis.h"
#include "ui/settings/recent_files.h"
#include "ui/settings/settings_file.h"
#include "ui/settings/window_arguments.h"
#include "ui/window/go_to.h"

namespace vormak {
namespace {

// The parse result is dereferenced unchecked, so utc must be a text that ParseUtcText accepts. The
// double is what the axis functions take.
double At(const char* utc) { return static_cast<double>(*ParseUtcText(utc)); }

// A table with one record per reception time, its uptime (channel 5) the
// record's number.
BeaconDecoder TableAt(const std::vector<std::string>& times) {
  BeaconDecoder decoder;
  int uptime = 0;
  for (const std::string& time : times) {
    // The decoder stamps a record with the time set here, so it must be set before the frame is
    // decoded.
    decoder.CurrentTimestamp = time;
    // Counted up before the frame is built, so the first record holds 1, as record numbers begin
    // at 1.
    ++uptime;
    // The uptime goes in as four bytes, highest first, with the upper two fixed at zero: record
    // 300 is 0, 0, 1, 44. Tables of up to 65535 records keep distinct values.
    test::DecodeFrame(decoder, test::FrameBuilder(138)
                                   .Set(56, {0, 0, static_cast<std::uint8_t>(uptime >> 8),
                                             static_cast<std::uint8_t>(uptime)})
                                   .bytes());
  }
  return decoder;
}

TEST(ChartChannels, ShareAnAxisPerUnitUpToThreeAxes) {
  // Battery Volt (V), Battery Curr (mA), PA Temp (C), Bus Voltage (V), TX Curr (mA).
  const std::vector<int> five = {8, 9, 29, 26, 27};
  // Axes are numbered in the order their units first appear: V takes 0, mA 1 and C 2. Bus Voltage
  // and TX Curr then go back to axes 0 and 1 instead of opening new ones.
  const AxisPlan plan = PlanAxes(five);
  EXPECT_EQ(plan.refusal, "");
  EXPECT_EQ(plan.axisOf, (std::vector<int>{0, 1, 2, 0, 1}));
  EXPECT_EQ(plan.units, (std::vector<std::string>{"V", "mA", "C"}));
  // An axis title joins the captions of the channels on that axis in list order and gives their
  // shared unit once.
  EXPECT_EQ(AxisTitleOf(five, plan, 0), "Battery Volt, Bus Voltage (V)");
  EXPECT_EQ(AxisTitleOf(five, plan, 2), "PA Temp (C)");
  // A fourth unit is refused, naming the three in use.
  EXPECT_EQ(PlanAxes(std::vector<int>{8, 9, 29, 5}).refusal,
            "the chart has axes for V, mA and C; take one off first");
  // Channels without a unit are one unit among themselves.
  const std::vector<int> plain = {1, 3, 8};
  // Channels 1 and 3 have no unit and share axis 0, which leaves axis 1 for the volts of channel
  // 8. Their title has no parentheses.
  EXPECT_EQ(PlanAxes(plain).axisOf, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(AxisTitleOf(plain, PlanAxes(plain), 0), "UHF Ant Status, VHF Ant Status");
  // The group without a unit uses up an axis like any other: with V and mA it fills all three, so
  // the C of channel 29 is refused.
  EXPECT_EQ(PlanAxes(std::vector<int>{1, 8, 9, 29}).refusal,
            "the chart has axes for no unit, V and mA; take one off first");
}

TEST(ChartChannels, AreAddedAndTakenOffTheSelectedStayingFirst) {
  // A case gives the list before, the channel toggled, and the list and refusal expected. Where
  // something is refused, the list after equals the list before.
  struct Case {
    std::vector<int> channels;
    int toggled;
    std::vector<int> after;
    const char* refusal;
  };
  // The two refusals have different grounds. Channel 5 would bring a fourth unit beside V, mA and
  // C, while channel 31 would be the ninth channel on a chart that holds eight.
  const Case cases[] = {
      {{8}, 9, {8, 9}, ""},
      {{8, 9}, 9, {8}, ""},
      {{8, 9, 26}, 8, {8, 9, 26}, ""},  // the selected one stays
      {{8, 9, 29}, 5, {8, 9, 29}, "the chart has axes for V, mA and C; take one off first"},
      {{16, 17, 18, 19, 20, 21, 29, 30},
       31,
       {16, 17, 18, 19, 20, 21, 29, 30},
       "the chart holds 8 channels; take one off first"},
  };
  for (const Case& c : cases) {
    // The change carries the complete list even on a refusal, so a caller can take over channels
    // as they are and show the refusal beside them.
    const ChannelsChange change = ToggleChannel(c.channels, c.toggled);
    EXPECT_EQ(change.channels, c.after) << c.toggled;
    EXPECT_EQ(change.refusal, c.refusal) << c.toggled;
  }
  // Another channel selected takes the first place; the others stay.
  EXPECT_EQ(WithSelected({8, 9, 26}, 26), (std::vector<int>{26, 9}));
  EXPECT_EQ(WithSelected({8, 9}, 5), (std::vector<int>{5, 9}));
  // Units are counted after the old first channel is gone: sec, mA and C are three and fit, though
  // V, mA and C were in use before.
  EXPECT_EQ(WithSelected({8, 9, 29}, 5), (std::vector<int>{5, 9, 29})) << "V gave way to sec";
  // Channel 26 still needs V after 8 has left, so sec, mA, C and V would be four. Selecting is not
  // refused as toggling is; the other channels are dropped instead.
  EXPECT_EQ(WithSelected({8, 9, 29, 26}, 5), (std::vector<int>{5})) << "a fourth unit: it alone";
  // The colour goes by the place in the list and not by the channel number, so whichever channel
  // is selected has this one.
  EXPECT_EQ(SeriesColour(0), 0x285AAAu) << "the selected channel keeps its colour";
}

TEST(ChartSets, ComeWithTheProgramAndAreKeptAsTheUserNamedThem) {
  const std::vector<ChartSet> builtIn = BuiltInChartSets();
  // An assertion and not an expectation, because the four elements are indexed right after it.
  ASSERT_EQ(builtIn.size(), 4u);
  EXPECT_EQ(builtIn[0], (ChartSet{"Power", {8, 9, 26}}));
  EXPECT_EQ(builtIn[1], (ChartSet{"Temperatures", {16, 17, 18, 19, 20, 21}}));
  EXPECT_EQ(builtIn[2], (ChartSet{"Radio", {27, 28, 29}}));
  EXPECT_EQ(builtIn[3], (ChartSet{"Solar Panels", {35, 36, 37, 38, 39, 40}}));
  // Reading and writing a set mirror each other: the text parsed here is the same text that
  // ChartSetText gives back on the next line.
  EXPECT_EQ(ParseChartSet("Bus: 8, 26, 27, 28"), (ChartSet{"Bus", {8, 26, 27, 28}}));
  EXPECT_EQ(ChartSetText({"Bus", {8, 26, 27, 28}}), "Bus: 8, 26, 27, 28");
  // In order: no name, an empty name, a channel past 42, no number, no channels, four units (V,
  // mA, C and sec) and nine channels. A set is thus held to the same limits as the chart itself.
  for (const char* bad : {"8, 26", ": 8", "Bus: 43", "Bus: x", "Bus:", "Bus: 8, 9, 29, 5",
                          "Many: 0, 2, 16, 17, 18, 19, 20, 21, 29"}) {
    EXPECT_FALSE(ParseChartSet(bad)) << bad;
  }
  // The user's set of a built-in name replaces it; others follow.
  const std::vector<ChartSet> user = {{"Power", {8, 26}}, {"Bus", {26, 27}}};
  // The user's Power takes over the built-in one's place at index 0, and the new name Bus is added
  // behind the four, at index 4.
  const std::vector<ChartSet> all = AllChartSets(user);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], (ChartSet{"Power", {8, 26}}));
  EXPECT_EQ(all[4], (ChartSet{"Bus", {26, 27}}));
  // The key is matched without regard to case, and spaces around the equals sign do not count. The
  // sets are ordered by the number in the key, so CHART_SET_2 comes second though its line is
  // first.
  const WindowSettings read =
      ParseSettings("CHART_SET_2=Bus: 26, 27\nchart_set_1 = Power: 8\n", {});
  EXPECT_EQ(read.chartSets, (std::vector<std::string>{"Power: 8", "Bus: 26, 27"}));
}

TEST(TimeOrder, PutsRecordsInTheOrderOfTheirTimesAndCountsThoseWithout) {
  // Records 2 and 5 have no readable time, and records 1 and 4 share one, so both the leaving out
  // and the ties are covered.
  const BeaconDecoder decoder = TableAt({"2025-03-15 08:41:00", "no time", "2025-03-14 10:19:21",
                                         "2025-03-15 08:41:00", "", "2025-03-14 10:20:28"});
  // The second argument is an order worked out earlier that may be used again; with nullptr there
  // is none and it is built afresh.
  const std::shared_ptr<const TimeOrder> order = TimeOrderOf(decoder, nullptr);
  EXPECT_EQ(std::vector<int>(order->records.begin(), order->records.end()),
            (std::vector<int>{3, 6, 1, 4}))
      << "the same second in table order";
  EXPECT_EQ(order->untimed, 2);
  EXPECT_TRUE(std::is_sorted(order->times.begin(), order->times.end()));
  // The result is an index into the sorted times and not a record number: 10:20:00 lies between
  // 10:19:21 at index 0 and 10:20:28 at index 1. Past the last time it is the count, here 4.
  EXPECT_EQ(order->FirstAtOrAfter(At("2025-03-14 10:20:00")), 1u);
  EXPECT_EQ(order->FirstAtOrAfter(At("2025-03-16 00:00:00")), 4u);
  // The pointers are compared, not what they point to: the same object comes back while the table
  // is unchanged. A different table gets a new object even when an order is handed in.
  EXPECT_EQ(TimeOrderOf(decoder, order), order) << "worked out once for a table";
  BeaconDecoder other = TableAt({"2025-03-14 10:19:21"});
  EXPECT_NE(TimeOrderOf(other, order), order);

  // As the uptime equals the record number, the values show directly that they were put in the
  // sequence of order->records, and that the two records without a time are missing from them.
  const ChartData data = BuildChartData(decoder, 5, true, ChartData::Axis::Time, order);
  EXPECT_EQ(std::vector<double>(data.timeValues.begin(), data.timeValues.end()),
            (std::vector<double>{3, 6, 1, 4}));
  // timeOf takes a record number counted from 1. A record without a time gives nullopt and no
  // made-up time.
  EXPECT_EQ(data.timeOf(3), At("2025-03-14 10:19:21"));
  EXPECT_EQ(data.timeOf(2), std::nullopt);
  EXPECT_TRUE(data.wholeNumbers);
  EXPECT_FALSE(BuildChartData(decoder, 8, true).wholeNumbers) << "Battery Volt has decimals";
  EXPECT_TRUE(BuildChartData(decoder, 23, true).wholeNumbers) << "PPT Tracker Mode is named";
}

TEST(ReduceTimeToColumns, KeepsSpikesAndLeavesColumnsWithoutRecordsOut) {
  // Ten seconds of records, a pause, then two more: 0..9, 100, 101.
  std::vector<double> times, values;
  // For these ten records the index equals the time, which makes the expected first and last easy
  // to read. The spike of 50 sits at index 7.
  for (int s = 0; s < 10; ++s) {
    times.push_back(s);
    values.push_back(s == 7 ? 50 : 1);
  }
  times.insert(times.end(), {100, 101});
  values.insert(values.end(), {-4, 2});
  // 110 over 11 columns makes each 10 wide. Times 0 to 9 fall in column 0; 100 and 101, at indices
  // 10 and 11, fall in column 10. A column carries its number, its first and last index, and its
  // least and greatest value, so the spike of 50 survives.
  const std::vector<TimeColumn> columns = ReduceTimeToColumns(times, values, 0, 110, 11);
  ASSERT_EQ(columns.size(), 2u) << "nine empty columns in the pause are left out";
  EXPECT_EQ(columns[0], (TimeColumn{0, 0, 9, 1, 50, true}));
  EXPECT_EQ(columns[1], (TimeColumn{10, 10, 11, -4, 2, true}));
  // A view that begins and ends inside the records.
  const std::vector<TimeColumn> part = ReduceTimeToColumns(times, values, 5, 8, 3);
  ASSERT_EQ(part.size(), 3u);
  EXPECT_EQ(part[0].first, 5u);
  EXPECT_EQ(part[2].last, 8u) << "the upper end belongs to the last column";
  EXPECT_EQ(part[2].max, 50);
  EXPECT_TRUE(ReduceTimeToColumns(times, values, 200, 300, 10).empty());
}

TEST(TimeTicks, SayWhatTheSpanNeedsAndNeverOverlap) {
  // The room a label needs in pixels, one width for each TimeLabelForm and indexed by it further
  // down.
  const std::array<int, 3> widths = {50, 70, 65};
  struct Case {
    const char* from;
    const char* to;
    int pixels;
    const char* firstLabel;
  };
  // The spans grow from seconds to years, and the labels go from time of day to month and day with
  // time to full date. Ticks stand on round times at or after the start. Over 19 seconds, ticks a
  // second apart would be about 31 pixels from each other, less than the 50 a label needs, so the
  // first is 10:19:22 and not the start itself.
  const Case cases[] = {
      {"2025-03-14 10:19:21", "2025-03-14 10:25:02", 600, "10:20:00"},
      {"2025-03-14 10:19:21", "2025-03-14 10:19:40", 600, "10:19:22"},
      {"2025-03-14 10:19:21", "2025-03-15 08:45:02", 600, "12:00:00"},
      {"2025-03-14 10:19:21", "2025-03-17 08:45:02", 600, "03-14 12:00"},
      {"2025-03-14 10:19:21", "2026-01-17 08:45:02", 600, "05-01 00:00"},
      {"2025-03-14 10:19:21", "2031-01-17 08:45:02", 600, "2026-01-01"},
  };
  for (const Case& c : cases) {
    const double from = At(c.from), to = At(c.to);
    const std::vector<TimeTick> ticks = TimeTicks(from, to, c.pixels, widths);
    // front() below needs a tick, and without a second one there would be no distance to check.
    ASSERT_GE(ticks.size(), 2u) << c.from << " to " << c.to;
    EXPECT_EQ(ticks.front().label, c.firstLabel) << c.from << " to " << c.to;
    // The form is worked out from the span alone, so all labels on one axis must have the same
    // form.
    const TimeLabelForm form = LabelFormFor(to - from);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_GE(ticks[i].time, from);
      EXPECT_LE(ticks[i].time, to);
      EXPECT_EQ(ticks[i].label, TimeLabel(static_cast<std::int64_t>(ticks[i].time), form));
      if (i == 0) continue;
      // The distance in time is scaled to pixels by the share of the span it covers, so it can be
      // held against the label's width.
      const double apart = (ticks[i].time - ticks[i - 1].time) / (to - from) * c.pixels;
      EXPECT_GE(apart, widths[static_cast<std::size_t>(form)]) << c.from << " " << ticks[i].label;
    }
  }
  // A span of no length has no ticks; there is no scale to place them on.
  EXPECT_TRUE(TimeTicks(5, 5, 600, widths).empty());
  // The title supplies what the labels leave out. Labels with only the time of day need the date,
  // or both dates when the span crosses midnight; labels with month and day need the year; labels
  // with full dates need nothing but UTC.
  EXPECT_EQ(TimeAxisTitle(At("2025-03-14 10:19:21"), At("2025-03-14 10:25:02")), "UTC, 2025-03-14");
  EXPECT_EQ(TimeAxisTitle(At("2025-03-14 10:19:21"), At("2025-03-15 08:45:02")),
            "UTC, 2025-03-14 to 2025-03-15");
  EXPECT_EQ(TimeAxisTitle(At("2025-03-14 10:19:21"), At("2025-04-15 08:45:02")), "UTC, 2025");
  EXPECT_EQ(TimeAxisTitle(At("2025-03-14 10:19:21"), At("2031-04-15 08:45:02")), "UTC");
  EXPECT_EQ(TimeRangeText(At("2025-03-14 10:19:21"), At("2025-03-15 08:45:02")),
            "2025-03-14 10:19:21 to 2025-03-15 08:45:02 UTC");
}

TEST(GoTo, TakesARecordNumberOrAUtcTime) {
  // The table is out of time order on purpose: record 2 is the earliest, 4 the next, 1 the last,
  // and 3 has no time and can be reached by its number alone.
  const BeaconDecoder decoder =
      TableAt({"2025-03-15 08:41:00", "2025-03-14 10:19:21", "none", "2025-03-14 10:20:28"});
  const std::shared_ptr<const TimeOrder> order = TimeOrderOf(decoder, nullptr);
  struct Case {
    const char* entry;
    int record;
    const char* problem;
  };
  // A time cut short counts from its beginning: 2025-03-14 means midnight, and the first record
  // from then on is 2. One second after record 4 the answer is record 1 on the next day. The
  // number of twenty nines is too large for 64 bits, yet is reported as a missing record with its
  // digits intact.
  const Case cases[] = {
      {"3", 3, ""},
      {" #4 ", 4, ""},
      {"2025-03-14", 2, ""},
      {"2025-03-14 10:20", 4, ""},
      {"2025-03-14 10:20:29", 1, ""},
      {"2025-03-15 08:41:00", 1, ""},
      {"0", 0, "there is no record 0: the table holds records 1 to 4"},
      {"5", 0, "there is no record 5: the table holds records 1 to 4"},
      {"99999999999999999999", 0,
       "there is no record 99999999999999999999: the table holds "
       "records 1 to 4"},
      {"2025-03-16", 0, "no record was received at or after 2025-03-16 00:00:00 UTC"},
      {"2025-13", 0,
       "\"2025-13\" is neither a record number nor a UTC time (YYYY-MM-DD "
       "HH:MM:SS or its beginning)"},
      {"", 0,
       "\"\" is neither a record number nor a UTC time (YYYY-MM-DD HH:MM:SS or its "
       "beginning)"},
  };
  for (const Case& c : cases) {
    // Record 0 means that nothing was found, which is unambiguous because records count from 1;
    // problem then says why.
    const GoToResult found = FindGoTo(c.entry, decoder.RecordCount(), *order);
    EXPECT_EQ(found.record, c.record) << c.entry;
    EXPECT_EQ(found.problem, c.problem) << c.entry;
  }
  const BeaconDecoder empty;
  // The empty table is reported before the entry is looked into, so a number and a time get the
  // same answer and no range such as 1 to 0 is shown.
  EXPECT_EQ(FindGoTo("1", 0, *TimeOrderOf(empty, nullptr)).problem, "the table is empty");
  EXPECT_EQ(FindGoTo("2025", 0, *TimeOrderOf(empty, nullptr)).problem, "the table is empty");
}

TEST(SavedChart, IsNamedAfterInputAndChannelAndSaysWhatItShows) {
  // The chart goes beside the input: its extension is dropped, and the caption follows in lower
  // case with hyphens for spaces.
  EXPECT_EQ(ChartPathFor("/data/pass1.kss", "/docs", "Battery Volt", "png"),
            "/data/pass1-battery-volt.png");
  // Only the last extension goes, so obs.2025 stays whole. The minus of Z- is written out, as it
  // would be lost among the hyphens.
  EXPECT_EQ(ChartPathFor("/data/obs.2025.csv", "/docs", "Solar Temp Z-", "svg"),
            "/data/obs.2025-solar-temp-z-minus.svg");
  // A dot in the folder's name is no extension, and the # of the caption is left out.
  EXPECT_EQ(ChartPathFor("/data.d/log", "/docs", "EPS Temp #1", "png"),
            "/data.d/log-eps-temp-1.png");
  // Without an input file the chart goes to the folder given second, named after the caption
  // alone.
  EXPECT_EQ(ChartPathFor("", "/docs", "Battery Volt", "png"), "/docs/battery-volt.png");
  EXPECT_EQ(ChartTitle("Battery Volt", "V"), "VORMAK-1 \u2014 Battery Volt (V)");
  EXPECT_EQ(ChartTitle("Reset Counter", ""), "VORMAK-1 \u2014 Reset Counter");
  // The seconds are cut off and not rounded: 16:40:59 stays 16:40.
  EXPECT_EQ(SavedLine(*ParseUtcText("2026-12-13 16:40:59")), "saved 2026-12-13 16:40 UTC");
}

TEST(RecentSets, TheSameFilesInAnyOrderAreOneSet) {
  std::vector<RecentSet> sets;
  // The third reading has the files of the first in another order and with another reader. It
  // replaces that entry and moves to the front, which leaves two sets.
  sets = WithRecent(sets, {"kiss", {"/p/a.kss", "/p/b.kss"}});
  sets = WithRecent(sets, {"name", {"/q/c.kss"}});
  sets = WithRecent(sets, {"name", {"/p/b.kss", "/p/a.kss"}});
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].reader, "name") << "the newest reading is kept";
  // Folders are listed once, in the order they first appear, then the file names on one line: /p
  // holds two of the files and is named once.
  EXPECT_EQ(RecentSetToolTip({"kiss", {"/p/a.kss", "/q/r/b.kss", "/p/c.kss"}}),
            "/p\n/q/r\na.kss, b.kss, c.kss");
  EXPECT_EQ(RecentSetToolTip({"kiss", {"/a.kss"}}), "/\na.kss");
}

TEST(ValueBlocks, ReduceToTheSameColumnsAsEveryValueRead) {
  // Few distinct values, so that least and greatest repeat within and
  // across blocks; times with repeats and gaps.
  std::mt19937 random(7);
  std::vector<double> values(20'000), times(values.size());
  double t = 0;
  // The generator has a fixed seed, so a failure comes back on the next run with the same values.
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<double>(random() % 9);
    // About one step in fifty is a gap of 700; the others are 0, 1 or 2, so many times repeat. t
    // never falls, which keeps times sorted as the reduction by time needs.
    t += random() % 50 == 0 ? 700.0 : static_cast<double>(random() % 3);
    times[i] = t;
  }
  const ValueBlocks blocks = BlocksOf(values);
  // From a single column for all rows to more columns than there are rows.
  for (const int columns : {1, 7, 300, 900, 25'000}) {
    // Rows count from 1 and both ends are included. The ranges are the whole table, a stretch of
    // 64 rows, nearly everything, and a short piece in the middle, so that blocks are used whole
    // as well as cut.
    for (const auto& [first, last] :
         std::vector<std::pair<int, int>>{{1, 20'000}, {65, 128}, {3, 19'999}, {1000, 1200}}) {
      // The blocks are a shortcut and must not change the result. The call without them reads the
      // values themselves and serves as the reference.
      EXPECT_EQ(ReduceToColumns(values, first, last, columns, &blocks),
                ReduceToColumns(values, first, last, columns))
          << columns << " columns, rows " << first << ".." << last;
    }
    // The views begin at the start of the records, before it, and in their middle; the last also
    // runs past their end.
    for (const auto& [lower, upper] :
         std::vector<std::pair<double, double>>{{0, t}, {-5, t / 3}, {t / 2, t * 2}}) {
      EXPECT_EQ(ReduceTimeToColumns(times, values, lower, upper, columns, &blocks),
                ReduceTimeToColumns(times, values, lower, upper, columns))
          << columns << " columns, " << lower << ".." << upper;
    }
  }
}

TEST(ReduceToCells, KeepsTheNewestPointOfEveryOccupiedCell) {
  // Two cells of a 2 x 2 grid over [0, 10] x [0, 10] filled again and again,
  // a third once, one point outside and one that is no number.
  const std::vector<double> x{1, 9, 1, 9, 1, 6, 20, NAN};
  const std::vector<double> y{1, 9, 1, 9, 1, 2, 5, 5};
  // Cells are 5 wide and 5 high. Point (1, 1) comes as records 1, 3 and 5 and is kept as 5; (9, 9)
  // comes as 2 and 4 and is kept as 4. The result is in record order, not cell order.
  const std::vector<CellPoint> kept = ReduceToCells(x, y, 0, 10, 0, 10, 2, 2);
  EXPECT_EQ(kept, (std::vector<CellPoint>{{9, 9, 4}, {1, 1, 5}, {6, 2, 6}}));
  EXPECT_TRUE(ReduceToCells(x, y, 0, 10, 0, 10, 0, 2).empty());

  // A million points on a line: one per column the line crosses, every
  // column kept, the newest of each.
  const std::size_t n = 1'000'000;
  std::vector<double> many(n);
  for (std::size_t i = 0; i < n; ++i) many[i] = static_cast<double>(i);
  // The same values serve as x and y, so the points run along the diagonal. With 800 columns and
  // 400 rows it passes through one cell in each column.
  const std::vector<CellPoint> line = ReduceToCells(many, many, 0, static_cast<double>(n - 1), 0,
                                                    static_cast<double>(n - 1), 800, 400);
  ASSERT_EQ(line.size(), 800u);
  // A column is 999999 / 800 wide, just under 1250, so the first holds the values 0 to 1249, and
  // the newest of these is record 1250. The last point lies on the upper end and still counts to
  // the last column.
  EXPECT_EQ(line.front().record, 1250);
  EXPECT_EQ(line.back().record, static_cast<int>(n));
}

TEST(ParseWindowArguments, TakesAChartToWriteWithoutAWindow) {
  // The extension is accepted in capitals, and what is neither an option nor an option's value is
  // taken as an input file, in the order given.
  const WindowArguments chart =
      ParseWindowArguments({"--save-chart", "/w/day.PNG", "--channel", "8", "--time-axis", "--line",
                            "--size", "800x300", "a.kss", "b.csv"});
  EXPECT_EQ(chart.error, "");
  ASSERT_TRUE(chart.chart);
  EXPECT_EQ(chart.chart->path, "/w/day.PNG");
  EXPECT_EQ(chart.chart->channel, 8);
  EXPECT_TRUE(chart.chart->timeAxis);
  EXPECT_TRUE(chart.chart->line);
  EXPECT_EQ(chart.chart->width, 800);
  EXPECT_EQ(chart.chart->height, 300);
  EXPECT_EQ(chart.files, (std::vector<std::string>{"a.kss", "b.csv"}));
  // Without --channel the chart shows channel 5, drawn over records and not over time.
  const WindowArguments plain = ParseWindowArguments({"--save-chart", "c.svg", "a.kss"});
  ASSERT_TRUE(plain.chart);
  EXPECT_EQ(plain.chart->channel, 5);
  EXPECT_FALSE(plain.chart->timeAxis);
  EXPECT_TRUE(ParseWindowArguments({"--help"}).help);
  EXPECT_TRUE(ParseWindowArguments({"--version"}).version);
  // In turn: an unknown picture type, no input file, channels that are neither a number nor a key
  // (a caption is not a key), sizes that are not two positive numbers, a live connection in place
  // of a file, and chart options without --save-chart.
  for (const std::vector<std::string>& bad : {
           std::vector<std::string>{"--save-chart", "c.gif", "a.kss"},
           {"--save-chart", "c.png"},
           {"--save-chart", "c.png", "--channel", "4.5", "a.kss"},
           {"--save-chart", "c.png", "--channel", "Battery Volt", "a.kss"},
           {"--save-chart", "c.png", "--channel", "-1", "a.kss"},
           {"--save-chart", "c.png", "--channel", "5x", "a.kss"},
           {"--save-chart", "c.png", "--size", "800", "a.kss"},
           {"--save-chart", "c.png", "--size", "0x300", "a.kss"},
           {"--save-chart", "c.png", "--size", "800x300x2", "a.kss"},
           {"--save-chart", "c.png", "--connect", "localhost:8001"},
           {"--channel", "8", "a.kss"},
           {"--line", "a.kss"},
           {"--against", "9", "a.kss"},
       }) {
    EXPECT_NE(ParseWindowArguments(bad).error, "") << testing::PrintToString(bad);
  }
  // Channels by key; numbers and keys only derived channels can have are
  // left for the derived channels' file.
  const WindowArguments keyed = ParseWindowArguments(
      {"--save-chart", "c.svg", "--channel", "battery_volt", "--channel", "26", "a.kss"});
  ASSERT_TRUE(keyed.chart) << keyed.error;
  EXPECT_EQ(keyed.chart->channels, (std::vector<int>{8, 26}));
  // Parsing lets both through because it cannot know which derived channels exist. The error comes
  // once the request is resolved against a table, here one without derived channels.
  for (const char* derived : {"43", "battery_power"}) {
    const WindowArguments later =
        ParseWindowArguments({"--save-chart", "c.svg", "--channel", derived, "a.kss"});
    ASSERT_TRUE(later.chart) << later.error;
    ChartRequest request = *later.chart;
    EXPECT_EQ(
        ResolveChartChannels(request, ChannelTable()),
        "--channel takes a channel from 0 to 42 or its key, not \"" + std::string(derived) + "\"");
  }
}

TEST(ParseWindowArguments, TakesOneChannelAgainstAnotherOrOverPasses) {
  const WindowArguments against =
      ParseWindowArguments({"--save-chart", "c.svg", "--channel", "8", "--against", "9", "a.kss"});
  ASSERT_TRUE(against.chart) << against.error;
  EXPECT_EQ(against.chart->channel, 8);
  EXPECT_EQ(against.chart->against, 9);
  EXPECT_FALSE(against.chart->passes);
  // The default channel 5 holds for a comparison of passes too.
  const WindowArguments passes =
      ParseWindowArguments({"--save-chart", "c.svg", "--compare-passes", "4", "a.kss"});
  ASSERT_TRUE(passes.chart) << passes.error;
  EXPECT_EQ(passes.chart->channel, 5);
  EXPECT_EQ(passes.chart->passes, 4);

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The set Power counts as three channels and is therefore refused like a repeated --channel. The
  // numbers of passes tried, 1 and 9, lie just outside the range 2 to 8.
  const Case cases[] = {
      {{"--save-chart", "c.svg", "--channel", "8", "--channel", "9", "--against", "10", "a.kss"},
       "--against draws one channel: give one --channel"},
      {{"--save-chart", "c.svg", "--set", "Power", "--compare-passes", "3", "a.kss"},
       "--compare-passes draws one channel: give one --channel"},
      {{"--save-chart", "c.svg", "--against", "9", "--compare-passes", "3", "a.kss"},
       "--against and --compare-passes exclude each other"},
      {{"--save-chart", "c.svg", "--channel", "8", "--against", "8", "a.kss"},
       "a channel against itself says nothing: --against another channel"},
      {{"--save-chart", "c.svg", "--against", "Bus", "a.kss"},
       "--against takes a channel from 0 to 42 or its key, not \"Bus\""},
      {{"--save-chart", "c.svg", "--compare-passes", "1", "a.kss"},
       "--compare-passes takes 2 to 8 passes, not \"1\""},
      {{"--save-chart", "c.svg", "--compare-passes", "9", "a.kss"},
       "--compare-passes takes 2 to 8 passes, not \"9\""},
      {{"--save-chart", "c.svg", "--compare-passes", "3", "--time-axis", "a.kss"},
       "--compare-passes has an axis of its own, not --time-axis"},
      {{"--compare-passes", "3", "a.kss"},
       "--channel, --set, --against, --compare-passes, --time-axis, --obc-axis, --line and "
       "--size go with --save-chart"},
      {{"--save-chart", "c.svg", "--time-axis", "--obc-axis", "a.kss"},
       "--time-axis and --obc-axis exclude each other"},
      {{"--save-chart", "c.svg", "--against", "9", "--obc-axis", "a.kss"},
       "--against has an axis of its own, not --obc-axis"},
  };
  for (const Case& c : cases) {
    const WindowArguments parsed = ParseWindowArguments(c.args);
    // A refused command line leaves chart unset beside the message, so there is no half-filled
    // request to draw.
    EXPECT_FALSE(parsed.chart) << testing::PrintToString(c.args);
    EXPECT_EQ(parsed.error, c.error) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace vormak
