#include "decoding/reception_time.h"

#include <tuple>

namespace vormak {
namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's
// civil_from_days), valid for any 64-bit day count we can be given.
CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {m <= 2 ? y + 1 : y, m, d};
}

// The reverse (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsLeap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

}  // namespace

std::string FormatUnixMillisUtc(std::uint64_t millis) {
  return FormatUnixSecondsUtc(static_cast<std::int64_t>(millis / 1000));
}

std::optional<std::int64_t> ParseUtcText(std::string_view t) {
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' ||
      t[16] != ':') {
    return std::nullopt;
  }
  unsigned field[6];
  constexpr int kStart[6] = {0, 5, 8, 11, 14, 17};
  for (int f = 0; f < 6; ++f) {
    const int digits = f == 0 ? 4 : 2;
    unsigned value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = t[static_cast<std::size_t>(kStart[f] + i)];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    field[f] = value;
  }
  const auto [year, month, day, hour, minute, second] =
      std::tuple(field[0], field[1], field[2], field[3], field[4], field[5]);
  constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const unsigned days = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  if (day < 1 || day > days) return std::nullopt;
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatUnixSecondsUtc(std::int64_t seconds) {
  std::string text;
  text.reserve(19);
  AppendUnixSecondsUtc(text, seconds);
  return text;
}

void AppendUnixSecondsUtc(std::string& text, std::int64_t seconds) {
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const auto secondOfDay = static_cast<unsigned>(seconds - days * 86400);
  const CivilDate date = CivilFromDays(days);
  if (date.year >= 0 && date.year < 10000) {
    const auto year = static_cast<unsigned>(date.year);
    for (const unsigned unit : {1000u, 100u, 10u, 1u})
      text += static_cast<char>('0' + year / unit % 10);
  } else {
    text += std::to_string(date.year);
  }
  const auto two = [&text](char separator, unsigned value) {
    text += separator;
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
  };
  two('-', date.month);
  two('-', date.day);
  two(' ', secondOfDay / 3600);
  two(':', secondOfDay / 60 % 60);
  two(':', secondOfDay % 60);
}

}  // namespace vormak
