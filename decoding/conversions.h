#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decoding/frame_buffer.h"

namespace vormak {

// Byte and text conversions. None of them fails: where a conversion cannot
// give a number it gives 0.

// Eight characters "0"/"1", most significant bit first.
std::string ByteToBin(std::uint8_t b);

// A text of "0" and "1", most significant first. Any other character, or a
// sum beyond the 32-bit signed range, gives 0; so does an empty text.
std::int32_t BinToDec(std::string_view bits);

// Hexadecimal digits with an optional "0x" or "&H" prefix (either case), read
// up to the first non-digit. A value beyond the 32-bit signed range gives 0.
std::int32_t HexToLong(std::string_view text);

// `text` followed by blanks up to `width`; never cut.
std::string PadRight(std::string_view text, int width);

// Reads bytes[start..end] (0-based, inclusive) as one little-endian number
// whose last byte is the most significant; that byte is two's complement
// unless `isUnsigned`. An index outside `bytes` gives 0.
double BytesToNumber(std::span<const std::uint8_t> bytes, int start, int end, bool isUnsigned);

// Big-endian field readers over the frame buffer, `pos` being the position
// of the most significant byte.
//
// They compute directly what the byte-array and bit-text routines give for
// the same bytes (the tests hold them to it): they run for every channel of
// every beacon.
// `Bytes` is the frame buffer or a beacon's bytes: anything that answers a
// frame position with its byte.
template <class Bytes>
inline std::int32_t ReadU16(const Bytes& buf, int pos) {
  return buf[pos] * 256 + buf[pos + 1];
}
template <class Bytes>
inline std::int32_t ReadS16(const Bytes& buf, int pos) {
  const std::int32_t u = ReadU16(buf, pos);
  return u >= 32768 ? u - 65536 : u;
}
template <class Bytes>
inline double ReadU32(const Bytes& buf, int pos) {
  const std::uint32_t u = (std::uint32_t{buf[pos]} << 24) | (std::uint32_t{buf[pos + 1]} << 16) |
                          (std::uint32_t{buf[pos + 2]} << 8) | std::uint32_t{buf[pos + 3]};
  return static_cast<double>(u);
}
// The bitwise complement of the unsigned 16-bit number at `pos`.
template <class Bytes>
inline std::int32_t ReadInvU16(const Bytes& buf, int pos) {
  return 65535 - ReadU16(buf, pos);
}

// Value of one hexadecimal digit, or -1.
constexpr int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace vormak
