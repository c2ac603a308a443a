#pragma once

#include <string>

namespace vormak {

// The number rule: whole numbers without a decimal separator, others with up
// to 15 significant digits, no trailing zeros, never an exponent.
std::string FormatNumber(double value, char decimalSeparator);
void AppendNumber(std::string& out, double value, char decimalSeparator);

// The "0.00" pattern: the value's 15-significant-digit decimal form rounded
// to two places, halves away from zero; a result of zero carries no sign.
std::string FormatTwoDecimals(double value, char decimalSeparator);
void AppendTwoDecimals(std::string& out, double value, char decimalSeparator);

// A value rounded to `places` decimals (0 to 6) the way the "0.00" pattern
// rounds: its 15-significant-digit form, halves away from zero; a result of
// zero carries no sign.
std::string FormatDecimals(double value, int places, char decimalSeparator);

namespace detail {
// The "0.00" pattern by way of the 15-digit text, for every value; the
// formats above take a shorter road where it gives the same.
void AppendTwoDecimalsExact(std::string& out, double value, char decimalSeparator);
}  // namespace detail

}  // namespace vormak
