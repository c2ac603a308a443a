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

// The seconds since 1970 of a text that FormatUnixSecondsUtc writes exactly
// ("2024-12-11 06:53:20", a real date and time); nothing for any other text.
std::optional<std::int64_t> ParseUtcText(std::string_view text);

}  // namespace vormak
