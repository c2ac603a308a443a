#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vormak {

// "YYYY-MM-DD HH:MM:SS" in UTC for a count of milliseconds since
// 1970-01-01 00:00 UTC; the milliseconds are dropped.
std::string FormatUnixMillisUtc(std::uint64_t millis);
std::string FormatUnixSecondsUtc(std::int64_t seconds);
// The same, added to `out`: no text of its own is made.
void AppendUnixSecondsUtc(std::string& out, std::int64_t seconds);

// A time's UTC calendar fields.
struct UtcFields {
  std::int64_t year;
  unsigned month, day, hour, minute, second;
};
UtcFields SplitUnixSeconds(std::int64_t seconds);
// The seconds since 1970 of a UTC date and time; month and day from 1.
std::int64_t UnixSecondsOf(std::int64_t year, unsigned month, unsigned day, unsigned hour = 0,
                           unsigned minute = 0, unsigned second = 0);
unsigned DaysInMonth(std::int64_t year, unsigned month);

// The seconds since 1970 of a text that FormatUnixSecondsUtc writes exactly
// ("2024-12-11 06:53:20", a real date and time); nothing for any other text.
std::optional<std::int64_t> ParseUtcText(std::string_view text);

// The times a beginning of "YYYY-MM-DD HH:MM:SS" stands for, both ends
// included: "2025-03-14" is that whole day, "2025-03-1" the 10th to the
// 19th, "2" the years 2000 to 2999. Nothing for a text that begins no UTC
// time: other characters, a month 13, "2025-02-3".
struct TimeRange {
  std::int64_t first;
  std::int64_t last;
};
std::optional<TimeRange> ParseTimePrefix(std::string_view text);

}  // namespace vormak
