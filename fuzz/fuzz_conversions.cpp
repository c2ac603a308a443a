// The text and number conversions with any input, against long-hand
// versions of what they must give.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "decoding/conversions.h"
#include "decoding/number_format.h"

namespace {

std::int64_t LongHandHex(std::string_view t) {
  if (t.size() >= 2 && ((t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) ||
                        (t[0] == '&' && (t[1] == 'h' || t[1] == 'H')))) {
    t.remove_prefix(2);
  }
  std::int64_t v = 0;
  for (const char c : t) {
    const int d = vormak::HexDigitValue(static_cast<unsigned char>(c));
    if (d < 0) break;
    v = v * 16 + d;
    if (v > INT32_MAX) return 0;
  }
  return v;
}

std::int64_t LongHandBin(std::string_view t) {
  std::int64_t v = 0;
  for (const char c : t) {
    if (c != '0' && c != '1') return 0;
    v = v * 2 + (c - '0');
    if (v > INT32_MAX) return 0;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (vormak::HexToLong(text) != LongHandHex(text)) __builtin_trap();
  if (vormak::BinToDec(text) != LongHandBin(text)) __builtin_trap();
  if (vormak::PadRight(text, static_cast<int>(size % 300)).size() < size) __builtin_trap();

  if (size >= 8) {
    double v;
    std::memcpy(&v, data, sizeof v);
    std::string exact;
    vormak::detail::AppendTwoDecimalsExact(exact, v, ',');
    if (vormak::FormatTwoDecimals(v, ',') != exact) __builtin_trap();
    const std::string number = vormak::FormatNumber(v, '.');
    if (std::isfinite(v)) {
      if (number.find_first_of("eE") != std::string::npos) __builtin_trap();
      // Fifteen digits are exact to within 5e-15 of the value; read back in
      // long double, since rounding the largest doubles up overflows a double.
      const long double back = std::strtold(number.c_str(), nullptr);
      if (std::fabs(back - v) > std::fabs(static_cast<long double>(v)) * 1e-14L) __builtin_trap();
    }
  }
  return 0;
}
