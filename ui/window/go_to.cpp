/*
 * Turns a typed entry into a record number. After trimming, an entry of digits, with or without a
 * leading '#', is a record number; anything else has to parse as a time, which is looked up in the
 * TimeOrder. Each way out without a record fills in `problem`.
 */
#include "ui/window/go_to.h"

#include <algorithm>
#include <charconv>

#include "decoding/reception_time.h"

namespace vormak {

GoToResult FindGoTo(std::string_view entry, int recordCount, const TimeOrder& order) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!entry.empty() && blank(entry.front())) entry.remove_prefix(1);
  while (!entry.empty() && blank(entry.back())) entry.remove_suffix(1);
  std::string_view number = entry;
  if (!number.empty() && number.front() == '#') number.remove_prefix(1);
  // Digits alone are never read as a time: "2000" means record 2000, not the year. A lone '#'
  // leaves nothing to count as digits.
  const bool digits = !number.empty() && std::all_of(number.begin(), number.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  if (entry.empty() || (!digits && !ParseTimePrefix(entry))) {
    return {0, "\"" + std::string(entry) +
                   "\" is neither a record number nor a UTC time (YYYY-MM-DD HH:MM:SS or its "
                   "beginning)"};
  }
  if (recordCount == 0) return {0, "the table is empty"};
  if (digits) {
    long long record = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), record);
    // A number too long for long long comes back as an error, and the upper bound keeps the cast
    // to int below exact.
    if (error != std::errc() || record < 1 || record > recordCount) {
      return {0, "there is no record " + std::string(number) + ": the table holds records 1 to " +
                     std::to_string(recordCount)};
    }
    return {static_cast<int>(record), {}};
  }
  const TimeRange range = *ParseTimePrefix(entry);
  const std::size_t at = order.FirstAtOrAfter(static_cast<double>(range.first));
  if (at == order.times.size()) {
    return {0, "no record was received at or after " + FormatUnixSecondsUtc(range.first) + " UTC"};
  }
  return {order.records[at], {}};
}

}  // namespace vormak
