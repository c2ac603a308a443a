/*
 * Turns bytes into bit text, and digit texts or byte ranges into numbers. The functions share no
 * state, and a result of 0 may be a real zero or input that could not be converted, so a caller
 * who must tell them apart has to check the input first.
 */
#include "decoding/conversions.h"

#include <array>
#include <limits>

namespace vormak {

std::string ByteToBin(std::uint8_t b) {
  std::string bits(8, '0');
  for (int i = 0; i < 8; ++i) {
    // Bit 7 goes to index 0, so 5 gives "00000101".
    if (b & (0x80 >> i)) bits[static_cast<std::size_t>(i)] = '1';
  }
  return bits;
}

std::int32_t BinToDec(std::string_view bits) {
  std::int64_t sum = 0;
  const std::size_t n = bits.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bits[i];
    if (c != '0' && c != '1') return 0;
    if (c == '1') {
      const std::size_t power = n - 1 - i;
      // Checked only for a "1", so leading zeros may be of any number.
      if (power > 30) return 0;
      sum += std::int64_t{1} << power;
      if (sum > std::numeric_limits<std::int32_t>::max()) return 0;
    }
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t HexToLong(std::string_view text) {
  if (text.size() >= 2) {
    const char a = text[0];
    const char b = text[1];
    if ((a == '0' && (b == 'x' || b == 'X')) || (a == '&' && (b == 'h' || b == 'H'))) {
      text.remove_prefix(2);
    }
  }
  std::int64_t value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(static_cast<unsigned char>(c));
    if (digit < 0) break;
    value = value * 16 + digit;
    // Checking after each digit keeps the 64-bit value from overflowing however long the text;
    // "0x1Fz" gives 1 * 16 + 15 = 31.
    if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  }
  return static_cast<std::int32_t>(value);
}

std::string PadRight(std::string_view text, int width) {
  std::string padded(text);
  // The sign is tested first, as a negative width would turn into a huge size in the cast.
  if (width > 0 && static_cast<std::size_t>(width) > padded.size()) {
    padded.resize(static_cast<std::size_t>(width), ' ');
  }
  return padded;
}

double BytesToNumber(std::span<const std::uint8_t> bytes, int start, int end, bool isUnsigned) {
  const auto inside = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < bytes.size(); };
  if (!inside(start) || (end > start && !inside(end))) return 0;
  double value = bytes[static_cast<std::size_t>(start)];
  double weight = 1;
  for (int i = start + 1; i <= end; ++i) {
    weight *= 256;
    const int b = bytes[static_cast<std::size_t>(i)];
    // Only the last byte carries the sign: 0x34, 0xFF gives 52 - 256 = -204 signed, and 52 + 65280
    // = 65332 unsigned.
    value += ((i == end && !isUnsigned && b >= 128) ? b - 256 : b) * weight;
  }
  return value;
}

}  // namespace vormak
