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

// Where an export of a range read from an archive goes: beside an archive
// file (`isFile`), else in `folder`; named after the archive (a file's name
// up to its first ".", a database URI's database) and the range as its ends
// were written: "mission.csv" for everything, "mission-2025-03-14.csv" for
// one day, "mission-2025-03-14_10-to-2025-03-15.csv", "mission-from-2025.csv".
// Never the archive itself.
std::string ArchiveExportPath(std::string_view archive, bool isFile, std::string_view from,
                              std::string_view to, std::string_view folder,
                              std::string_view extension);

}  // namespace vormak
