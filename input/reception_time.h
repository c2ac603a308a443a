#pragma once

#include <cstdint>
#include <string>

namespace vormak {

// "YYYY-MM-DD HH:MM:SS" in UTC for a count of milliseconds since
// 1970-01-01 00:00 UTC; the milliseconds are dropped.
std::string FormatUnixMillisUtc(std::uint64_t millis);

}  // namespace vormak
