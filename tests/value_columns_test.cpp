#include "decoding/value_columns.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

// Beacons of random bytes: every field kind, signs and widths included.
void AppendRandomBeacons(BeaconDecoder& decoder, int count, std::mt19937& random) {
  for (int i = 0; i < count; ++i) {
    test::Bytes frame(138);
    for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(random());
    test::DecodeFrame(decoder, frame);
  }
}

void ExpectColumnsAsDecoded(const BeaconDecoder& decoder, const std::string& what) {
  std::vector<int> all(kChannelCount);
  std::iota(all.begin(), all.end(), 0);
  decoder.Columns().Prepare(decoder, all);
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ValueColumns::Column column = decoder.Columns().Of(decoder, ch);
    ASSERT_EQ(column.Count(), decoder.RecordCount()) << what;
    int next = 1;
    column.ForEach(1, column.Count(), [&](int r, double v) {
      ASSERT_EQ(r, next++);
      // Bit for bit the value decoded from the record, as every reader had it.
      ASSERT_EQ(v, decoder.Value(r, ch)) << what << " channel " << ch << " record " << r;
      ASSERT_EQ(column.Value(r), v);
    });
    ASSERT_EQ(next, decoder.RecordCount() + 1);
  }
}

TEST(ValueColumns, HoldEveryChannelsValuesAsDecodedAndFollowAppendedRecords) {
  std::mt19937 random(5);
  BeaconDecoder decoder;
  decoder.SetMaxRecords(200'000);
  const int channel[] = {8};
  decoder.Columns().Prepare(decoder, channel);  // an empty table
  EXPECT_EQ(decoder.Columns().Of(decoder, 8).Count(), 0);
  AppendRandomBeacons(decoder, 1000, random);
  ExpectColumnsAsDecoded(decoder, "a table");
  EXPECT_EQ(decoder.Columns().BytesPerRecord(), 84u) << "each field in its own width";
  // Records appended, past the limit the columns were made for, and enough
  // of them for two threads.
  AppendRandomBeacons(decoder, 5, random);
  ExpectColumnsAsDecoded(decoder, "five more");
  decoder.SetMaxRecords(kLargestTable);
  AppendRandomBeacons(decoder, 200'000, random);
  ExpectColumnsAsDecoded(decoder, "grown past the limit");
}

TEST(ValueColumns, AColumnOfAnEmptiedTableIsNeverUsedAgain) {
  std::mt19937 random(6);
  BeaconDecoder decoder;
  AppendRandomBeacons(decoder, 300, random);
  const int channel[] = {8};
  decoder.Columns().Prepare(decoder, channel);
  ASSERT_EQ(decoder.Columns().BytesPerRecord(), 2u);
  const auto odd = [](const BeaconBytes& bytes) { return bytes[40] % 2 == 1; };
  const auto expectMask = [&](const std::string& what) {
    const ValueColumns::Mask mask = decoder.Columns().MaskOf(decoder, "odd", odd);
    ASSERT_EQ(mask.passes.size(), static_cast<std::size_t>(decoder.RecordCount()) + 1) << what;
    bool all = true;
    for (int r = 1; r <= decoder.RecordCount(); ++r) {
      ASSERT_EQ(mask.passes[static_cast<std::size_t>(r)] != 0, odd(decoder.Bytes(r))) << what;
      all = all && odd(decoder.Bytes(r));
    }
    EXPECT_EQ(mask.all, all) << what;
  };
  expectMask("first load");
  // A new load into the same decoder: as many records, other values.
  decoder.EmptyTable();
  expectMask("after a new load");
  EXPECT_EQ(decoder.Columns().BytesPerRecord(), 0u) << "dropped with the table";
  AppendRandomBeacons(decoder, 300, random);
  expectMask("as many records again");
  ExpectColumnsAsDecoded(decoder, "after a new load");
  // A table that takes another's place: its own columns, not the other's.
  BeaconDecoder other;
  AppendRandomBeacons(other, 300, random);
  other.Columns().Prepare(other, channel);
  decoder = std::move(other);
  ExpectColumnsAsDecoded(decoder, "moved in");
  // Columns asked of one table for another are made for that one.
  BeaconDecoder third;
  AppendRandomBeacons(third, 300, random);
  const ValueColumns::Column column = decoder.Columns().Of(third, 8);
  for (int r = 1; r <= 300; ++r) ASSERT_EQ(column.Value(r), third.Value(r, 8));
}

}  // namespace
}  // namespace vormak
