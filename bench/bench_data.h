#pragma once

#include <cstdint>
#include <string>

namespace vormak::bench {

// Large inputs for the benchmarks and the hostile-input checks, written
// deterministically.

// A KISS log of about `bytes` bytes: mostly other traffic (random frames of
// 20 to 300 bytes, escapes included), about `beaconPercent` % of the frames
// beacons, each after a reception-time frame (text or binary, alternating).
void WriteKissLog(const std::string& path, std::uint64_t bytes, int beaconPercent);

// A SatNOGS export in the current four-column form, newest first, with
// `lines` lines of which about one in ten is another satellite's frame.
void WriteSatnogsExport(const std::string& path, std::uint64_t lines);

}  // namespace vormak::bench
