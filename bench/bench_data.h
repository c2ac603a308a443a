#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vormak {
class BeaconDecoder;
}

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

// Hostile inputs: one frame of `bytes` random bytes between FENDs, then a
// beacon; `bytes` copies of one byte; an export whose first line is `length`
// characters long, then beacons; an export full of NUL bytes and bad digits.
void WriteHugeFrame(const std::string& path, std::uint64_t bytes);
void WriteRepeated(const std::string& path, std::uint8_t byte, std::uint64_t count);
void WriteLongLineExport(const std::string& path, std::uint64_t length);
void WriteDamagedExport(const std::string& path, std::uint64_t lines);

// A log of `beacons` beacons and nothing else, each after its binary time
// frame, as gr-satellites writes them.
void WriteBeaconLog(const std::string& path, int beacons);

// The same beacons in passes: `perPass` a second apart, then 90 minutes
// without one, as a satellite in low orbit is heard.
// With `unique`, every beacon's bytes its own, as a satellite's on-board
// clock makes them: no two beacons of the mission are one.
void WritePassesLog(const std::string& path, int beacons, int perPass, bool unique = false);

// Beacon `i` of a live stream as gr-satellites' KISS server sends it: its
// binary reception-time frame, then the beacon with varied values.
std::vector<std::uint8_t> LiveBeacon(int i);
// Beacon `i` received at `millis` (Unix milliseconds).
std::vector<std::uint8_t> BeaconAt(int i, std::uint64_t millis, bool unique = false);

// A limits file for all 43 channels that the table's values cross now and
// then: from the first 1000 records, warning outside the middle 96 % of
// each channel's values, critical outside the middle 99 %, after 2.
std::string LimitsCrossedOften(const BeaconDecoder& decoder);

}  // namespace vormak::bench
