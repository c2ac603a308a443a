#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"

namespace vormak::cli {

// What the command line said that Options does not keep apart.
struct GivenBesides {
  bool spoolMax = false;
  bool minElevation = false;
  bool satnogsDb = false;
  std::optional<std::string> record;  // --record's text: a number, or live a recording
};

// Which options go together, once each value has been read: the first that
// does not is said in result.error. --record becomes the record to show or,
// live, the recording.
void CheckCombinations(ParseResult& result, const GivenBesides& given);

// A whole number, all of `text`.
bool ParseRecordNumber(const std::string& text, long long& out);

}  // namespace vormak::cli
