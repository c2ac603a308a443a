/*
 * Converts between Unix seconds and UTC calendar text, without the C library's time functions or
 * any time zone. Both directions go through a day count and a calendar date, with the time of day
 * split off or added separately. Parsing checks every field against the calendar before
 * converting, because the conversion itself checks nothing.
 */
#include "decoding/reception_time.h"

#include <algorithm>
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
  // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths follow one formula. Day 0 of 1970 becomes 719468: era 4, day 135080 of it, year 369 of
  // it, day 306 of that year, which gives mp 10 and so 1 January; the March-based year 1969 is
  // then raised to 1970.
  z += 719468;
  // Rounds down for negative counts too, which keeps doe within 0 to 146096; plain division would
  // round towards zero.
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
  // January and February belong to the preceding March-based year, so the comparison takes off 1
  // for them.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsLeap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

// `month` must be 1 to 12: it indexes the table unchecked, so callers validate it first.
unsigned DaysInMonth(std::int64_t year, unsigned month) {
  return kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
}

UtcFields SplitUnixSeconds(std::int64_t seconds) {
  // Rounds down so that the second of the day is never negative: -1 gives day -1 and second 86399,
  // which is 1969-12-31 23:59:59.
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const auto secondOfDay = static_cast<unsigned>(seconds - days * 86400);
  const CivilDate date = CivilFromDays(days);
  return {date.year,       date.month, date.day, secondOfDay / 3600, secondOfDay / 60 % 60,
          secondOfDay % 60};
}

std::int64_t UnixSecondsOf(std::int64_t year, unsigned month, unsigned day, unsigned hour,
                           unsigned minute, unsigned second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Reads a time cut off at any point as the span it can mean: "2024-02" runs from 2024-02-01
// 00:00:00 to 2024-02-29 23:59:59. A text may also end right after a separator.
std::optional<TimeRange> ParseTimePrefix(std::string_view text) {
  constexpr std::string_view kPattern = "YYYY-MM-DD HH:MM:SS";
  if (text.empty() || text.size() > kPattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kPattern[i] >= 'A' && kPattern[i] <= 'Z' ? !digit : text[i] != kPattern[i]) {
      return std::nullopt;
    }
  }
  // Each field: the values its given digits allow, within the calendar.
  constexpr int kStart[6] = {0, 5, 8, 11, 14, 17};
  constexpr int kWidth[6] = {4, 2, 2, 2, 2, 2};
  std::int64_t first[6], last[6];
  // Year and month must be settled before the day, whose bound depends on them.
  for (int f = 0; f < 6; ++f) {
    // Missing digits count as zeros in `prefix` and widen `room` tenfold each: "202" gives 2020
    // and 10, so the years 2020 to 2029.
    std::int64_t prefix = 0, room = 1;
    for (int i = 0; i < kWidth[f]; ++i) {
      const auto at = static_cast<std::size_t>(kStart[f] + i);
      if (at < text.size()) {
        prefix = prefix * 10 + (text[at] - '0');
      } else {
        prefix *= 10;
        room *= 10;
      }
    }
    std::int64_t low = f == 1 || f == 2 ? 1 : 0;
    std::int64_t high = f == 0 ? 9999 : f == 1 ? 12 : f == 3 ? 23 : 59;
    if (f == 2) {
      // The day's bound is that of the month each end lies in.
      const std::int64_t firstHigh = DaysInMonth(first[0], static_cast<unsigned>(first[1]));
      const std::int64_t lastHigh = DaysInMonth(last[0], static_cast<unsigned>(last[1]));
      first[f] = std::max(prefix, low);
      last[f] = std::min(prefix + room - 1, lastHigh);
      if (first[f] > firstHigh) return std::nullopt;
    } else {
      first[f] = std::max(prefix, low);
      last[f] = std::min(prefix + room - 1, high);
    }
    // An empty range means the digits fit no valid value: month "13" gives 13 to 12, and month
    // "00" gives 1 to 0.
    if (first[f] > last[f]) return std::nullopt;
  }
  const auto at = [](const std::int64_t(&v)[6]) {
    return UnixSecondsOf(v[0], static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]),
                         static_cast<unsigned>(v[3]), static_cast<unsigned>(v[4]),
                         static_cast<unsigned>(v[5]));
  };
  return TimeRange{at(first), at(last)};
}

// Drops the fraction of a second rather than rounding: 1999 ms shows as second 1.
std::string FormatUnixMillisUtc(std::uint64_t millis) {
  return FormatUnixSecondsUtc(static_cast<std::int64_t>(millis / 1000));
}

std::optional<std::int64_t> ParseUtcText(std::string_view t) {
  // The length is tested first, which makes the fixed positions read here and below valid.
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
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // Comes after the month check, since DaysInMonth needs a month in range. 2023-02-29 is refused
  // here.
  if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return UnixSecondsOf(year, month, day, hour, minute, second);
}

std::string FormatUnixSecondsUtc(std::int64_t seconds) {
  std::string text;
  text.reserve(19);
  AppendUnixSecondsUtc(text, seconds);
  return text;
}

void AppendUnixSecondsUtc(std::string& text, std::int64_t seconds) {
  const UtcFields date = SplitUnixSeconds(seconds);
  // Years of up to four digits are padded, 33 as "0033", which keeps the text at 19 characters.
  // Other years are written at their own length, and ParseUtcText does not accept them.
  if (date.year >= 0 && date.year < 10000) {
    const auto year = static_cast<unsigned>(date.year);
    for (const unsigned unit : {1000u, 100u, 10u, 1u})
      text += static_cast<char>('0' + year / unit % 10);
  } else {
    text += std::to_string(date.year);
  }
  // Writes exactly two digits, so the value must be below 100.
  const auto two = [&text](char separator, unsigned value) {
    text += separator;
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
  };
  two('-', date.month);
  two('-', date.day);
  two(' ', date.hour);
  two(':', date.minute);
  two(':', date.second);
}

}  // namespace vormak
