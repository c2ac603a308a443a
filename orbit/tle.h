#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/sgp4.h"

namespace vormak {

// One two-line element set: the satellite, the epoch and the mean elements
// SGP4 takes.
struct ElementSet {
  std::int64_t norad = 0;
  std::string name;              // the name line before the set, if any
  double epochJulian = 0;        // UTC Julian date of the epoch
  std::int64_t epochMillis = 0;  // the same, milliseconds since 1970
  MeanElements elements;
  std::string line1, line2;  // as read
};

// The set of two lines, or why they are none ("line 1 fails its checksum").
struct TleReading {
  std::optional<ElementSet> set;
  std::string error;
};
// `checksums`: whether the lines' checksums are held to (the published
// verification set has cases that fail theirs on purpose).
TleReading ReadTwoLines(std::string_view line1, std::string_view line2, bool checksums = true);

// A line's checksum digit: its digits summed, a minus sign counting 1, over
// the first 68 characters, modulo 10.
int TleChecksum(std::string_view line);

// The sets of a file's text: two lines each, or three with a name line
// before them, as space-track and CelesTrak give them. A line that fails or
// cannot be read is named ("FILE line N: …") and the rest is used.
struct TleFile {
  std::vector<ElementSet> sets;  // in the file's order
  std::vector<std::string> problems;
};
TleFile ReadTleText(std::string_view text, const std::string& fileName);

}  // namespace vormak
