#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orbit/orbit.h"

namespace vormak {

// The ephemeris table: a row per step, "time;latitude;longitude;altitude;
// sunlit;" and, with a station, "elevation;azimuth;range;"; times as
// YYYY-MM-DD HH:MM:SS (UTC), numbers with six decimals and a point, the
// fields of a moment the model fails at empty.
void AppendEphemerisHeader(std::string& out, bool withStation);
void AppendEphemerisRow(std::string& out, std::int64_t millis,
                        const std::optional<OrbitPoint>& point, bool withStation);

}  // namespace vormak
