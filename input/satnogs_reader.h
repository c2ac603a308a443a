#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "input/file_source.h"
#include "input/frame_sink.h"

namespace vormak {

// Told how many lines have been handled so far; called now and then, not
// for every line, and once at the end.
using LineProgress = std::function<void(std::int64_t lines)>;

// Where a beacon of an export came from: its line's observation id and
// station, the columns after the frame ("" where the export has none).
// Told for each beacon the table takes, in table order.
using BeaconOrigin = std::function<void(std::string_view observation, std::string_view station)>;

// Handles the lines of a SatNOGS frame export from the last to the first
// (exports are newest first, so the table comes out oldest first). A line
// ends at LF or CR LF; the last one needs no line end. Characters 1 to 19
// are the reception time, character 20 a separator, and the frame's
// hexadecimal text runs from character 21 to the next "|" or the line's end.
// A frame of 144 bytes whose third and fourth bytes are A8 82 is a beacon.
// The decoder is left with the state of the first line.
//
// The file is read in blocks from its end, so memory stays bounded whatever
// the size of the file or of a line; large files are read in parts side by
// side, one a core up to twelve, with the same result as one pass.
// A watch, if any, counts the bytes read and stops the read when asked,
// keeping the lines handled so far.
// With an origin, the file is read in one part.
ReadFailure ReadSatnogsCsv(const std::string& path, BeaconDecoder& decoder,
                           const LineProgress& progress = {}, ReadWatch* watch = nullptr,
                           const BeaconOrigin& origin = {});

// The same in one pass, handing each beacon with its line's origin to `sink`.
ReadFailure ReadSatnogsCsv(const std::string& path, FramingState& state, FrameSink& sink,
                           const LineProgress& progress = {}, ReadWatch* watch = nullptr);

void ProcessSatnogsText(std::string_view text, BeaconDecoder& decoder,
                        const LineProgress& progress = {});

// For tests: block and line sizes small enough to meet every seam, and a
// split into two parts at the first line end from `splitAt` on (0: none).
struct SatnogsScanOptions {
  std::size_t blockSize = std::size_t{1} << 20;
  std::size_t longLine = std::size_t{64} << 10;  // longer lines keep only their head
  std::uint64_t splitAt = 0;
  ReadWatch* watch = nullptr;
  BeaconOrigin origin = nullptr;
  std::vector<std::uint64_t> splits = {};  // more parts, each at the first line end from there on
};
ReadFailure ProcessSatnogsTextWith(std::string_view text, BeaconDecoder& decoder,
                                   const SatnogsScanOptions& options);

}  // namespace vormak
