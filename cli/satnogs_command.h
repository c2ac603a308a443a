#pragma once

#include "cli/command_line.h"

namespace vormak::cli {

// --archive A --fetch-satnogs: the mission's frames from SatNOGS DB into
// the archive.
int FetchFromSatnogs(const Options& options);

}  // namespace vormak::cli
