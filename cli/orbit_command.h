#pragma once

#include "cli/command_line.h"

namespace vormak::cli {

// --tle FILE --ephemeris PATH: where the satellite was, a row per step.
int WriteEphemeris(const Options& options);
// --tle FILE --next-passes N: the next passes over the station.
int WriteNextPasses(const Options& options);
// --update-tle FILE --norad N: the current set appended when it is new.
int UpdateTle(const Options& options);

}  // namespace vormak::cli
