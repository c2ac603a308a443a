#include "decoding/value_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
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
    const ValueColumns::Mask mask = decoder.Columns().Prepare(decoder, {}, "odd", odd);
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

TEST(ValueColumns, MakeAMaskInTheSamePassAsTheColumns) {
  std::mt19937 random(7);
  BeaconDecoder decoder;
  AppendRandomBeacons(decoder, 1000, random);
  const auto odd = [](const BeaconBytes& bytes) { return bytes[40] % 2 == 1; };
  const auto every = [](const BeaconBytes&) { return true; };
  const auto expectMask = [&](const ValueColumns::Mask& mask, const std::string& what) {
    ASSERT_EQ(mask.passes.size(), static_cast<std::size_t>(decoder.RecordCount()) + 1) << what;
    for (int r = 1; r <= decoder.RecordCount(); ++r) {
      ASSERT_EQ(mask.passes[static_cast<std::size_t>(r)] != 0, odd(decoder.Bytes(r)))
          << what << " record " << r;
    }
    EXPECT_FALSE(mask.all) << what;
  };
  const int first[] = {8};
  decoder.Columns().Prepare(decoder, first);
  expectMask(decoder.Columns().Prepare(decoder, {}, "odd", odd), "a small table");
  // Enough records for two threads; the mask and the columns each taken
  // up from where they stood.
  AppendRandomBeacons(decoder, 150'000, random);
  const int channels[] = {8, 26, 4};
  expectMask(decoder.Columns().Prepare(decoder, channels, "odd", odd), "with the columns");
  EXPECT_TRUE(decoder.Columns().Prepare(decoder, channels, "every", every).all);
  ExpectColumnsAsDecoded(decoder, "made with a mask");
}

// The records ForEachOutside hands on, worked out one record at a time.
std::vector<int> RecordsSeen(const ValueColumns::Column& column, double low, double high,
                             const std::function<bool(int, double)>& f) {
  std::vector<int> seen;
  bool watching = false;
  for (int r = 1; r <= column.Count(); ++r) {
    const double v = column.Value(r);
    if (!watching && v >= low && v <= high) continue;
    seen.push_back(r);
    watching = f(r, v);
  }
  return seen;
}

TEST(ValueColumns, PassOverValuesWithinBoundsOnlyWhileNotAskedForEveryValue) {
  std::mt19937 random(8);
  BeaconDecoder decoder;
  AppendRandomBeacons(decoder, 20'000, random);
  // After a value, every value is asked for until one whose record and
  // value make a multiple of five.
  const auto asks = [](int r, double v) {
    return static_cast<long long>(r + std::fabs(v) * 1000) % 5 != 0;
  };
  constexpr double kOpen = std::numeric_limits<double>::infinity();
  // Every field kind and scaling: InvU16 volts, a byte, thousandths, S16,
  // U32, bus volts, radio current, two temperatures, solar temperature.
  for (const int ch : {0, 6, 8, 16, 4, 26, 27, 30, 35}) {
    std::vector<double> values;
    for (int r = 1; r <= decoder.RecordCount(); ++r) values.push_back(decoder.Value(r, ch));
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
      return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
    };
    const std::pair<double, double> bounds[] = {
        {at(0.01), at(0.99)},                        // on values the column holds
        {at(0.001), at(0.999)},                      // long runs within
        {std::nextafter(at(0.02), kOpen), at(0.5)},  // between two raw steps
        {-kOpen, at(0.97)},                          // open below
        {at(0.03), kOpen},                           // open above
        {at(0.6), at(0.4)},                          // nothing within
        {-kOpen, kOpen},                             // everything within
    };
    const ValueColumns::Column column = decoder.Columns().Of(decoder, ch);
    for (const auto& [low, high] : bounds) {
      std::vector<int> seen;
      column.ForEachOutside(1, column.Count(), low, high, [&](int r, double v) {
        EXPECT_EQ(v, decoder.Value(r, ch));
        seen.push_back(r);
        return asks(r, v);
      });
      ASSERT_EQ(seen, RecordsSeen(column, low, high, asks))
          << "channel " << ch << " within " << low << ".." << high;
    }
  }
}

// Passing values over by their raw field holds only while no scaling falls
// as its field rises.
TEST(ValueColumns, NoChannelsScalingFallsAsItsFieldRises) {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ChannelInfo& info = Channel(ch);
    const double lowest = info.reader == FieldReader::S16 ? -32768 : 0;
    const double highest = info.reader == FieldReader::Byte  ? 255
                           : info.reader == FieldReader::S16 ? 32767
                           : info.reader == FieldReader::U32 ? 4294967295.0
                                                             : 65535;
    // Every field of up to 16 bits; for 32 bits steps across the range and
    // both ends.
    const double step = info.reader == FieldReader::U32 ? 65521 : 1;
    double before = info.scale(lowest);
    for (double raw = lowest + step; raw <= highest; raw += step) {
      const double value = info.scale(raw);
      ASSERT_LE(before, value) << info.caption << " at " << raw;
      before = value;
    }
    ASSERT_LE(before, info.scale(highest)) << info.caption;
  }
}

}  // namespace
}  // namespace vormak
