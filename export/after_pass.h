#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vormak {

// A command as the user writes it for when a pass ends: its words split as
// a shell splits them ('…' literal, "…" with \" \\ \$ \` escaped, \ before
// any other character outside quotes), nothing expanded and no shell run.
// Nothing, with why, for an unclosed quote or no word at all.
std::optional<std::vector<std::string>> SplitCommandWords(std::string_view text, std::string& why);

// The words with "{start}" and "{end}" replaced by the pass's first and
// last reception as YYYYMMDD-HHMMSS (UTC); nothing else is put into them.
std::vector<std::string> AfterPassArguments(const std::vector<std::string>& words,
                                            std::int64_t start, std::int64_t end);

// "20250314-101621"
std::string CompactUtc(std::int64_t seconds);

}  // namespace vormak
