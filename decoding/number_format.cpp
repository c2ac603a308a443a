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

namespace {

// Written back to front in one piece: a table is mostly numbers.
void AppendCents(std::string& out, bool negative, std::uint64_t cents, char decimalSeparator) {
  char buf[32];
  char* p = buf + sizeof buf;
  *--p = static_cast<char>('0' + cents % 10);
  *--p = static_cast<char>('0' + cents / 10 % 10);
  *--p = decimalSeparator;
  std::uint64_t whole = cents / 100;
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative && cents != 0) *--p = '-';
  out.append(p, buf + sizeof buf);
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kIntegerPowersOfTen[] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000};

// The "0.00" pattern without going through text, for values from 0.001 up to
// 1e12: the 15 significant digits come from one multiplication by a power of
// ten, whose rounding error stays below 0.07 of a unit in the last digit. A
// value whose digits lie within that of a tie, or whose exponent is in
// doubt, is left to the exact path.
bool AppendTwoDecimalsFast(std::string& out, double value, char decimalSeparator) {
  const double x = std::fabs(value);
  if (std::isnan(x)) return false;
  if (x < 9e-4) {  // fifteen digits of anything below this round to 0.00
    AppendCents(out, false, 0, decimalSeparator);
    return true;
  }
  if (x < 1e-3 || x >= 1e12) return false;
  int exponent = 0;  // x lies in [10^exponent, 10^(exponent + 1)), or nearly
  if (x >= 1) {
    while (exponent < 11 && x >= kPowersOfTen[exponent + 1]) ++exponent;
  } else {
    exponent = -1;
    while (exponent > -3 && x * kPowersOfTen[-exponent] < 1) --exponent;
  }
  const double scale = kPowersOfTen[14 - exponent];
  const double digits = x * scale;  // 15 significant digits and a fraction
  if (digits < 1.00001e14 || digits >= 0.99999e15) return false;  // near a power of ten
  const double whole = std::floor(digits);
  const double fraction = digits - whole;
  if (std::fabs(fraction - 0.5) < 0.07) return false;
  const auto n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  const std::uint64_t unit = kIntegerPowersOfTen[12 - exponent];  // one cent in digits
  const std::uint64_t cents = n / unit + (2 * (n % unit) >= unit ? 1 : 0);
  AppendCents(out, value < 0, cents, decimalSeparator);
  return true;
}

}  // namespace

void AppendTwoDecimals(std::string& out, double value, char decimalSeparator) {
  if (IsSmallWhole(value)) {
    // Most values of a table are whole: written back to front in one piece.
    const auto n = static_cast<std::int64_t>(value);  // -0 becomes 0
    char buf[24];
    char* p = buf + sizeof buf;
    *--p = '0';
    *--p = '0';
    *--p = decimalSeparator;
    std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (n < 0) *--p = '-';
    out.append(p, buf + sizeof buf);
    return;
  }
  if (AppendTwoDecimalsFast(out, value, decimalSeparator)) return;
  detail::AppendTwoDecimalsExact(out, value, decimalSeparator);
}

namespace detail {

void AppendTwoDecimalsExact(std::string& out, double value, char decimalSeparator) {
  out += FormatDecimals(value, 2, decimalSeparator);
}

}  // namespace detail

std::string FormatDecimals(double value, int places, char decimalSeparator) {
  std::string out;
  if (AppendNonFinite(out, value)) return out;
  const Decimal15 d = ToDecimal15(value);
  // The digits from the units (or the leading digit) down to the last
  // place, then rounding on the next one.
  std::string digits;
  for (int i = d.exponent >= 0 ? 0 : d.exponent; i <= d.exponent + places; ++i) {
    digits += d.DigitAt(i);
  }
  if (d.DigitAt(d.exponent + places + 1) >= '5') {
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
  const std::size_t split = digits.size() - static_cast<std::size_t>(places);
  if (d.negative && digits.find_first_not_of('0') != std::string::npos) out += '-';
  out.append(digits, 0, split);
  if (places > 0) {
    out += decimalSeparator;
    out.append(digits, split, static_cast<std::size_t>(places));
  }
  return out;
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
