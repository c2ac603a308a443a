#pragma once

#include <string>
#include <string_view>

namespace vormak {

// Where an export of `input` goes: the input's folder, its file name cut at
// the name's first ".", and `extension` (".csv", ".tlm"). A name without "."
// gets the extension appended. When that would be the input file itself,
// ".decoded" is put before the extension, so the input is never replaced.
// An empty input gives an empty path.
std::string ExportPathFor(std::string_view input, std::string_view extension);

}  // namespace vormak
