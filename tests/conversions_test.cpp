/*
 * Checks the conversions between bytes, bit text, hex text and numbers against worked values, then
 * checks the frame field readers built on the same ideas. The reader tests place bytes in a
 * FrameBuffer through BufferWith and read them back by position, counted from 1. Their results are
 * compared first with fixed numbers, then with BytesToNumber and BinToDec for every pair of bytes,
 * so a change to either of those routines can fail the reader tests too. The last test covers what
 * the buffer holds outside the stored frame.
 */
#include "decoding/conversions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vormak {
namespace {

TEST(ByteToBin, WritesEightBitsMostSignificantFirst) {
  EXPECT_EQ(ByteToBin(5), "00000101");
  EXPECT_EQ(ByteToBin(128), "10000000");
  EXPECT_EQ(ByteToBin(0), "00000000");
  EXPECT_EQ(ByteToBin(255), "11111111");
}

// One character other than 0 or 1, a blank included, makes the whole result 0. The value sets the
// limit, not the length: 43 characters with 40 leading zeros still give 5, while a 1 and 31 zeros
// is 2147483648 and gives 0.
TEST(BinToDec, ReadsBitsOrGivesZero) {
  const struct {
    std::string text;
    std::int32_t expected;
  } cases[] = {
      {"0000000111110000", 496},
      {"", 0},
      {"012", 0},
      {"1 1", 0},
      {"1", 1},
      {"1111111111111111", 65535},
      {std::string(31, '1'), 2147483647},
      {"1" + std::string(31, '0'), 0},  // beyond the signed 32-bit range
      {std::string(40, '0') + "101", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(BinToDec(c.text), c.expected) << '"' << c.text << '"';
}

// Unlike BinToDec, a bad character ends the number and keeps what came before it, so "1Z" is 1.
// Values above 2147483647 give 0 instead of turning negative.
TEST(HexToLong, ReadsPrefixesAndStopsAtTheFirstNonDigit) {
  const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"A8", 168},
      {"a8", 168},
      {"0xA8", 168},
      {"0Xa8", 168},
      {"&HA8", 168},
      {"&ha8", 168},
      {"", 0},
      {"ZZ", 0},
      {"1Z", 1},
      {"F", 15},
      {"0x", 0},
      {"&H", 0},
      {"7FFFFFFF", 2147483647},
      {"80000000", 0},
      {"FFFFFFFFFF", 0},
      {"000000000000000000FF", 255},
      {" A", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToLong(c.text), c.expected) << '"' << c.text << '"';
}

TEST(PadRight, FillsWithBlanksAndNeverCuts) {
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(PadRight("abc", 3), "abc");
  EXPECT_EQ(PadRight("", 2), "  ");
  EXPECT_EQ(PadRight("x", -4), "x");
}

TEST(BytesToNumber, ReadsLeastSignificantFirstWithSignedTopByte) {
  // Both indexes are inclusive. Bytes 0 to 1 give 2 + 1 * 256 = 258; bytes 2 to 3 give 0 + 128 *
  // 256 = 32768, or 32768 - 65536 = -32768 when signed.
  const std::array<std::uint8_t, 4> bytes = {2, 1, 0, 128};
  EXPECT_EQ(BytesToNumber(bytes, 0, 1, true), 258);
  EXPECT_EQ(BytesToNumber(bytes, 2, 3, true), 32768);
  EXPECT_EQ(BytesToNumber(bytes, 2, 3, false), -32768);
  EXPECT_EQ(BytesToNumber(bytes, 0, 3, true), 2147483648.0 + 258);
  EXPECT_EQ(BytesToNumber(bytes, 0, 4, true), 0) << "end outside the array";
  EXPECT_EQ(BytesToNumber(bytes, -1, 1, true), 0) << "start outside the array";
}

// Places the values from pos onward in an otherwise zero frame. pos counts from 1, so it must be
// at least 1, and the values must fit in kSize.
FrameBuffer BufferWith(int pos, std::initializer_list<std::uint8_t> values) {
  std::array<std::uint8_t, FrameBuffer::kSize> frame{};
  std::size_t i = static_cast<std::size_t>(pos - 1);
  for (const std::uint8_t v : values) frame[i++] = v;
  FrameBuffer buf;
  buf.StoreFrame(1, frame);
  return buf;
}

TEST(FieldReaders, ReadBigEndianNumbers) {
  // For 255, 200: unsigned 255 * 256 + 200 = 65480, signed 65480 - 65536 = -56, inverted 65535 -
  // 65480 = 55.
  const struct {
    std::uint8_t hi, lo;
    std::int32_t u16, s16, inv;
  } cases[] = {
      {1, 2, 258, 258, 65277}, {128, 0, 32768, -32768, 32767}, {255, 255, 65535, -1, 0},
      {0, 0, 0, 0, 65535},     {255, 200, 65480, -56, 55},     {254, 15, 65039, -497, 496},
  };
  for (const auto& c : cases) {
    const FrameBuffer buf = BufferWith(100, {c.hi, c.lo});
    EXPECT_EQ(ReadU16(buf, 100), c.u16) << int(c.hi) << ' ' << int(c.lo);
    EXPECT_EQ(ReadS16(buf, 100), c.s16) << int(c.hi) << ' ' << int(c.lo);
    EXPECT_EQ(ReadInvU16(buf, 100), c.inv) << int(c.hi) << ' ' << int(c.lo);
  }
  EXPECT_EQ(ReadU32(BufferWith(10, {128, 0, 0, 0}), 10), 2147483648.0);
  EXPECT_EQ(ReadU32(BufferWith(10, {255, 255, 255, 255}), 10), 4294967295.0);
  EXPECT_EQ(ReadU32(BufferWith(10, {1, 2, 3, 4}), 10), 16909060.0);
}

// The readers compute directly what the array and bit-text routines they
// stand for give; hold them to it for every 16-bit pattern.
TEST(FieldReaders, AgreeWithTheByteArrayAndBitTextRoutines) {
  for (int hi = 0; hi < 256; ++hi) {
    for (int lo = 0; lo < 256; ++lo) {
      const auto h = static_cast<std::uint8_t>(hi);
      const auto l = static_cast<std::uint8_t>(lo);
      const FrameBuffer buf = BufferWith(7, {h, l});
      // The frame holds the high byte first, BytesToNumber wants the low byte first, hence the
      // swap.
      const std::array<std::uint8_t, 2> reversed = {l, h};
      ASSERT_EQ(ReadU16(buf, 7), BytesToNumber(reversed, 0, 1, true));
      ASSERT_EQ(ReadS16(buf, 7), BytesToNumber(reversed, 0, 1, false));
      std::string inverted;
      for (const char bit : ByteToBin(h) + ByteToBin(l)) inverted += bit == '0' ? '1' : '0';
      ASSERT_EQ(ReadInvU16(buf, 7), BinToDec(inverted));
    }
  }
}

TEST(FrameBuffer, PositionsPastTheStoredFrameReadZero) {
  FrameBuffer buf;
  const std::array<std::uint8_t, 600> longFrame = [] {
    std::array<std::uint8_t, 600> a{};
    a.fill(7);
    return a;
  }();
  buf.StoreFrame(1, longFrame);
  EXPECT_EQ(buf[1], 7);
  EXPECT_EQ(buf[512], 7);
  EXPECT_EQ(buf[513], 0) << "only 512 positions";

  const std::array<std::uint8_t, 3> shortFrame = {1, 2, 3};
  // Stored from position 2, the three bytes fill 2 to 4. The sevens left from the longer frame
  // must be cleared after them, or stale bytes would read as data.
  buf.StoreFrame(2, shortFrame);
  EXPECT_EQ(buf[1], 7) << "position 1 is left to the KISS command byte";
  EXPECT_EQ(buf[2], 1);
  EXPECT_EQ(buf[4], 3);
  for (int pos = 5; pos <= 512; ++pos) ASSERT_EQ(buf[pos], 0) << pos;

  buf.StoreFrame(1, shortFrame);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(buf[4], 0);
}

}  // namespace
}  // namespace vormak
