/*
 * Checks number formatting in two ways: against tables of expected texts, and by comparing two
 * routes to the same text over many values. The tables fix the rule that a value is first taken to
 * 15 significant digits and only then rounded to its decimals. The random values come from fixed
 * seeds, so a failure can be repeated.
 */
#include "decoding/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>

namespace vormak {
namespace {

struct Case {
  double value;
  const char* expected;
};

// Taking 15 digits first repairs tiny binary errors but does not lift values that are truly below
// a half: 0.0049999999 fits in 15 digits, stays under 0.005 and gives 0.00. Halves move away from
// zero on both sides, so 0.125 gives 0.13 and -0.125 gives -0.13.
TEST(FormatTwoDecimals, RoundsTheFifteenDigitFormHalfAwayFromZero) {
  const Case cases[] = {
      {7.2, "7.20"},
      {-3.456, "-3.46"},
      {0, "0.00"},
      {123.456, "123.46"},
      {21.456, "21.46"},
      {-3.5, "-3.50"},
      {0.125, "0.13"},
      {-0.125, "-0.13"},
      {13 * 0.395, "5.14"},    // stored 5.13499999..., written 5.135
      {101 * 0.395, "39.90"},  // 39.895
      {21.875, "21.88"},       // a step of 1/128
      {0.005, "0.01"},
      {0.0049999999, "0.00"},
      {-0.005, "-0.01"},
      {-0.001, "0.00"},  // rounds to zero: no sign
      {-0.0, "0.00"},
      {9.995, "10.00"},
      {-999.995, "-1000.00"},
      {0.995, "1.00"},
      {1e-7, "0.00"},
      {4294967295.0, "4294967295.00"},
      {-2147483648.0, "-2147483648.00"},
      {1e20, "100000000000000000000.00"},
      {123456789012.345678, "123456789012.35"},  // 15 digits: ...012.346
      {1.5e16, "15000000000000000.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTwoDecimals(c.value, '.'), c.expected) << c.value;
  }
}

// The short road for the "0.00" pattern must give what the 15-digit text
// gives, for the values the channels produce and for any other.
TEST(FormatTwoDecimals, GivesWhatTheFifteenDigitTextGives) {
  std::mt19937_64 random(5);
  // A failing ASSERT leaves only the lambda, so later values are still checked. Seventeen digits
  // are enough to identify the double exactly.
  const auto check = [](double v) {
    std::string exact;
    detail::AppendTwoDecimalsExact(exact, v, '.');
    ASSERT_EQ(FormatTwoDecimals(v, '.'), exact) << std::setprecision(17) << v;
  };
  // Each 16-bit raw value goes through seven formulas with both signs, 917504 checks in all. Raw 0
  // negated also brings in -0.0.
  for (int raw = 0; raw <= 65535; ++raw) {
    const double r = raw;
    for (const double v : {(3.3 / 1023) * r, r * 5 * 3.3 / 1023, r * 0.395, r * 330 / 1023 - 50,
                           (r * 2493 / 1023 - 424) / 6.25, r / 1000, (r - 32768) / 32 / 4}) {
      check(v);
      check(-v);
    }
  }
  for (int i = 0; i < 300'000; ++i) {
    const int exponent = static_cast<int>(random() % 20) - 5;
    // The 53 random bits scaled by 2^-53 give a fraction from 0 up to but not including 1; the
    // power of ten, from -5 to 14, then spreads the values over many sizes.
    const double v =
        std::ldexp(static_cast<double>(random() >> 11), -53) * std::pow(10.0, exponent);
    check(v);
    // The neighbouring double towards zero may fall on the other side of a rounding limit.
    check(std::nextafter(v, 0.0));
    check(std::round(v * 1000) / 1000);  // many a half-cent
  }
}

// Trailing zeros are dropped and no exponent is ever written. Digits beyond the fifteenth become
// zeros, and rounding may carry through: 999999999999999.9 has 16 digits and turns into
// 1000000000000000.
TEST(FormatNumber, WritesWholeNumbersPlainAndOthersWithFifteenDigits) {
  const Case cases[] = {
      {7.2, "7.2"},
      {86400, "86400"},
      {-12, "-12"},
      {0, "0"},
      {-0.0, "0"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {13 * 0.395, "5.135"},
      {22.785, "22.785"},
      {-0.125, "-0.125"},
      {1e-7, "0.0000001"},
      {1.5e-10, "0.00000000015"},
      {123456789.123456789, "123456789.123457"},
      {4294967295.0, "4294967295"},
      {1e20, "100000000000000000000"},
      {1.23456789012345678e20, "123456789012346000000"},
      {999999999999999.9, "1000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, '.'), c.expected) << c.value;
}

TEST(FormatDecimals, RoundsToTheGivenPlacesAsTheTwoDecimalPatternDoes) {
  struct PlacesCase {
    double value;
    int places;
    const char* expected;
  };
  // With 0 places the separator goes too, and halves still move away from zero: 0.5 gives 1 and
  // -2.5 gives -3. A negative value that rounds to zero loses its sign.
  const PlacesCase cases[] = {
      {7.98735714285714, 3, "7.987"}, {2.0005, 3, "2.001"}, {7.9995, 3, "8.000"},
      {-0.0004, 3, "0.000"},          {123, 3, "123.000"},  {-55292883, 2, "-55292883.00"},
      {0.0125, 3, "0.013"},           {0.5, 0, "1"},        {-2.5, 0, "-3"},
      {999.9996, 3, "1000.000"},      {1e-9, 1, "0.0"},     {12345.678901, 6, "12345.678901"},
  };
  for (const PlacesCase& c : cases) {
    EXPECT_EQ(FormatDecimals(c.value, c.places, '.'), c.expected) << c.value << " " << c.places;
  }
  // Two places: the "0.00" pattern, digit for digit.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Subtracting 2^52 from a 53-bit number yields both signs; the scale then runs from 2^-50 to
    // 2^9.
    const double v = std::ldexp(static_cast<double>(random() >> 11) - (1LL << 52),
                                static_cast<int>(random() % 60) - 50);
    ASSERT_EQ(FormatDecimals(v, 2, ','), FormatTwoDecimals(v, ',')) << v;
  }
}

TEST(NumberFormats, UseTheGivenDecimalSeparator) {
  EXPECT_EQ(FormatTwoDecimals(7.2, ','), "7,20");
  EXPECT_EQ(FormatTwoDecimals(-0.125, ','), "-0,13");
  EXPECT_EQ(FormatTwoDecimals(86400, ','), "86400,00");
  EXPECT_EQ(FormatNumber(7.2, ','), "7,2");
  EXPECT_EQ(FormatNumber(1e-7, ','), "0,0000001");
  // A whole number has no decimals here, so the separator does not appear.
  EXPECT_EQ(FormatNumber(86400, ','), "86400");
}

// NaN is written without a sign, even when negated, while infinity keeps its own. The largest
// double has 309 digits: 15 significant ones and 294 zeros.
TEST(NumberFormats, WriteSomethingForValuesThatAreNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(FormatNumber(nan, '.'), "NaN");
  EXPECT_EQ(FormatTwoDecimals(nan, '.'), "NaN");
  EXPECT_EQ(FormatTwoDecimals(-nan, '.'), "NaN");
  EXPECT_EQ(FormatTwoDecimals(-inf, '.'), "-Infinity");
  EXPECT_EQ(FormatNumber(inf, '.'), "Infinity");
  // The largest double, to 15 digits, without an exponent.
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::max(), '.'),
            "-179769313486232" + std::string(294, '0'));
}

}  // namespace
}  // namespace vormak
