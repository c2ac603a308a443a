/*
 * Checks how a position in the decoder's table is kept in range and how the record there becomes
 * box texts, tool tips and labels. Tables are built from real frames whose uptime gives the record
 * number, while the display rules are tried on records filled by hand. A RecordView keeps its
 * texts and tool tips from one call to the next, so several tests depend on the order in which
 * records are shown and texts cleared.
 */
#include "decoding/record_view.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace vormak {
namespace {

using test::FrameBuilder;

// Appends beacons whose uptime (channel 5) is their record number.
void FillTable(BeaconDecoder& decoder, int count) {
  for (int i = 0; i < count; ++i) {
    // Numbering continues from the records already there, so filling 10 and then 20 gives 1 to 30.
    const int r = decoder.RecordCount() + 1;
    FrameBuilder frame(138);
    // The uptime is big-endian with the number in its two low bytes: record 300 is stored as 0, 0,
    // 1, 44.
    frame.Set(56, {0, 0, static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r)});
    test::DecodeFrame(decoder, frame.bytes());
  }
}

BeaconDecoder TableOf(int count) {
  BeaconDecoder decoder;
  FillTable(decoder, count);
  return decoder;
}

// Each case moves to position under a maximum of 5000, then sets newMaximum; moved is what that
// second SetMaximum must return.
struct SelectorCase {
  int position;
  int newMaximum;
  int expectedPosition;
  bool moved;
  const char* text;
};

TEST(RecordSelector, StaysWithinTheTable) {
  // A smaller maximum pulls the position down, 50 of 30 becoming 30, and a larger one leaves it
  // alone. The position never goes below 1, so an empty table reads "#1 / 0".
  const SelectorCase cases[] = {
      {3, 120, 3, false, "#3 / 120"},    {50, 30, 30, true, "#30 / 30"},
      {50, 200, 50, false, "#50 / 200"}, {50, 0, 1, true, "#1 / 0"},
      {1, 0, 1, false, "#1 / 0"},        {5000, 5000, 5000, false, "#5000 / 5000"},
  };
  for (const SelectorCase& c : cases) {
    RecordSelector selector;
    selector.SetMaximum(5000);
    selector.MoveTo(c.position);
    EXPECT_EQ(selector.SetMaximum(c.newMaximum), c.moved) << c.text;
    EXPECT_EQ(selector.Position(), c.expectedPosition) << c.text;
    EXPECT_EQ(selector.PositionText(), c.text);
  }
  RecordSelector selector;
  selector.SetMaximum(10);
  selector.MoveTo(0);
  EXPECT_EQ(selector.Position(), 1);
  selector.MoveTo(11);
  EXPECT_EQ(selector.Position(), 10);
}

TEST(RecordView, FollowsLoadsDownButNeverBackUp) {
  BeaconDecoder decoder = TableOf(120);
  RecordView view;
  view.ShowPosition(decoder);
  view.MoveTo(50, decoder);
  EXPECT_EQ(view.Box(5).text, "50");

  decoder.EmptyTable();  // a load of two files: 10 records, then 20 more
  FillTable(decoder, 10);
  // The view stood at 50, so with only 10 records it drops to 10. The next 20 records must not
  // bring it back to 50 or move it to 30.
  view.ShowPosition(decoder);
  FillTable(decoder, 20);
  view.ShowPosition(decoder);
  EXPECT_EQ(view.Selector().PositionText(), "#10 / 30");
  EXPECT_EQ(view.Box(5).text, "10");
}

TEST(RecordView, ShowsTheEmptyRecordForAnEmptyTable) {
  BeaconDecoder decoder = TableOf(3);
  RecordView view;
  view.MoveTo(3, decoder);
  decoder.EmptyTable();
  // Without this the texts of record 3 could remain where a zero value leaves a box alone, as it
  // does for channel 23.
  view.ClearTexts();
  view.ShowPosition(decoder);
  EXPECT_EQ(view.Selector().PositionText(), "#1 / 0");
  const BeaconRecord current = view.CurrentRecord(decoder);  // never a record of the earlier load
  EXPECT_EQ(current.Values, EmptyRecord().Values);
  EXPECT_EQ(current.BeaconId, "");
  EXPECT_EQ(current.RxTime, "");
  // An empty record shows zeros in each channel's own format. Channel 23 has no text for 0 and
  // stays as cleared, while channel 42 has one, "OFF".
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const char* expected = Channel(ch).rule == DisplayRule::TwoDecimals ? "0.00" : "0";
    if (ch == 23) expected = "";
    if (ch == 42) expected = "OFF";
    EXPECT_EQ(view.Box(ch).text, expected) << ch;
  }
  // Zero has a tool tip on channels 25 and 41 but none on channel 22, whose tool tip stays empty.
  EXPECT_EQ(view.Box(25).toolTip, "UNKNOWN");
  EXPECT_EQ(view.Box(41).toolTip, "safe");
  EXPECT_EQ(view.Box(22).toolTip, "");
  EXPECT_EQ(view.Label(RecordLabel::RxTime), "");
  EXPECT_EQ(view.Label(RecordLabel::BeaconId), "");
  EXPECT_EQ(view.Label(RecordLabel::ObcTime), "OBC Time: ");
  EXPECT_EQ(view.Label(RecordLabel::LastResetTime), "Last Reset Time: ");
  EXPECT_EQ(view.Label(RecordLabel::LastCmdTime), "Last Cmd Time: ");
}

BeaconRecord RecordWith(std::initializer_list<std::pair<int, double>> values) {
  BeaconRecord record;
  for (const auto& [channel, value] : values)
    record.Values[static_cast<std::size_t>(channel)] = value;
  return record;
}

// Both records go to the same view on purpose: a value without a text or tool tip of its own must
// leave the one from the record before.
TEST(RecordView, LeavesTextsAndToolTipsAloneWhereTheRulesSaySo) {
  RecordView view;
  view.ShowRecord(RecordWith({{22, 3}, {23, 2}, {25, 0}, {42, 1}}));
  EXPECT_EQ(view.Box(22).toolTip, "nominal");
  EXPECT_EQ(view.Box(23).text, "FIXED");
  EXPECT_EQ(view.Box(25).toolTip, "UNKNOWN");
  EXPECT_EQ(view.Box(42).text, "ON");

  // The 0 on channel 22 changes the number but keeps the tool tip "nominal"; the 2 on channel 42
  // is neither 0 nor 1, so "ON" stays.
  view.ShowRecord(RecordWith({{22, 0}, {23, 0}, {25, 9}, {42, 2}}));
  EXPECT_EQ(view.Box(22).text, "0");
  EXPECT_EQ(view.Box(22).toolTip, "nominal");
  EXPECT_EQ(view.Box(23).text, "FIXED");
  EXPECT_EQ(view.Box(25).text, "9");
  EXPECT_EQ(view.Box(25).toolTip, "UNKNOWN");
  EXPECT_EQ(view.Box(42).text, "ON");

  view.ClearTexts();  // an open command empties texts, not tool tips
  EXPECT_EQ(view.Box(23).text, "");
  EXPECT_EQ(view.Box(25).toolTip, "UNKNOWN");
  // The same 0 on channel 23 that kept "FIXED" above now keeps the cleared, empty text.
  view.ShowRecord(RecordWith({{23, 0}, {25, 9}}));
  EXPECT_EQ(view.Box(23).text, "");
  EXPECT_EQ(view.Box(25).toolTip, "UNKNOWN");
}

TEST(RecordView, WritesTheRecordLabels) {
  BeaconRecord record;
  record.RxTime = "2019-01-10 12:34:56.789";
  record.BeaconId = "VORMAK-1";
  record.ObcTime = "2019/01/09 12:34:56";
  RecordView view;
  view.ShowRecord(record);
  // The label stops at whole seconds: the ".789" is cut off, not rounded.
  EXPECT_EQ(view.Label(RecordLabel::RxTime), "2019-01-10 12:34:56");
  EXPECT_EQ(view.Label(RecordLabel::BeaconId), "VORMAK-1");
  EXPECT_EQ(view.Label(RecordLabel::ObcTime), "OBC Time: 2019/01/09 12:34:56");
  EXPECT_EQ(view.Label(RecordLabel::LastResetTime), "Last Reset Time: ");
}

TEST(RecordView, WritesNumbersWithItsDecimalSeparator) {
  RecordView view(',');
  // The separator does not change the format: channel 8 shows 7.2 without padding, and channel 29
  // rounds 21.456 to two decimals.
  view.ShowRecord(RecordWith({{8, 7.2}, {29, 21.456}}));
  EXPECT_EQ(view.Box(8).text, "7,2");
  EXPECT_EQ(view.Box(29).text, "21,46");
}

}  // namespace
}  // namespace vormak
