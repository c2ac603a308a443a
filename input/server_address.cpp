/*
 * Splits a HOST:PORT text into a host and a port number, or gives back a sentence saying why it
 * cannot. The last colon divides the two; the host is checked first, as a bracketed IPv6 address
 * or as a plain name, and the port after it, so a text with several faults reports the first in
 * that order.
 */
#include "input/server_address.h"

#include <algorithm>
#include <charconv>

namespace vormak {
namespace {

ServerAddressResult Invalid(std::string_view text, const std::string& why) {
  return {std::nullopt, "\"" + std::string(text) + "\" is no server: " + why};
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

ServerAddressResult ParseServerAddress(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return Invalid(text, "HOST:PORT needs a port");
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);

  if (!host.empty() && host.front() == '[') {
    // "[::1]" without a port ends here too: its last colon splits it into "[:" and "1]".
    if (host.size() < 3 || host.back() != ']') return Invalid(text, "an IPv6 address ends in ]");
    host = host.substr(1, host.size() - 2);
    // Without a % find gives npos, which min turns into the end, leaving zone empty.
    // "fe80::1%eth0" gives the zone "%eth0" and the digits "fe80::1".
    const std::string_view zone = host.substr(std::min(host.find('%'), host.size()));
    const std::string_view digits = host.substr(0, host.size() - zone.size());
    const bool ipv6 = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
             c == ':' || c == '.';
    });
    if (!ipv6 || !std::all_of(zone.begin() + (zone.empty() ? 0 : 1), zone.end(), IsNameCharacter))
      return Invalid(text, "not an IPv6 address in brackets");
  } else if (host.empty()) {
    return Invalid(text, "the host is missing");
  } else if (host.find(':') != std::string_view::npos) {
    return Invalid(text, "an IPv6 address goes in brackets, as [::1]:8001");
  } else if (!std::all_of(host.begin(), host.end(), IsNameCharacter)) {
    return Invalid(text, "not a host name");
  }

  int number = 0;
  // from_chars stops at the first character that is no digit, so "80x" reads 80 and is refused by
  // the end pointer.
  const auto parsed = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || parsed.ec != std::errc() || parsed.ptr != port.data() + port.size() ||
      number < 1 || number > 65535) {
    return Invalid(text, "the port is a number from 1 to 65535");
  }
  return {ServerAddress{std::string(host), number, std::string(text)}, {}};
}

}  // namespace vormak
