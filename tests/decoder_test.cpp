/*
 * Plants bytes at 1-based positions of a made-up beacon frame, runs the frame through the decoder
 * and compares the stored record with values worked out by hand. The first tests cover scaling,
 * clock texts and which positions are read; the later ones treat the decoder as a table that
 * fills, drops, empties and changes its limit. Records are numbered from 1, so the newest one has
 * the record count as its number. A reception time has to be set on the decoder before the frame
 * it belongs to is decoded.
 */
#include <gtest/gtest.h>

#include <optional>

#include "decoding/beacon_decoder.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::DecodeFrame;
using test::FrameBuilder;

// Returns a record of its own, so a test can bind it to a const reference and keep it. The record
// asked for is the one numbered by the count, which is this frame's only if the table still had
// room for it.
BeaconRecord DecodeOne(BeaconDecoder& decoder, const FrameBuilder& frame) {
  DecodeFrame(decoder, frame.bytes());
  return decoder.Record(decoder.RecordCount());
}

TEST(DecodeBeacon, ScalesChannelsFromTheirPositions) {
  BeaconDecoder decoder;
  FrameBuilder frame(138);
  // Byte pairs are read high byte first. At 69, 31 and 64 make 8000 and give 8.0; at 125, 12 and
  // 128 make 3200 and give 25.0, while 255 and 128 at 127 are the signed -128 that gives -1.0. At
  // 110 the complement of the bytes is 230, and 230 * 330 / 1023 - 50 is 24.19.
  frame.Set(30, {254, 15})
      .Set(104, {254, 15})
      .Set(69, {31, 64})
      .Set(85, {255, 254})
      .Set(125, {12, 128})
      .Set(127, {255, 128})
      .Set(99, {255, 255, 255, 255})
      .Set(110, {0xFF, 0xFF - 230})
      .Set(112, {0xFF, 0xFF - 225})
      .Set(137, {3, 1});
  const BeaconRecord& r = DecodeOne(decoder, frame);
  EXPECT_DOUBLE_EQ(r.Values[0], 1.6);
  EXPECT_EQ(r.Values[26], 8.0);
  EXPECT_EQ(r.Values[8], 8.0);
  EXPECT_EQ(r.Values[16], -2.0) << "signed; unsigned would be 65534";
  EXPECT_EQ(r.Values[35], 25.0);
  EXPECT_EQ(r.Values[36], -1.0);
  EXPECT_EQ(r.Values[24], 4294967295.0);
  EXPECT_NEAR(r.Values[29], 24.19, 0.005);
  EXPECT_NEAR(r.Values[30], 19.89, 0.005);
  EXPECT_EQ(r.Values[41], 3.0);
  EXPECT_EQ(r.Values[42], 1.0);
}

TEST(DecodeBeacon, EvaluatesFormulasLeftToRight) {
  BeaconDecoder decoder;
  FrameBuilder frame(138, 0xFF);  // complemented channels read 0 from FF FF
  frame.Set(106, {0xFF, 0xFF - 13}).Set(108, {0xFF, 0xFF - 101});
  const BeaconRecord& r = DecodeOne(decoder, frame);
  // EXPECT_EQ leaves no room for rounding, so 13 * 0.395 must match to the last bit; an equal
  // formula with its factors regrouped could round differently.
  EXPECT_EQ(r.Values[27], 13 * 0.395);
  EXPECT_EQ(r.Values[28], 101 * 0.395);
  EXPECT_EQ(r.Values[29], 0.0 * 330 / 1023 - 50);
  // A reading of 0 leaves only the offsets: -424 / 6.25 = -67.84 here and -50 on the line above.
  EXPECT_EQ(r.Values[31], (0.0 * 2493 / 1023 - 424) / 6.25);
}

TEST(DecodeBeacon, WritesClockTextsAndIdentifier) {
  BeaconDecoder decoder;
  decoder.CurrentTimestamp = "2019-01-10 12:34:56";
  FrameBuilder frame(138);
  frame.Set(22, {'V', 0, 0xFF, 'R', 0xC0, 'A', 'K', '1'})
      .Set(38, {7, 227, 1, 9, 12, 34, 56})
      .Set(49, {0, 5, 150, 0, 0, 9, 255})
      .Set(62, {255, 255, 12, 31, 23, 59, 59});
  const BeaconRecord& r = DecodeOne(decoder, frame);
  // 7 and 227 make the year: 7 * 256 + 227 = 2019. The parts are not checked as a date, so month
  // 150 and second 255 below are written as they come; one-digit parts get a leading zero, the
  // year does not.
  EXPECT_EQ(r.ObcTime, "2019/01/09 12:34:56");
  EXPECT_EQ(r.LastResetTime, "5/150/00 00:09:255");
  EXPECT_EQ(r.LastCmdTime, "65535/12/31 23:59:59");
  // The length is given because the text holds a zero byte, which would end it after "V". The
  // literal is split because the A would otherwise be read as another hex digit of \xC0.
  EXPECT_EQ(r.BeaconId, std::string("V\0\xFFR\xC0"
                                    "AK1",
                                    8));
  EXPECT_EQ(r.RxTime, "2019-01-10 12:34:56");
}

TEST(DecodeBeacon, TakesAnEmptyReceptionTimeAsItIs) {
  BeaconDecoder decoder;
  EXPECT_EQ(DecodeOne(decoder, FrameBuilder(137)).RxTime, "");
}

// The decoder looks at positions 22 to 117, 120, 121 and 124 to 138 only.
TEST(DecodeBeacon, IgnoresPositionsOutsideTheBeacon) {
  BeaconDecoder decoder;
  FrameBuilder zeros(512, 0);
  FrameBuilder ones(512, 0xFF);
  FrameBuilder mixed(512, 0xFF);
  for (int pos = 1; pos <= 512; ++pos) {
    const bool read =
        (pos >= 22 && pos <= 117) || pos == 120 || pos == 121 || (pos >= 124 && pos <= 138);
    // Positions that count become 0 and the rest stay 0xFF, so this record equals the all-zero
    // frame's only if the bytes outside the list have no effect.
    if (read) mixed.Set(pos, {0});
  }
  DecodeFrame(decoder, zeros.bytes());
  DecodeFrame(decoder, mixed.bytes());
  DecodeFrame(decoder, ones.bytes());
  const BeaconRecord& a = decoder.Record(1);
  const BeaconRecord& b = decoder.Record(2);
  EXPECT_EQ(a.Values, b.Values);
  EXPECT_EQ(a.BeaconId, b.BeaconId);
  EXPECT_EQ(a.ObcTime, b.ObcTime);
  EXPECT_NE(a.Values, decoder.Record(3).Values) << "the filled frame must differ somewhere";
}

TEST(DecodeBeacon, KeepsTheTableAtFiveThousandAndCountsTheRest) {
  BeaconDecoder decoder;
  FrameBuilder frame(138);
  for (int i = 0; i < kMaxRecords; ++i) {
    // Numbers the beacons through channel 5, high byte first, so that a record can be told from
    // its neighbours: i = 4999 is sent as 0, 0, 19, 135.
    frame.Set(56, {0, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)});
    DecodeFrame(decoder, frame.bytes());
  }
  ASSERT_EQ(decoder.RecordCount(), kMaxRecords);
  EXPECT_TRUE(decoder.TableFull());
  EXPECT_EQ(decoder.DroppedBeacons(), 0u);

  // A value no earlier beacon had: if a dropped beacon overwrote the last slot, channel 5 there
  // would read 4294967295.
  frame.Set(56, {0xFF, 0xFF, 0xFF, 0xFF});
  DecodeFrame(decoder, frame.bytes());
  DecodeFrame(decoder, frame.bytes());
  EXPECT_EQ(decoder.RecordCount(), kMaxRecords);
  EXPECT_EQ(decoder.DroppedBeacons(), 2u);
  EXPECT_EQ(decoder.Record(kMaxRecords).Values[5], kMaxRecords - 1) << "last slot unchanged";

  decoder.EmptyTable();
  EXPECT_EQ(decoder.RecordCount(), 0);
  EXPECT_EQ(decoder.DroppedBeacons(), 0u);
  frame.Set(56, {0, 0, 0, 42});
  DecodeFrame(decoder, frame.bytes());
  ASSERT_EQ(decoder.RecordCount(), 1) << "an emptied table takes records again";
  EXPECT_EQ(decoder.Record(1).Values[5], 42);
  EXPECT_EQ(decoder.DroppedBeacons(), 0u);
}

TEST(DecodeBeacon, KeepsEveryReceptionTimeExactly) {
  // Plain UTC times are kept as numbers, any other text as it is.
  const char* const times[] = {"",
                               "2024-12-11 06:53:20",
                               "2024-12-11 06:53:20",
                               "2000-02-29 00:00:00",
                               "1969-12-31 23:59:59",
                               "0000-01-01 00:00:00",
                               "9999-12-31 23:59:59",
                               "2024-02-30 00:00:00",
                               "2024-12-11 06:53:20 ",
                               "2024-12-11T06:53:20",
                               "2024-12-11 24:00:00",
                               "x",
                               "x",
                               "2019-01-10 12:34:56\xFF trailing bytes"};
  // Texts that merely resemble a time must come back unchanged: 2024-02-30 may not turn into
  // 2024-03-01, nor may a trailing space vanish. The repeated entries check that equal times in a
  // row are kept for each record.
  BeaconDecoder decoder;
  for (const char* time : times) {
    decoder.CurrentTimestamp = time;
    DecodeFrame(decoder, FrameBuilder(138).bytes());
  }
  // A wrong count ends the test here, since the loop below indexes the array by record number.
  ASSERT_EQ(decoder.RecordCount(), static_cast<int>(std::size(times)));
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    EXPECT_EQ(decoder.RxTime(r), times[r - 1]) << r;
    EXPECT_EQ(decoder.Record(r).RxTime, times[r - 1]) << r;
  }
}

TEST(DecodeBeacon, GivesTheSecondsOfEveryReceptionTimeThatReadsAsOne) {
  struct Case {
    const char* time;
    // -1 is a real time, the second before 1970, so a text that cannot be read as a time needs
    // nullopt rather than a reserved number.
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"2024-12-11 06:53:20", 1733900000},
      {"1970-01-01 00:00:00", 0},
      {"1969-12-31 23:59:59", -1},
      {"2024-12-11 06:53:20.125", 1733900000},  // a text, its time still read
      {"2024-12-11 06:53:20 UTC", 1733900000},
      {"2024-12-11T06:53:20", std::nullopt},
      {"2024-02-30 00:00:00", std::nullopt},
      {"", std::nullopt},
      {"2024-12-11", std::nullopt},
  };
  BeaconDecoder decoder;
  for (const Case& c : cases) {
    decoder.CurrentTimestamp = c.time;
    DecodeFrame(decoder, FrameBuilder(138).bytes());
  }
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    EXPECT_EQ(decoder.RxSeconds(r), cases[r - 1].seconds) << cases[r - 1].time;
  }
  const std::uint64_t before = decoder.TableId();
  decoder.EmptyTable();
  EXPECT_NE(decoder.TableId(), before) << "what was worked out of the old table is stale";
}

TEST(DecodeBeacon, TakesTheLimitTheUserSets) {
  BeaconDecoder decoder;
  EXPECT_EQ(decoder.MaxRecords(), kMaxRecords);
  decoder.SetMaxRecords(3);
  for (int i = 0; i < 5; ++i) DecodeFrame(decoder, FrameBuilder(138).bytes());
  EXPECT_EQ(decoder.RecordCount(), 3);
  EXPECT_EQ(decoder.DroppedBeacons(), 2u);
  decoder.EmptyTable();
  EXPECT_EQ(decoder.MaxRecords(), 3) << "the limit outlives a load";
  // Limits out of range are clamped, not refused: 0 becomes 1, and one more than kLargestTable
  // becomes kLargestTable.
  decoder.SetMaxRecords(0);
  EXPECT_EQ(decoder.MaxRecords(), 1);
  decoder.SetMaxRecords(kLargestTable + 1);
  EXPECT_EQ(decoder.MaxRecords(), kLargestTable);
  // Across the blocks the table is kept in.
  decoder.SetMaxRecords(200'000);
  FrameBuilder frame(138);
  for (int i = 0; i < 150'000; ++i) {
    // Counts past 65535 need a third byte: i = 65536 is sent as 0, 1, 0, 0. The table was emptied
    // above, so record r holds r - 1.
    frame.Set(56, {0, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                   static_cast<std::uint8_t>(i)});
    DecodeFrame(decoder, frame.bytes());
  }
  for (const int r : {1, 65536, 65537, 131073, 150000}) EXPECT_EQ(decoder.Value(r, 5), r - 1);
}

TEST(EmptyRecord, HoldsZerosAndEmptyTexts) {
  const BeaconRecord& r = EmptyRecord();
  for (const double v : r.Values) EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(r.RxTime.empty());
  EXPECT_TRUE(r.BeaconId.empty());
  EXPECT_TRUE(r.ObcTime.empty());
}

}  // namespace
}  // namespace vormak
