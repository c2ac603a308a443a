#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "input/file_source.h"  // WriteFailure

namespace vormak {

// Writes `content` to a new file beside `path` and renames it over `path`,
// so a failed write never leaves a truncated file or destroys an earlier
// one. A file that is replaced keeps its permissions; a symbolic link is
// followed and its target replaced. A character device, a FIFO or a socket
// is written into as it is; a folder is refused.
WriteFailure WriteFileAtomically(const std::string& path, std::string_view content);

// The same, with the content handed over a piece at a time: `produce` calls
// the writer it is given for each piece, so a large file is never held whole.
using PieceWriter = std::function<void(std::string_view)>;
WriteFailure WriteFileAtomically(const std::string& path,
                                 const std::function<void(const PieceWriter&)>& produce);

// Status texts for the user.
std::string WrittenText(const std::string& path);
std::string WriteFailureText(const std::string& path, const std::string& reason);

}  // namespace vormak
