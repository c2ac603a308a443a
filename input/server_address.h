#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vormak {

// A KISS TCP server as the user names it: HOST:PORT, where HOST is a name,
// an IPv4 address or an IPv6 address in brackets.
struct ServerAddress {
  std::string host;  // without brackets
  int port = 0;
  std::string text;  // as given, for status lines
};

struct ServerAddressResult {
  std::optional<ServerAddress> address;
  std::string error;  // why it is not one, when it is not
};

ServerAddressResult ParseServerAddress(std::string_view text);

}  // namespace vormak
