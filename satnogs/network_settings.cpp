/*
 * Checks numbers and URLs typed by a user, taking a text only as a whole and giving none or false
 * for anything else.
 */
#include "satnogs/network_settings.h"

#include <charconv>
#include <cmath>

namespace vormak {

std::optional<std::int64_t> ParseNoradId(std::string_view text) {
  std::int64_t n = 0;
  const char* end = text.data() + text.size();
  const auto [past, error] = std::from_chars(text.data(), end, n);
  // The end test turns down "25544x", where the number parses but text is left over.
  if (text.empty() || error != std::errc() || past != end || n < 1 || n > 999'999'999) {
    return std::nullopt;
  }
  return n;
}

std::optional<double> ParseDecimal(std::string_view text, double limit) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [past, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", and a NaN would pass the limit comparison.
  if (text.empty() || error != std::errc() || past != end || !std::isfinite(value) ||
      std::fabs(value) > limit) {
    return std::nullopt;
  }
  return value;
}

bool IsWebUrl(std::string_view url) {
  const std::size_t scheme = url.starts_with("https://") ? 8 : url.starts_with("http://") ? 7 : 0;
  if (scheme == 0 || url.size() == scheme) return false;
  // Without a path the search gives npos, and the huge length takes the rest. An '@' after the
  // host is allowed.
  const std::string_view authority = url.substr(scheme, url.find_first_of("/?#", scheme) - scheme);
  return !authority.empty() && authority.find('@') == std::string_view::npos &&
         url.find_first_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace vormak
