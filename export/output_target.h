#pragma once

#include <string>

#include "input/file_source.h"  // WriteFailure

namespace vormak {

// What a path named for output leads to, symbolic links followed: a file
// to replace or make, something that takes a stream as it is (a character
// device, a FIFO, a socket), or something nothing is written into.
struct OutputTarget {
  enum class Kind { File, Stream, Refused };
  Kind kind = Kind::File;
  std::string path;    // the last link's target where the path was a link
  std::string reason;  // why it is refused
};

OutputTarget ResolveOutput(const std::string& path);

// Opens a Stream target for writing (a socket is connected to); -1 with
// `failure` set when it cannot be.
int OpenOutputStream(const OutputTarget& target, std::string& failure);

}  // namespace vormak
