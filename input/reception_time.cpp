/*
 * Turns a millisecond count into UTC date and time text by integer arithmetic alone, without the C
 * library's time functions or a time zone. The count is split into whole days, which CivilFromDays
 * turns into a date, and the seconds left in the day.
 */
#include "input/reception_time.h"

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
  // Moves day 0 to 1 March of year 0. Years then start in March, so a leap day comes last and
  // shifts no other month.
  z += 719468;
  // An era is 400 years, or 146097 days; the adjustment makes the division round down for negative
  // days too.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days so that 365 divides evenly into years 0 to 399 of the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Five months from March span 153 days. Day 0 of 1970 has doy 306, so mp is 10, d is 1 and m is
  // 1; January belongs to the next calendar year, hence 1969 + 1.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {m <= 2 ? y + 1 : y, m, d};
}

}  // namespace

std::string FormatUnixMillisUtc(std::uint64_t millis) {
  const std::uint64_t seconds = millis / 1000;
  const auto days = static_cast<std::int64_t>(seconds / 86400);
  const auto secondOfDay = static_cast<unsigned>(seconds % 86400);
  const CivilDate date = CivilFromDays(days);
  std::string text;
  text.reserve(19);
  if (date.year >= 0 && date.year < 10000) {
    const auto year = static_cast<unsigned>(date.year);
    // Writes four digits with leading zeros; later years take as many digits as they need.
    for (const unsigned unit : {1000u, 100u, 10u, 1u})
      text += static_cast<char>('0' + year / unit % 10);
  } else {
    text = std::to_string(date.year);
  }
  const auto two = [&text](char separator, unsigned value) {
    text += separator;
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
  };
  two('-', date.month);
  two('-', date.day);
  // Second 45296 of the day gives 12, 34 and 56.
  two(' ', secondOfDay / 3600);
  two(':', secondOfDay / 60 % 60);
  two(':', secondOfDay % 60);
  return text;
}

}  // namespace vormak
