#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vormak {

// "YYYY-MM-DD HH:MM:SS" in UTC for a count of milliseconds since
// 1970-01-01 00:00 UTC; the milliseconds are dropped.
std::string FormatUnixMillisUtc(std::uint64_t millis);

// True when the bytes hold "20" followed by two decimal digits: a year from
// 2000 to 2099 written in text.
bool ContainsYearText(std::span<const std::uint8_t> bytes);

}  // namespace vormak
