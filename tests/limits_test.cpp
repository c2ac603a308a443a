// Limits and alarms: the level of a value, the alarm rule, the file.

#include <gtest/gtest.h>

#include <cstring>

#include "decoding/number_format.h"
#include "input/open_files.h"
#include "telemetry/alarm_sink.h"
#include "telemetry/channel_limits.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

// Parses a single line for a single channel. The line must be readable: one that is not leaves the
// channel without limits, and there would be nothing to dereference. The problem text in the
// message is read only when the check fails, so the list is not empty then.
ChannelLimits Only(int channel, const std::string& line) {
  const LimitSet set = ParseLimits(std::to_string(channel) + " = " + line, "limits.ini");
  EXPECT_TRUE(set.problems.empty()) << line << ": " << set.problems.front();
  return *set[channel];
}

TEST(Limits, PutEachValueAtItsLevelAsItIsShown) {
  // Battery Volt (8) shows its number with up to 15 digits; Bus Voltage (26)
  // and PA Temp (29) show two decimals.
  struct Case {
    int channel;
    const char* limits;
    double value;
    LimitLevel level;
    const char* text;
  };
  // A value on a bound is still inside: 6.8 is not critical but lies below the warning's 7.2. Both
  // bands are broken at 6.52, and critical wins. What counts is the number as shown: 8.405 on
  // channel 26 shows 8.41 and is out, 8.404 shows 8.40 and is in. A side left open has no bound.
  const Case cases[] = {
      {8, "warning 7.2..8.4, critical 6.8..8.6", 7.2, LimitLevel::InLimits, ""},
      {8, "warning 7.2..8.4, critical 6.8..8.6", 8.4, LimitLevel::InLimits, ""},
      {8, "warning 7.2..8.4, critical 6.8..8.6", 8.404, LimitLevel::Warning,
       "above warning high 8.4"},  // shown 8.404
      {8, "warning 7.70..8.4", 7.695, LimitLevel::Warning, "below warning low 7.70"},
      {8, "warning 7.2..8.4, critical 6.8..8.6", 6.8, LimitLevel::Warning, "below warning low 7.2"},
      {8, "warning 7.2..8.4, critical 6.8..8.6", 6.52, LimitLevel::Critical,
       "below critical low 6.8"},
      {8, "warning ..0.3", 0.1 + 0.2, LimitLevel::InLimits, ""},  // 0.30000000000000004 shows 0.3
      {8, "warning ..0.3", 0.3001, LimitLevel::Warning, "above warning high 0.3"},
      {8, "warning 0..", -0.004, LimitLevel::Warning, "below warning low 0"},
      {8, "critical ..40", -1e9, LimitLevel::InLimits, ""},
      {26, "warning 7.2..8.4, critical 6.8..8.6", 8.404, LimitLevel::InLimits, ""},  // 8.40
      {26, "warning 7.2..8.4, critical 6.8..8.6", 8.405, LimitLevel::Warning,
       "above warning high 8.4"},
      {26, "warning 7.70..8.4", 7.695, LimitLevel::InLimits, ""},  // 7.70
      {26, "warning 7.2..8.4, critical 6.8..8.6", 7.19, LimitLevel::Warning,
       "below warning low 7.2"},
      {26, "warning 7.2..8.4, critical 6.8..8.6", 8.61, LimitLevel::Critical,
       "above critical high 8.6"},
      {29, "critical ..40", 40.004, LimitLevel::InLimits, ""},
      {29, "critical ..40", 40.005, LimitLevel::Critical, "above critical high 40"},
      {29, "warning 0..", -0.004, LimitLevel::InLimits, ""},  // -0.00 is 0.00
      {29, "warning 0..", -0.005, LimitLevel::Warning, "below warning low 0"},
      {29, "warning 1.005..", 1.005, LimitLevel::InLimits, ""},  // its text is 1.01
      {29, "warning ..", 123, LimitLevel::InLimits, ""},
      {9, "warning 0..300, after 3", 301, LimitLevel::Warning, "above warning high 300"},
  };
  for (const Case& c : cases) {
    const ChannelLimits limits = Only(c.channel, c.limits);
    const LimitCheck check = CheckLimits(limits, c.channel, c.value);
    EXPECT_EQ(check.level, c.level) << c.channel << ": " << c.limits << " " << c.value;
    // The text repeats the bound as it was written, so 7.70 keeps its zero.
    EXPECT_EQ(LimitCheckText(check), c.text) << c.channel << ": " << c.limits << " " << c.value;
    // The short way to the level has to agree with the full check on every case.
    EXPECT_EQ(LevelOf(limits, c.channel, c.value), c.level) << c.channel << " " << c.value;
  }
  // Halves go away from zero, on both sides of it.
  EXPECT_EQ(CsvNumber(0.125), 0.13);
  EXPECT_EQ(CsvNumber(-0.125), -0.13);
  // The largest 32-bit number comes back unchanged, so rounding must not pass through a narrower
  // type.
  EXPECT_EQ(CsvNumber(4294967295), 4294967295);
  // One value, two channels: only the channel with two decimals changes it, to 7.70, and the text
  // below follows the same rule.
  EXPECT_EQ(ShownNumber(8, 7.695), 7.695);
  EXPECT_EQ(ShownNumber(26, 7.695), 7.7);
  std::string shown;
  AppendShownNumber(shown, 8, 7.695, ',');
  shown += ' ';
  AppendShownNumber(shown, 26, 7.695, ',');
  EXPECT_EQ(shown, "7,695 7,70");
}

TEST(Limits, ReadTheFileAndNameEveryLineTheyCannotRead) {
  const LimitSet set = ParseLimits(
      "# channel = warning LOW..HIGH, critical LOW..HIGH, after N\n"
      "8 = warning 7.2..8.4, critical 6.8..8.6\r\n"
      "0 = critical ..40   # in the UHF antenna\n"
      "\n"
      "28 = warning 0..300, after 3\n"
      "43 = warning 1..2\n"
      "5 = warning 9..1\n"
      "6 = critical 1..x\n"
      "7 = warning 1..2, after 0\n"
      "9 = somewhere 1..2\n"
      "10 warning 1..2\n"
      "11 = warning 1..2, warning 3..4\n"
      "12 = warning 1,5..2",
      "limits.ini");
  // Lines that cannot be read do not keep the others from counting.
  EXPECT_TRUE(set[8] && set[0] && set[28]);
  EXPECT_EQ(set[28]->after, 3);
  // A band that is not named stays empty, and so does the side left open in "..40"; neither
  // becomes a zero.
  EXPECT_FALSE(set[0]->warning);
  EXPECT_EQ(set[0]->critical->high, 40);
  EXPECT_FALSE(set[0]->critical->low);
  // The problems come in the order of the lines. On the last line the comma already ends the band,
  // so the message names "1" and not "1,5..2".
  EXPECT_EQ(set.problems,
            (std::vector<std::string>{
                "limits.ini line 6: no channel \"43\": channels are 0 to 42",
                "limits.ini line 7: the band's low 9 lies above its high 1",
                "limits.ini line 8: \"x\" is no number",
                "limits.ini line 9: after takes a whole number from 1, not \"0\"",
                "limits.ini line 10: \"somewhere\" is neither warning, critical nor after",
                "limits.ini line 11: no \"=\"", "limits.ini line 12: warning twice",
                "limits.ini line 13: a band is LOW..HIGH, not \"1\""}));
  // A line with a problem gives its channel no limits at all. On channel 11 the first warning band
  // would have been readable, but it does not count either.
  for (const int ch : {5, 6, 7, 9, 10, 11, 12}) EXPECT_FALSE(set[ch]) << ch;
  // The user's line for a channel replaces the other's.
  const LimitSet both = WithUserLimits(set, ParseLimits("8 = critical 1..2\n", "user"));
  // The user's line replaces the whole channel. The warning band of the other set is not merged
  // in.
  EXPECT_FALSE(both[8]->warning);
  EXPECT_TRUE(both[0]);
  // Written back from what was read: the bounds keep their text, the line's comment is gone, and
  // after appears only where it differs from 1.
  EXPECT_EQ(LimitLine(8, *set[8]), "8 = warning 7.2..8.4, critical 6.8..8.6");
  EXPECT_EQ(LimitLine(28, *set[28]), "28 = warning 0..300, after 3");
  EXPECT_EQ(LimitLine(0, *set[0]), "0 = critical ..40");
  EXPECT_FALSE(ParseLimits("# nothing\n\n", "x").Any());
}

TEST(Limits, SetOneChannelsLineAndKeepEveryOtherLine) {
  // Channel 8 stands there twice, and the later line is the one in force. It ends in a Windows
  // line end, the others do not.
  const std::string text =
      "# limits of our station\n8 = warning 7.2..8.4   # battery\n0 = critical ..40\n"
      "8 = critical 6.8..8.6\r\n";
  ChannelLimits battery;
  // A band holds each bound as a number and as text. The number is what values are compared with,
  // the text is what gets written.
  battery.warning = LimitBand{7.0, 8.5, "7.0", "8.5"};
  // Only the last line of channel 8 changes, and it keeps its own line end. The earlier one stays,
  // though it has no effect.
  EXPECT_EQ(SetLimitsLine(text, 8, battery),
            "# limits of our station\n8 = warning 7.2..8.4   # battery\n0 = critical ..40\n"
            "8 = warning 7.0..8.5\r\n")
      << "the line that counts is the last";
  // The blanks and the comment after the limits are kept as they were.
  EXPECT_EQ(SetLimitsLine("8 = warning 1..2   # battery\n", 8, battery),
            "8 = warning 7.0..8.5   # battery\n");
  // No limits given means that the channel's line is taken out whole, its line end included.
  EXPECT_EQ(SetLimitsLine(text, 0, std::nullopt),
            "# limits of our station\n8 = warning 7.2..8.4   # battery\n8 = critical 6.8..8.6\r\n");
  // A channel without a line gets one at the end. The text before had no line end, so one is added
  // first, or the new line would become part of the comment.
  EXPECT_EQ(SetLimitsLine("# none", 28, battery), "# none\n28 = warning 7.0..8.5\n");
  // Removing a line that is not there adds nothing, not even a line end.
  EXPECT_EQ(SetLimitsLine("", 28, std::nullopt), "");
  // Read back, the new line wins over the earlier one, and the critical band went with the line
  // that was replaced.
  const LimitSet read = ParseLimits(SetLimitsLine(text, 8, battery), "x");
  EXPECT_EQ(read[8]->warning->low, 7.0);
  EXPECT_FALSE(read[8]->critical);
}

// A table whose battery voltage (channel 8, thousandths) takes the given values.
BeaconDecoder VoltsOf(const std::vector<int>& millivolts) {
  // Each value goes into two bytes, high byte first: 8000 is 31 and 64 and reads as 8.0 V. Values
  // must lie between 0 and 65535, since the casts drop all higher bits.
  BeaconDecoder decoder;
  for (const int mv : millivolts) {
    test::DecodeFrame(
        decoder, test::MissionBeacon()
                     .Set(69, {static_cast<std::uint8_t>(mv >> 8), static_cast<std::uint8_t>(mv)})
                     .bytes());
  }
  return decoder;
}

// Battery Volt values, each beacon with its identifier.
BeaconDecoder VoltsWithIds(const std::vector<std::pair<int, const char*>>& beacons) {
  BeaconDecoder decoder;
  // The identifier decides whether a beacon counts for the limits; the voltage is packed as in
  // VoltsOf.
  for (const auto& [mv, id] : beacons) {
    test::DecodeFrame(
        decoder, test::FrameBuilder(138)
                     .Id(id)
                     .Set(69, {static_cast<std::uint8_t>(mv >> 8), static_cast<std::uint8_t>(mv)})
                     .bytes());
  }
  return decoder;
}

TEST(Alarms, AnotherIdentifiersBeaconsAreNotThereForTheLimits) {
  using L = LimitLevel;
  using S = LimitSide;
  const LimitSet limits = ParseLimits("8 = warning 7.2..8.4, after 2", "limits.ini");
  // Out, another's in limits, out: the run is not broken; raised at 3.
  // Another's out of limits raises nothing; another's in limits clears nothing.
  const BeaconDecoder decoder = VoltsWithIds({{9000, "VORMAK-1"},
                                              {8000, "OTHERSAT"},
                                              {9000, "VORMAK-1"},
                                              {8000, "OTHERSAT"},
                                              {9000, "VORMAK-1"},
                                              {8000, "VORMAK-1"},
                                              {9000, "OTHERSAT"},
                                              {9000, "OTHERSAT"}});
  // Records 2 and 4 are passed over, so 1 and 3 are two in a row and raise the alarm at 3. Record
  // 6 is the mission's own and clears it.
  const std::vector<AlarmEvent> expected = {{3, 8, 9.0, L::Warning, S::High, true},
                                            {6, 8, 8.0, L::Warning, S::High, false}};
  EXPECT_EQ(AlarmsOfTable(decoder, limits), expected);
  // The same records one after the other, as they would arrive live, have to give the events of
  // the whole table.
  AlarmTracker tracker(limits);
  std::vector<AlarmEvent> live;
  for (int r = 1; r <= decoder.RecordCount(); ++r) tracker.Feed(r, decoder.Bytes(r), live);
  EXPECT_EQ(live, expected);
  // Record 7 shows 9.0 V, which is out of limits, but has the other identifier.
  EXPECT_TRUE(ChannelsOutOfLimits(limits, decoder.Bytes(7)).empty());
  // A single record out is listed at once, although an alarm would need two.
  EXPECT_EQ(ChannelsOutOfLimits(limits, decoder.Bytes(1)).size(), 1u);

  // Every beacon counts when the mission takes every identifier.
  LimitSet every = limits;
  every.mission = MissionBeacons("");
  EXPECT_EQ(AlarmsOfTable(decoder, every),
            (std::vector<AlarmEvent>{{8, 8, 9.0, L::Warning, S::High, true}}))
      << "every other record back in: the only run of two is the last";
}

TEST(AlarmSink, NumbersBeaconsFromTheSessionsFirstRecordAndFollowsLimitsReadAgain) {
  using L = LimitLevel;
  using S = LimitSide;
  LimitSet limits = ParseLimits("8 = warning 7.2..8.4", "limits.ini");
  const BeaconDecoder decoder = VoltsWithIds(
      {{9000, "VORMAK-1"}, {9000, "VORMAK-1"}, {8000, "VORMAK-1"}, {9000, "VORMAK-1"}});
  // 41 is the number the first beacon heard will get, whatever its place in the decoder's table.
  AlarmSink sink(limits, nullptr, 41);
  // Hands over one record and copies the events it gave, as the next beacon replaces them.
  const auto hear = [&](int r) {
    sink.BeaconReceived(decoder.Bytes(r), decoder.RxMillis(r), 0);
    return std::vector<AlarmEvent>(sink.LastEvents().begin(), sink.LastEvents().end());
  };
  EXPECT_EQ(hear(1), (std::vector<AlarmEvent>{{41, 8, 9.0, L::Warning, S::High, true}}));
  // Still out of limits, but the alarm is already raised, and only a change is an event.
  EXPECT_TRUE(hear(2).empty()) << "the events are the last beacon's alone";
  // The limits read again with channel 8's gone and another's added: the
  // tracker follows them, and looks at no channel that has none.
  const double seven = decoder.Value(3, 7);
  // The band begins one above the channel's value in record 3, so that beacon is sure to lie below
  // it. The sink was built with this same variable, so limits must live as long as the sink and
  // needs no second handing over.
  limits = ParseLimits(
      "7 = warning " + std::to_string(seven + 1) + ".." + std::to_string(seven + 2), "limits.ini");
  // Tells the sink that the limits have changed; the next beacon is then judged by the new ones.
  sink.Renew();
  const std::vector<AlarmEvent> third = hear(3);
  // Record 3 brings the voltage back to 8.0, which would have cleared the alarm on channel 8. With
  // that channel's limits gone, no event comes from it.
  ASSERT_EQ(third.size(), 1u);
  // The third beacon heard, counted from 41.
  EXPECT_EQ(third[0].record, 43);
  EXPECT_EQ(third[0].channel, 7);
}

TEST(MissionBeacons, TakeTheMissionsIdentifierAndNameTheOthers) {
  const auto bytes = [](const test::Bytes& frame) {
    FrameBuffer buffer;
    buffer.StoreFrame(1, frame);
    BeaconBytes b;
    b.CopyFrom(buffer);
    return b;
  };
  const BeaconBytes ours = bytes(test::FrameBuilder(138).Id("VORMAK-1").bytes());
  const BeaconBytes other = bytes(test::FrameBuilder(138).Id("OTHERSAT").bytes());
  // The three letters take places 22 to 24 and the blank place 25, so the identifier ends in a
  // blank and what fills the rest.
  const BeaconBytes shortId = bytes(test::FrameBuilder(138).Id("VMK").Set(25, {' '}).bytes());
  // ESC [2J would clear a terminal's screen. A NUL in the middle, a byte above ASCII and a
  // backslash are there too.
  const BeaconBytes noise =
      bytes(test::FrameBuilder(138).Set(22, {0x1B, '[', '2', 'J', 0x00, 0xFF, 'a', '\\'}).bytes());
  const MissionBeacons mission;
  EXPECT_EQ(mission.Id(), "VORMAK-1");
  EXPECT_TRUE(mission.Ours(ours));
  EXPECT_FALSE(mission.Ours(other));
  EXPECT_FALSE(mission.Ours(noise));
  EXPECT_TRUE(MissionBeacons("VMK").Ours(shortId)) << "trailing blanks and NULs aside";
  EXPECT_FALSE(MissionBeacons("VMK").Ours(ours));
  // An empty identifier stands for every beacon, also for one with control codes.
  for (const BeaconBytes* b : {&ours, &other, &noise}) EXPECT_TRUE(MissionBeacons("").Ours(*b));
  // Bytes that cannot be printed appear as \x and two hex digits. The backslash is written that
  // way as well, so a shown \x cannot be taken for text of the beacon.
  EXPECT_EQ(ShownBeaconId(noise), "\\x1B[2J\\x00\\xFFa\\x5C")
      << "no control code reaches a terminal";

  ForeignBeacons foreign;
  // Without a foreign beacon there is no sentence, which lets a caller print the text as it is.
  EXPECT_EQ(foreign.Text("added"), "");
  foreign.Add(other);
  EXPECT_EQ(foreign.Text("added"), "1 beacon with another identifier (OTHERSAT) was not added");
  // The second OTHERSAT raises the count but is not named again: four beacons, three names.
  foreign.Add(other);
  foreign.Add(shortId);
  foreign.Add(noise);
  EXPECT_EQ(foreign.Text("published"),
            "4 beacons with another identifier (OTHERSAT, VMK, \\x1B[2J\\x00\\xFFa\\x5C) "
            "were not published");
  // Add does not ask whose beacon it is. The caller has to sort out the mission's own before.
  foreign.Add(ours);  // a fourth identifier is counted, not named
  EXPECT_EQ(foreign.Text("added"),
            "5 beacons with another identifier (OTHERSAT, VMK, \\x1B[2J\\x00\\xFFa\\x5C, …) "
            "were not added");

  BeaconDecoder table;
  for (const char* id : {"VORMAK-1", "OTHERSAT", "VORMAK-1", "X"}) {
    test::DecodeFrame(table, test::FrameBuilder(137).Id(id).bytes());
  }
  // First and last record are both included: 2 and 4 carry another identifier.
  EXPECT_EQ(ForeignRecords(table, 1, 4, mission).Count(), 2u);
  EXPECT_EQ(ForeignRecords(table, 1, 4, MissionBeacons("")).Count(), 0u);
  EXPECT_EQ(OtherIdentifierText("a.kss", ForeignRecords(table, 1, 4, mission), mission),
            "a.kss: 2 beacons carry another identifier than VORMAK-1 (OTHERSAT, X)");
  EXPECT_EQ(OtherIdentifierText("a.kss", ForeignRecords(table, 1, 3, mission), mission),
            "a.kss: 1 beacon carries another identifier than VORMAK-1 (OTHERSAT)");
  EXPECT_EQ(OtherIdentifierText("a.kss", ForeignRecords(table, 3, 3, mission), mission), "");

  // Each file's own: the one read last is not named for another's beacons.
  LoadResult load;
  // Each file has its name, its first record and its number of records: other.kss covers records 1
  // and 2. Record 3 is the mission's own, so small.kss gets no text.
  load.files = {{"other.kss", 1, 2}, {"small.kss", 3, 1}, {"x.kss", 4, 1}};
  EXPECT_EQ(OtherIdentifierTexts(table, load, mission),
            (std::vector<std::string>{
                "other.kss: 1 beacon carries another identifier than VORMAK-1 (OTHERSAT)",
                "x.kss: 1 beacon carries another identifier than VORMAK-1 (X)"}));
}

TEST(MissionBeacons, ALargeTableLookedThroughInPartsNamesWhatOneByOneWould) {
  // Foreign beacons placed about where the parts of a million-record table
  // meet, so each case's first identifiers come from different parts.
  constexpr int kRecords = 1'000'000;
  // Identifies a beacon and leaves its other bytes zero. In the raw bytes the identifier comes
  // first.
  const auto withId = [](const char* id) {
    std::vector<std::uint8_t> raw(BeaconBytes::kSize, 0);
    std::copy_n(id, std::strlen(id), raw.begin());
    return BeaconBytes::FromRaw(raw);
  };
  const BeaconBytes ours = withId("VORMAK-1");
  struct Case {
    const char* name;
    // Must be in the order of the records, because the loop that fills the table goes through the
    // list only once.
    std::vector<std::pair<int, const char*>> foreign;  // record, identifier
  };
  const Case cases[] = {
      {"none", {}},
      {"one at the last record", {{kRecords, "LAST"}}},
      {"the same one in every part", {{10, "A"}, {300'000, "A"}, {700'000, "A"}}},
      {"named ones again, then new ones in a later part",
       {{5, "A"}, {6, "B"}, {400'000, "A"}, {400'001, "B"}, {400'002, "C"}, {900'000, "D"}}},
      {"four in one part", {{200'000, "A"}, {200'001, "B"}, {200'002, "C"}, {200'003, "D"}}},
      {"a fourth only in a later part", {{1, "A"}, {2, "B"}, {3, "C"}, {999'999, "C"}}},
      {"the first part holds none", {{600'000, "X"}, {650'000, "Y"}, {990'000, "Z"}}},
  };
  for (const Case& c : cases) {
    BeaconDecoder table;
    // The default limit is far below a million and would drop most of the records.
    table.SetMaxRecords(kRecords);
    std::size_t next = 0;
    // Gets the foreign beacons in record order while the table is filled, and so holds the names a
    // plain look from first to last would give.
    ForeignBeacons oneByOne;
    for (int r = 1; r <= kRecords; ++r) {
      if (next < c.foreign.size() && c.foreign[next].first == r) {
        const BeaconBytes bytes = withId(c.foreign[next++].second);
        table.AppendBeacon(bytes, std::nullopt);
        oneByOne.Add(bytes);
      } else {
        table.AppendBeacon(ours, std::nullopt);
      }
    }
    const ForeignBeacons found = ForeignRecords(table, 1, kRecords, MissionBeacons());
    EXPECT_EQ(found.Count(), c.foreign.size()) << c.name;
    // The names and their order must match: those met first in the table come first, even when a
    // later part of it was looked through sooner.
    EXPECT_EQ(found.Names(), oneByOne.Names()) << c.name;
  }
}

TEST(Alarms, RiseAfterNRecordsInARowAndClearAtTheFirstBackIn) {
  using L = LimitLevel;
  using S = LimitSide;
  struct Case {
    const char* name;
    const char* limits;
    std::vector<int> millivolts;
    std::vector<AlarmEvent> events;
  };
  // With after 3 the records 2, 3 and 4 are out and raise at 4; the fifth adds nothing, the sixth
  // clears. An alarm that has reached critical is not lowered: 8.5 after 9.0 gives no event, nor
  // does 6.0 on the other side, and the clearing names the level and side that were raised. After
  // 2, the values 8.5 and 9.0 make two for the warning, and only the next 9.0 makes two for
  // critical.
  const Case cases[] = {
      {"one record out, after 3: marked, no alarm",
       "8 = warning 7.2..8.4, after 3",
       {8000, 8500, 8000},
       {}},
      {"three in a row, after 3",
       "8 = warning 7.2..8.4, after 3",
       {8000, 8500, 8600, 8700, 8800, 8000},
       {{4, 8, 8.7, L::Warning, S::High, true}, {6, 8, 8.0, L::Warning, S::High, false}}},
      {"after 1: raised at once, up to critical, cleared",
       "8 = warning 7.2..8.4, critical 6.8..8.6",
       {8000, 8500, 9000, 8500, 6000, 8000},
       {{2, 8, 8.5, L::Warning, S::High, true},
        {3, 8, 9.0, L::Critical, S::High, true},
        {6, 8, 8.0, L::Critical, S::High, false}}},
      {"critical at once counts toward warning too, one row at the highest level",
       "8 = warning 7.2..8.4, critical 6.8..8.6, after 2",
       {9000, 9000, 8000},
       {{2, 8, 9.0, L::Critical, S::High, true}, {3, 8, 8.0, L::Critical, S::High, false}}},
      {"warning then critical runs",
       "8 = warning 7.2..8.4, critical 6.8..8.6, after 2",
       {8500, 9000, 9000, 7000, 8000},
       {{2, 8, 9.0, L::Warning, S::High, true},
        {3, 8, 9.0, L::Critical, S::High, true},
        {5, 8, 8.0, L::Critical, S::High, false}}},
  };
  for (const Case& c : cases) {
    const LimitSet set = ParseLimits(c.limits, "limits.ini");
    ASSERT_TRUE(set.problems.empty()) << c.name;
    EXPECT_EQ(AlarmsOfTable(VoltsOf(c.millivolts), set), c.events) << c.name;
  }
  // The CSV of alarms.
  // The CSV of alarms: values as they are shown.
  const BeaconDecoder decoder = VoltsOf({8000, 7695, 9000, 8000});
  // 7.695 lies below 7.70 and raises at record 2. 9.0 is out on the other side, which is no new
  // event, so the alarm cleared at record 4 is still the low one.
  const std::vector<AlarmEvent> events =
      AlarmsOfTable(decoder, ParseLimits("8 = warning 7.70..8.4", "x"));
  std::string csv;
  AppendAlarmsHeader(csv);
  for (const AlarmEvent& e : events) AppendAlarmRow(csv, e, "2025-03-14 10:19:21", ',');
  // Built by hand to show a channel with two decimals: 8.405 is written 8,41, while Battery Volt
  // above keeps 7,695.
  AppendAlarmRow(csv, {5, 26, 8.405, LimitLevel::Critical, LimitSide::High, true},
                 "2025-03-14 10:20:00", ',');
  EXPECT_EQ(csv,
            "time;record;channel;caption;value;level;side;event;\r\n"
            "2025-03-14 10:19:21;2;8;Battery Volt;7,695;warning;low;raised;\r\n"
            "2025-03-14 10:19:21;4;8;Battery Volt;8;warning;low;cleared;\r\n"
            "2025-03-14 10:20:00;5;26;Bus Voltage;8,41;critical;high;raised;\r\n");
}

TEST(Alarms, AWholeTableGivesWhatFollowingEachValueGives) {
  // Every channel limited, values near and on the bounds, runs of every
  // length: the table's quick ways must find what the plain rule finds.
  BeaconDecoder decoder;
  std::uint32_t seed = 12345;
  // A plain number sequence that wraps at 32 bits and is the same in every run. The top byte is
  // taken from it because the low bits of such a sequence repeat soon.
  const auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  for (int r = 0; r < 600; ++r) {
    std::vector<std::uint8_t> raw(BeaconBytes::kSize);
    for (std::uint8_t& b : raw) b = static_cast<std::uint8_t>(next() >> 24);
    decoder.AppendBeacon(BeaconBytes::FromRaw(raw), std::nullopt);
  }
  std::string text;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    // Bounds at values the table holds, so some lie exactly on them.
    const double a = CsvNumber(decoder.Value(1 + ch, ch));
    const double b = CsvNumber(decoder.Value(2 + ch, ch));
    // The smaller value goes first, since a band whose low lies above its high is refused. The
    // point is needed because a comma separates the parts of a line.
    const std::string low = FormatTwoDecimals(std::min(a, b), '.');
    const std::string high = FormatTwoDecimals(std::max(a, b), '.');
    // Critical starts at the warning's high bound, so a value above it is out of both bands at
    // once. The channels take 1, 2 and 3 records by turns before an alarm.
    text += std::to_string(ch) + " = warning " + low + ".." + high + ", critical .." + high +
            ", after " + std::to_string(1 + ch % 3) + "\n";
  }
  // Once with a few channels limited and once with all of them.
  for (const int channels : {3, kChannelCount}) {
    std::string lines;
    std::size_t end = 0;
    // Each turn moves end past one more line, so the text up to it holds exactly that many
    // channels.
    for (int i = 0; i < channels; ++i) end = text.find('\n', end) + 1;
    LimitSet limits = ParseLimits(text.substr(0, end), "limits.ini");
    limits.mission = MissionBeacons("");  // the random beacons' identifiers are random too
    ASSERT_TRUE(limits.problems.empty()) << limits.problems.front();
    std::vector<AlarmEvent> expected;
    // One state for each channel, all at the start without an alarm. Step changes the state it is
    // given, so the states have to last over all records.
    std::array<AlarmState, kChannelCount> states{};
    // Record by record and, within a record, channel by channel: this is the order AlarmsOfTable
    // must give its events in.
    for (int r = 1; r <= decoder.RecordCount(); ++r) {
      for (int ch = 0; ch < channels; ++ch) {
        AlarmTracker::Step(states[static_cast<std::size_t>(ch)], *limits[ch], r, ch,
                           decoder.Value(r, ch), expected);
      }
    }
    // Makes sure there are events to compare; two empty lists would agree as well.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(AlarmsOfTable(decoder, limits), expected) << channels << " channels";
  }
  // Just above a bound of three places: a two-decimal channel's text
  // rounds it down below the bound, Battery Volt shows it as it is.
  const LimitSet near = ParseLimits("26 = warning 7.204..8.4\n8 = warning 7.204..8.4", "x");
  AlarmTracker tracker(near);
  std::array<double, kChannelCount> values{};
  std::vector<AlarmEvent> events;
  int record = 0;
  // 7.3 is in on both channels. 7.2041 shows 7.20 on channel 26, below 7.204, and raises; on
  // channel 8 it stays above the bound. 7.2051 shows 7.21 and clears.
  for (const double volts : {7.3, 7.2041, 7.2051}) {
    values[26] = values[8] = volts;
    tracker.FeedValues(++record, values, events);
  }
  // The events carry the values as they were fed, not as rounded for the comparison, and none of
  // them is from channel 8.
  EXPECT_EQ(events,
            (std::vector<AlarmEvent>{{2, 26, 7.2041, LimitLevel::Warning, LimitSide::Low, true},
                                     {3, 26, 7.2051, LimitLevel::Warning, LimitSide::Low, false}}));
}

}  // namespace
}  // namespace vormak
