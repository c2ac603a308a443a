#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orbit/tle.h"

namespace vormak {

// CelesTrak's current set of a satellite, as TLE text.
inline constexpr const char* kCelestrakTleUrl =
    "https://celestrak.org/NORAD/elements/gp.php?CATNR={N}&FORMAT=TLE";
// The URL with "{N}" replaced by the catalogue number.
std::string TleUrlFor(const std::string& url, std::int64_t norad);

// What an answer's set does to a file's text: the text with the set
// appended when its epoch is new to the file, or why the answer's set is
// refused.
struct TleAddition {
  std::optional<std::string> text;  // none: the file stays as it is
  std::optional<ElementSet> set;    // the answer's set, when there is one
  bool added = false;
  std::string refused;  // why no set of the answer is taken
};
TleAddition AddCurrentSet(const std::string& fileText, const std::string& answer,
                          std::int64_t norad);

}  // namespace vormak
