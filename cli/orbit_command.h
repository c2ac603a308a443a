#pragma once

#include <optional>

#include "cli/command_line.h"
#include "orbit/orbit.h"

namespace vormak::cli {

// The orbit of --tle (--norad choosing the satellite), its problems said on
// stderr; none when it cannot be had, `exit` the status then.
std::optional<Orbit> ReadOrbit(const Options& options, int& exit);

// --tle FILE --ephemeris PATH: where the satellite was, a row per step.
int WriteEphemeris(const Options& options);
// --tle FILE --next-passes N: the next passes over the station.
int WriteNextPasses(const Options& options);
// --update-tle FILE --norad N: the current set appended when it is new.
int UpdateTle(const Options& options);

}  // namespace vormak::cli
