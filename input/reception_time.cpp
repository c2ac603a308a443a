#include "input/reception_time.h"

#include <cstdio>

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

}  // namespace

std::string FormatUnixMillisUtc(std::uint64_t millis) {
  const std::uint64_t seconds = millis / 1000;
  const auto days = static_cast<std::int64_t>(seconds / 86400);
  const auto secondOfDay = static_cast<unsigned>(seconds % 86400);
  const CivilDate date = CivilFromDays(days);
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u",
                              static_cast<long long>(date.year), date.month, date.day,
                              secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace vormak
