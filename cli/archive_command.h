#pragma once

#include <string>

#include "cli/command_line.h"

namespace vormak::cli {

// vormak-cli --archive A FILE...: adds each file in one transaction and
// says per file what it added.
int AddFilesToArchive(const Options& options);

// vormak-cli --archive A [--from T] [--to T] …: a range into the table and
// the outputs, the receptions, or --info.
int ReadArchive(const Options& options);

// The station a reception is credited to without --station: this machine.
std::string ThisStation();

}  // namespace vormak::cli
