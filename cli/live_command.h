#pragma once

#include "cli/command_line.h"

namespace vormak::cli {

// vormak-cli --connect: decodes live from a KISS TCP server until SIGINT or
// SIGTERM (or, with --once, the end of the connection), then writes the
// outputs. Returns the exit status.
int RunLiveSession(const Options& options);

}  // namespace vormak::cli
