#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vormak {

// The SatNOGS network's settings as a user writes them, on the command line
// or in conf.ini.

// A satellite's NORAD catalogue number: 1 to 999999999.
std::optional<std::int64_t> ParseNoradId(std::string_view text);
// A decimal number from -limit to limit: degrees ("52.5", "-13.404954"),
// metres, seconds.
std::optional<double> ParseDecimal(std::string_view text, double limit);
// http:// or https://, a host after it, and no user, password or blank in it.
bool IsWebUrl(std::string_view url);

}  // namespace vormak
