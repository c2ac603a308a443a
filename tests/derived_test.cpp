// Derived channels: the file's lines, their evaluation against the decoded
// values, the lines that cannot be used, and the CSV and TLM sections.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "decoding/channel_table.h"
#include "decoding/reception_time.h"
#include "decoding/record_view.h"
#include "derived/derived_channels.h"
#include "export/csv_export.h"
#include "export/tlm_report.h"
#include "input/kiss_reader.h"
#include "input/live_session.h"
#include "publish/line_protocol.h"
#include "telemetry/alarm_sink.h"
#include "telemetry/channel_limits.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

// The order of these lines matters to the tests below: derived channels are numbered on from the
// 43 decoded ones, so Battery Power is 43, OBC Clock Offset 44 and Time Since Reset 45. The line
// that begins with # makes no channel. Clocks count in seconds, hence the division by 3600 to get
// hours.
const char* const kSample =
    "# CAPTION (UNIT) = EXPRESSION\n"
    "Battery Power (W) = battery_volt * battery_curr / 1000\n"
    "OBC Clock Offset (s) = obc_time - reception_time\n"
    "Time Since Reset (h) = (obc_time - last_reset_time) / 3600\n";

// A clock's seven bytes at `pos`: year, month, day, hour, minute, second.
void SetClock(test::FrameBuilder& beacon, int pos, std::int64_t seconds) {
  // The year takes two bytes, high byte first: 2025 is 7 and 233, since 7 * 256 + 233 = 2025. The
  // other fields take one byte each.
  const UtcFields t = SplitUnixSeconds(seconds);
  beacon.Set(pos, {static_cast<std::uint8_t>(t.year >> 8), static_cast<std::uint8_t>(t.year),
                   static_cast<std::uint8_t>(t.month), static_cast<std::uint8_t>(t.day),
                   static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                   static_cast<std::uint8_t>(t.second)});
}

// Beacon i: 7.5 V + i mV, 300 mA + 3i, its on-board clock 40 + i seconds
// after its reception, reset 2 h 30 min before; beacon 2's clock unset.
BeaconDecoder PlantedTable(int count, std::uint64_t startMillis = 1'741'947'360'250) {
  BeaconDecoder decoder;
  // Sets the limit to the count asked for, so that no beacon of a large table is dropped and
  // beacon i is record i + 1.
  decoder.SetMaxRecords(count);
  for (int i = 0; i < count; ++i) {
    const std::uint64_t millis = startMillis + static_cast<std::uint64_t>(i) * 60'000;
    decoder.SetCurrentTimeMillis(millis);
    // The division drops the 250 ms of the default start. The on-board clock is set from these
    // whole seconds while the reception time keeps its milliseconds, which is where the -0.25 in
    // the expected clock offset comes from.
    const auto seconds = static_cast<std::int64_t>(millis / 1000);
    test::FrameBuilder beacon = test::MissionBeacon();
    // Millivolts and milliamps, two bytes each. The casts keep the low 16 bits, so the voltage
    // bytes start again from 0 at i = 58,036; the test with that many beacons compares results
    // with each other, not with these formulas.
    const int mv = 7500 + i, ma = 300 + 3 * i;
    beacon.Set(69, {static_cast<std::uint8_t>(mv >> 8), static_cast<std::uint8_t>(mv),
                    static_cast<std::uint8_t>(ma >> 8), static_cast<std::uint8_t>(ma)});
    // Beacon 2 is record 3. Its clock channels have no value while its power is still computed, so
    // tables of three or more beacons cover both cases in one record.
    if (i != 2) SetClock(beacon, 38, seconds + 40 + i);
    SetClock(beacon, 49, seconds - 9000);
    test::DecodeFrame(decoder, beacon.bytes());
  }
  return decoder;
}

// Compile is handed the parser's problem list, and the list is copied out only after that call, so
// that it holds what both steps report.
std::unique_ptr<DerivedChannels> Compiled(const std::string& text,
                                          std::vector<std::string>* problemsOut = nullptr) {
  DerivedLines lines = ParseDerivedLines(text, "derived.ini");
  auto derived = DerivedChannels::Compile(lines.lines, lines.problems);
  if (problemsOut != nullptr) *problemsOut = lines.problems;
  return derived;
}

TEST(DerivedChannels, ComputeTheSampleLinesFromTheDecodedValues) {
  const BeaconDecoder decoder = PlantedTable(5);
  const auto derived = Compiled(kSample);
  ASSERT_EQ(derived->Count(), 3);
  EXPECT_EQ(derived->Caption(0), "Battery Power");
  EXPECT_EQ(derived->Unit(0), "W");
  EXPECT_EQ(derived->Key(0), "battery_power");
  EXPECT_EQ(derived->Key(1), "obc_clock_offset");
  std::vector<double> out(15);
  derived->Evaluate(decoder, 1, 5, out);
  for (int k = 0; k < 5; ++k) {
    const int r = k + 1;
    // Results lie channel by channel, not record by record: channel 1 of record 3 is at 1 * 5 + 2
    // = 7.
    const auto at = [&](int i) { return out[static_cast<std::size_t>(i * 5 + k)]; };
    EXPECT_DOUBLE_EQ(at(0), decoder.Value(r, 8) * decoder.Value(r, 9) / 1000) << r;
    if (k == 2) {
      EXPECT_TRUE(std::isnan(at(1))) << "a clock that is no date: no value";
      EXPECT_TRUE(std::isnan(at(2)));
      continue;
    }
    // The reception time to the millisecond: 40 + k s later, less its 250 ms.
    EXPECT_DOUBLE_EQ(at(1), 40 + k - 0.25) << r;
    // The clock runs 40 + k s ahead of the reception second and the reset lies 9000 s before it,
    // so record 1 gives 9040 / 3600, about 2.51 h. The reception time is no part of this
    // expression, so its 250 ms do not appear.
    EXPECT_DOUBLE_EQ(at(2), (9000.0 + 40 + k) / 3600) << r;
  }
}

TEST(DerivedChannels, NameChannelsByKeyOrNumberAndEarlierLinesByKey) {
  const BeaconDecoder decoder = PlantedTable(1);
  // Channel 8 is 7.5 V in the one record, so Twice is 15. Rounded takes that through the key of
  // the line above and gives 15 + 1 - 0 = 16, and Choice finds 15 > 10 and gives 1. Text after #
  // is left out of the expression.
  const auto derived = Compiled(
      "Twice (V) = 2 * ch8 + 0 * battery_volt   # by number\n"
      "Rounded = floor(twice) + min(1, 2) - max(0, -1)\n"
      "Angle = atan2(1, 1) * 4\n"
      "Choice = twice > 10 ? 1 : -1\n"
      "Nothing = battery_curr / (battery_curr - battery_curr)\n"
      "Root = sqrt(-1)\n");
  ASSERT_EQ(derived->Count(), 6);
  std::vector<double> out(6);
  derived->Evaluate(decoder, 1, 1, out);
  EXPECT_DOUBLE_EQ(out[0], 15);
  EXPECT_DOUBLE_EQ(out[1], 16);
  EXPECT_DOUBLE_EQ(out[2], M_PI);
  EXPECT_DOUBLE_EQ(out[3], 1);
  // Floating-point division would make 0.3 / 0 infinite; the channel gives NaN instead, the same
  // mark for "no value" that a missing clock leaves.
  EXPECT_TRUE(std::isnan(out[4])) << "a division by zero is no value";
  EXPECT_TRUE(std::isnan(out[5]));
}

TEST(DerivedChannels, NameTheLinesThatCannotBeUsedAndUseTheRest) {
  std::vector<std::string> problems;
  const auto derived = Compiled(
      "Good (W) = battery_volt\n"
      "No Equals Sign\n"
      " = 3\n"
      "Unknown = foo + 1\n"
      "Open = (1 +\n"
      "Battery Volt = 1\n"
      "Good = 2\n"
      "good = 3\n"
      "Ch5 = 1\n"
      "Later = good * 2 # the first Good\n",
      &problems);
  // Every line keeps its number: the unusable ones are channels without
  // values or key, so Later stays 52 whatever is wrong above it.
  ASSERT_EQ(derived->Count(), 10);
  const std::vector<std::string> captions = {"Good",
                                             "derived.ini line 2",
                                             "derived.ini line 3",
                                             "Unknown",
                                             "Open",
                                             "Battery Volt",
                                             "Good",
                                             "good",
                                             "Ch5",
                                             "Later"};
  const BeaconDecoder decoder = PlantedTable(2);
  std::vector<double> values(10 * 2);
  derived->Evaluate(decoder, 1, 2, values);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(derived->Caption(i), captions[static_cast<std::size_t>(i)]);
    const bool usable = i == 0 || i == 9;
    EXPECT_EQ(derived->Key(i).empty(), !usable);
    EXPECT_EQ(derived->Problem(i).empty(), usable);
    if (!usable) {
      EXPECT_EQ(derived->Problem(i), problems[static_cast<std::size_t>(i - 1)]);
    }
    for (int r = 0; r < 2; ++r) {
      const double v = values[static_cast<std::size_t>(i * 2 + r)];
      if (usable) {
        // Later must read the first Good: 7.5 * 2 = 15 for record 1. Had "Good = 2" or "good = 3"
        // taken over the key, it would be 4 or 6.
        EXPECT_DOUBLE_EQ(v, (i == 9 ? 2 : 1) * decoder.Value(r + 1, 8));
      } else {
        EXPECT_TRUE(std::isnan(v));
      }
    }
  }
  EXPECT_EQ(derived->Key(9), "later");
  // The first derived channel's number equals kChannelCount, because the decoded channels are
  // numbered from 0. The two refused lines with the same caption do not hide it.
  EXPECT_EQ(ChannelTable(derived.get()).Named("good"), kChannelCount) << "the usable Good";
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "derived.ini line 2: no \"=\": CAPTION (UNIT) = EXPRESSION",
                          "derived.ini line 3: no caption before \"=\"",
                          "derived.ini line 4: unknown name \"foo\"",
                          "derived.ini line 5: Unexpected end of expression at position 5",
                          "derived.ini line 6: \"Battery Volt\" is one of the 43 channels",
                          "derived.ini line 7: \"Good\" is used before",
                          "derived.ini line 8: \"good\" is used before",
                          "derived.ini line 9: the key \"ch5\" of \"Ch5\" names a channel or clock",
                      }));
}

// Every one of the 43 keys, "ch_5v1_curr" among them, is a name an
// expression takes, and reads its channel's value.
TEST(DerivedChannels, TakeEveryChannelsKeyAsAName) {
  std::string text;
  const ChannelTable table;
  // Derived channel n copies decoded channel n, so one index serves both sides of the comparison
  // below. A key that an expression cannot take as a name would leave a text in the problem list.
  for (int ch = 0; ch < kChannelCount; ++ch) {
    text += "Copy " + std::to_string(ch) + " = " + table.Key(ch) + "\n";
  }
  std::vector<std::string> problems;
  const auto derived = Compiled(text, &problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  ASSERT_EQ(derived->Count(), kChannelCount);
  BeaconDecoder decoder;
  test::DecodeFrame(decoder, test::Noise(138, 7));
  std::vector<double> values(kChannelCount);
  derived->Evaluate(decoder, 1, 1, values);
  for (int ch = 0; ch < kChannelCount; ++ch) {
    // The copy must be exact. NaN equals nothing, itself included, so a channel that lost its
    // value fails here too.
    EXPECT_EQ(values[static_cast<std::size_t>(ch)], decoder.Value(1, ch)) << table.Key(ch);
  }
  // A file written with the key as it was still names the channel.
  EXPECT_EQ(table.Named("5v1_curr"), 10);
  EXPECT_EQ(table.Named("ch_5v1_curr"), 10);
}

TEST(DerivedChannels, TheUsersLineForACaptionReplacesTheOther) {
  const DerivedLines base = ParseDerivedLines("A = 1\nB = 2\n", "program");
  const DerivedLines user = ParseDerivedLines("B (V) = 3\nC = 4\n", "user");
  // Lines are matched by caption alone, so "B (V)" replaces "B" although the unit is new. The
  // replacement stays in the old line's place and new captions go to the end, which keeps the
  // numbers of the program's channels as they were.
  const std::vector<DerivedLine> merged = MergeDerivedLines(base.lines, user.lines);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[1].expression, "3");
  EXPECT_EQ(merged[1].unit, "V");
  EXPECT_EQ(merged[1].source, "user");
  EXPECT_EQ(merged[2].caption, "C");
}

TEST(DerivedChannels, GiveTheSameValuesInBatchesAsOneRecordAtATime) {
  // More than two batches of 65536, and enough for two lanes of 150,000
  // records evaluated at once.
  constexpr int kRecords = 300'000;
  const BeaconDecoder decoder = PlantedTable(kRecords);
  const auto derived = Compiled(kSample);
  std::vector<double> all(3 * kRecords);
  // The same range is evaluated twice into separate buffers: work shared between lanes must give
  // the same result each time, whichever lane finishes first.
  derived->Evaluate(decoder, 1, kRecords, all);
  std::vector<double> again(3 * kRecords);
  derived->Evaluate(decoder, 1, kRecords, again);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // NaN never compares equal, so two missing values have to be accepted explicitly; record 3 has
    // them in both clock channels. The assertion stops at the first difference instead of
    // reporting up to 900,000 of them.
    ASSERT_TRUE(all[i] == again[i] || (std::isnan(all[i]) && std::isnan(again[i]))) << i;
  }
  // These records sit on the seams: 65536 and 65537 are on either side of a batch, 150000 and
  // 150001 on either side of the two lanes, and 215537 = 150001 + 65536 begins the second lane's
  // second batch. Record 3 is left out because its NaN would fail the comparison below.
  for (const int r : {1, 65536, 65537, 131072, 131073, 150000, 150001, 215537, kRecords}) {
    std::vector<double> one(3);
    derived->Evaluate(decoder, r, 1, one);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(one[static_cast<std::size_t>(i)],
                       all[static_cast<std::size_t>(i * kRecords + r - 1)])
          << "record " << r << " channel " << i;
    }
  }
  // Asked past the table's end: no values there.
  std::vector<double> past(6);
  // Asks for the last record and the one after it. With two records per channel, past[0] and
  // past[1] are both Battery Power, and only the second lies beyond the table.
  derived->Evaluate(decoder, kRecords, 2, past);
  EXPECT_DOUBLE_EQ(past[0], all[kRecords - 1]);
  EXPECT_TRUE(std::isnan(past[1]));
}

TEST(DerivedExports, FollowTheChannelsInTheCsvAndTheReport) {
  const BeaconDecoder decoder = PlantedTable(3);
  const auto derived = Compiled(kSample);
  // The ',' is the decimal mark; cells are separated by ';', so a number such as 2,25 needs no
  // quotes. The second text, made without derived channels, is what the derived columns must
  // follow unchanged.
  const std::string csv = CsvExportText(decoder, CatalogueCaptions(), ',', derived.get());
  const std::string plain = CsvExportText(decoder, CatalogueCaptions(), ',');
  std::vector<std::string> lines, plainLines;
  // Cuts the text at each CR LF. Only lines that end in one are counted, so a last line without it
  // would show up as a wrong size below.
  for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(csv.substr(at, end - at));
  }
  for (std::size_t at = 0, end; (end = plain.find("\r\n", at)) != std::string::npos; at = end + 2) {
    plainLines.push_back(plain.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], plainLines[0] + "Battery Power;OBC Clock Offset;Time Since Reset;");
  // 7.5 V * 300 mA = 2.25 W; 39.75 s; 2.51 h.
  EXPECT_EQ(lines[1], plainLines[1] + "2,25;39,75;2,51;");
  EXPECT_EQ(lines[3], plainLines[3] + "2,30;;;") << "7.502 V * 306 mA; no clock: empty cells";

  RecordView view(',');
  view.ShowRecord(decoder.Record(1));
  // The second entry has neither value nor unit, to show how the report writes a derived channel
  // without a value.
  const std::vector<DerivedText> texts = {{"Battery Power", "2,25", "W"}, {"No Unit", "", ""}};
  const std::string report =
      TlmReportText(view, CatalogueCaptions(), CatalogueUnits(), nullptr, &texts);
  const std::string plainReport = TlmReportText(view, CatalogueCaptions(), CatalogueUnits());
  // The columns are padded with spaces: the 13 letters of the caption and 19 spaces fill 32
  // columns, the value and its spaces 10 more, and then comes the unit. With no value and no unit
  // the line ends right after the caption, without padding.
  EXPECT_EQ(report, plainReport + "\r\nDerived:\r\n" + "Battery Power" + std::string(19, ' ') +
                        "2,25" + std::string(6, ' ') + "W\r\n" + "No Unit\r\n");
}

TEST(DerivedPublishing, APointCarriesAFieldPerDerivedChannelWithAValue) {
  BeaconDecoder decoder;
  ASSERT_FALSE(ReadKissFile(test::DataPath("samples/pass-kiss.kss"), decoder));
  // Keys far longer than a point's fields are otherwise.
  const std::string longCaption(5000, 'x');
  // The line that divides by zero yields no value in any record and so must leave no field. The
  // two long captions differ only in the final y, which keeps their keys distinct, and together
  // they add over 10,000 characters to a point.
  const auto derived = Compiled(std::string(kSample) + "Nothing = 1 / 0\n" + longCaption +
                                " = battery_volt\n" + longCaption + "y = battery_curr\n");
  ASSERT_EQ(derived->Count(), 6);
  const PointTags tags{"Station A", "pass-kiss.kss", std::nullopt};
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    std::string plain, with;
    AppendBeaconPoint(plain, decoder.Bytes(r), *decoder.RxMillis(r), tags);
    AppendBeaconPoint(with, decoder.Bytes(r), *decoder.RxMillis(r), tags, derived.get());
    std::vector<double> values(6);
    derived->Evaluate(decoder, r, 1, values);
    std::string fields;
    for (int i = 0; i < 6; ++i) {
      const double v = values[static_cast<std::size_t>(i)];
      if (std::isnan(v)) continue;
      // Without a format, to_chars writes the shortest digits that read back as the same double,
      // which 32 characters hold. It adds no ending zero, so the string is built from the start
      // and the returned end pointer.
      char number[32];
      fields += "," + derived->Key(i) + "=" +
                std::string(number, std::to_chars(number, number + sizeof number, v).ptr);
    }
    EXPECT_EQ(fields.find("nothing="), std::string::npos) << "no value, no field";
    std::string expected = plain;
    // Derived fields go in front of obc_time, each with its leading comma, and the rest of the
    // point stays as it is without them.
    expected.insert(plain.find(",obc_time="), fields);
    EXPECT_EQ(with, expected) << r;
  }
}

TEST(DerivedLimits, NameDerivedChannelsByKeyOrNumberAndRaiseTheirAlarms) {
  using L = LimitLevel;
  using S = LimitSide;
  const BeaconDecoder decoder = PlantedTable(6);
  const auto derived = Compiled(kSample);
  ASSERT_EQ(derived->Count(), 3);
  // Power 2.25, 2.27, 2.30, 2.32, 2.34, 2.36 W; the clock offset 40.75 s
  // and up, none for record 3; Battery Volt 7.500 V and up by 1 mV.
  LimitSet limits = ParseLimits(
      "battery_power = warning ..2.30, after 2\n"
      "44 = critical ..0\n"
      "battery_volt = warning ..7.502\n"
      "46 = warning 0..1\n"
      "no_such_key = warning 0..1\n",
      "limits.ini", derived.get());
  EXPECT_EQ(limits.problems,
            (std::vector<std::string>{
                "limits.ini line 4: no channel \"46\": channels are 0 to 45",
                "limits.ini line 5: no channel \"no_such_key\": channels are 0 to 45"}));
  ASSERT_TRUE(limits[43] && limits[44] && limits[8]);
  EXPECT_FALSE(limits[45]);
  EXPECT_EQ(limits[43]->after, 2);

  std::vector<double> values(3 * 6);
  derived->Evaluate(decoder, 1, 6, values);
  const auto at = [&values](int channel, int record) {
    return values[static_cast<std::size_t>((channel - kChannelCount) * 6 + record - 1)];
  };
  // The offset's alarm is not cleared by record 3, which has no offset.
  const std::vector<AlarmEvent> expected = {{1, 44, at(44, 1), L::Critical, S::High, true},
                                            {4, 8, decoder.Value(4, 8), L::Warning, S::High, true},
                                            {5, 43, at(43, 5), L::Warning, S::High, true}};
  EXPECT_EQ(AlarmsOfTable(decoder, limits, derived.get()), expected);
  AlarmTracker tracker(limits);
  std::vector<AlarmEvent> live;
  for (int r = 1; r <= 6; ++r) {
    std::vector<double> one(3);
    derived->EvaluateBeacon(decoder.Bytes(r), decoder.RxMillis(r), one);
    tracker.Feed(r, decoder.Bytes(r), live);
    tracker.FeedExtra(r, one, live);
  }
  EXPECT_EQ(live, expected) << "a beacon at a time gives what the table gives";
  AlarmSink sink(limits, derived.get(), 1);
  std::vector<AlarmEvent> heard;
  for (int r = 1; r <= 6; ++r) {
    sink.BeaconReceived(decoder.Bytes(r), decoder.RxMillis(r), 0);
    heard.insert(heard.end(), sink.LastEvents().begin(), sink.LastEvents().end());
  }
  EXPECT_EQ(heard, expected) << "so does the tracker as a sink of a session's beacons";

  std::string csv;
  AppendAlarmRow(csv, expected[2], "2025-03-14 10:20:00", ',', derived.get());
  EXPECT_EQ(csv, "2025-03-14 10:20:00;5;43;Battery Power;2,34;warning;high;raised;\r\n");

  std::vector<double> four(3);
  derived->Evaluate(decoder, 4, 1, four);
  const std::vector<OutOfLimits> out = ChannelsOutOfLimits(limits, decoder.Bytes(4), four);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].channel, 8);
  EXPECT_EQ(out[1].channel, 43);
  EXPECT_EQ(LimitCheckText(out[1].check), "above warning high 2.30");
  EXPECT_EQ(out[2].channel, 44);

  // Written by key, found by number or key.
  EXPECT_EQ(LimitLine(43, *limits[43], derived.get()), "battery_power = warning ..2.30, after 2");
  EXPECT_EQ(SetLimitsLine("43 = critical 0..1  # power\n8 = warning 1..2\n", 43, limits[43],
                          derived.get()),
            "battery_power = warning ..2.30, after 2   # power\n8 = warning 1..2\n");

  // A line that cannot be used before them moves no channel: 44 is the
  // clock offset still, and its alarm is raised as before.
  const auto broken = Compiled("Broken = nothing\n" + std::string(kSample));
  ASSERT_EQ(broken->Count(), 4);
  const LimitSet shifted = ParseLimits("45 = critical ..0\n", "limits.ini", broken.get());
  const std::vector<AlarmEvent> offset = {{1, 45, at(44, 1), L::Critical, S::High, true}};
  EXPECT_EQ(AlarmsOfTable(decoder, shifted, broken.get()), offset);

  // Without the derived channels their lines are ones that cannot be read.
  EXPECT_EQ(
      ParseLimits("battery_power = warning 0..1\n43 = warning 0..1", "l").problems,
      (std::vector<std::string>{"l line 1: no channel \"battery_power\": channels are 0 to 42",
                                "l line 2: no channel \"43\": channels are 0 to 42"}));
}

}  // namespace
}  // namespace vormak
