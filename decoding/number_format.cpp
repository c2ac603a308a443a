#include "decoding/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vormak {
namespace {

constexpr int kSignificant = 15;

// value = (negative ? -1 : 1) * d0.d1...d14 * 10^exponent, rounded to 15
// significant digits the way printf rounds the exact binary value.
struct Decimal15 {
  bool negative = false;
  int exponent = 0;
  char digits[kSignificant] = {};

  char DigitAt(int i) const { return (i >= 0 && i < kSignificant) ? digits[i] : '0'; }
};

Decimal15 ToDecimal15(double value) {
  char buf[40];
  const auto result =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, kSignificant - 1);
  Decimal15 d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  d.digits[0] = *p++;
  ++p;  // the point
  for (int i = 1; i < kSignificant; ++i) d.digits[i] = *p++;
  ++p;  // 'e'
  std::from_chars(*p == '+' ? p + 1 : p, result.ptr, d.exponent);
  return d;
}

bool IsSmallWhole(double value) { return std::fabs(value) < 1e15 && value == std::trunc(value); }

void AppendInteger(std::string& out, std::int64_t n) {
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, result.ptr);
}

bool AppendNonFinite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
  } else {
    return false;
  }
  return true;
}

}  // namespace

void AppendNumber(std::string& out, double value, char decimalSeparator) {
  if (AppendNonFinite(out, value)) return;
  if (IsSmallWhole(value)) {
    AppendInteger(out, static_cast<std::int64_t>(value));
    return;
  }
  const Decimal15 d = ToDecimal15(value);
  int used = kSignificant;
  while (used > 1 && d.digits[used - 1] == '0') --used;
  if (d.negative) out += '-';
  if (d.exponent >= 0) {
    const int intDigits = d.exponent + 1;
    for (int i = 0; i < intDigits; ++i) out += d.DigitAt(i);
    if (used > intDigits) {
      out += decimalSeparator;
      out.append(d.digits + intDigits, d.digits + used);
    }
  } else {
    out += '0';
    out += decimalSeparator;
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, d.digits + used);
  }
}

void AppendTwoDecimals(std::string& out, double value, char decimalSeparator) {
  if (AppendNonFinite(out, value)) return;
  if (IsSmallWhole(value)) {
    AppendInteger(out, static_cast<std::int64_t>(value));  // -0 becomes 0
    out += decimalSeparator;
    out += "00";
    return;
  }
  const Decimal15 d = ToDecimal15(value);
  // The digits from the units (or the leading digit) down to the hundredths,
  // then rounding on the next one.
  std::string digits;
  for (int i = d.exponent >= 0 ? 0 : d.exponent; i <= d.exponent + 2; ++i) {
    digits += d.DigitAt(i);
  }
  if (d.DigitAt(d.exponent + 3) >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i--)] = '0';
    }
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
    }
  }
  const std::size_t split = digits.size() - 2;
  if (d.negative && digits.find_first_not_of('0') != std::string::npos) out += '-';
  out.append(digits, 0, split);
  out += decimalSeparator;
  out.append(digits, split, 2);
}

std::string FormatNumber(double value, char decimalSeparator) {
  std::string out;
  AppendNumber(out, value, decimalSeparator);
  return out;
}

std::string FormatTwoDecimals(double value, char decimalSeparator) {
  std::string out;
  AppendTwoDecimals(out, value, decimalSeparator);
  return out;
}

}  // namespace vormak
