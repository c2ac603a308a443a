#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "decoding/beacon_decoder.h"
#include "input/file_source.h"

namespace vormak {

// Told the number (from 0, top of the file) of the line being handled;
// called now and then, not for every line, and always for line 0.
using LineProgress = std::function<void(std::int64_t line)>;

// Handles the lines of a SatNOGS frame export from the last to the first
// (exports are newest first, so the table comes out oldest first). A line
// ends at LF or CR LF; the last one needs no line end. Characters 1 to 19
// are the reception time, character 20 a separator, and the frame's
// hexadecimal text runs from character 21 to the next "|" or the line's end.
// A frame of 144 bytes whose third and fourth bytes are A8 82 is a beacon.
void ProcessSatnogsText(std::string_view text, BeaconDecoder& decoder,
                        const LineProgress& progress = {});

ReadFailure ReadSatnogsCsv(const std::string& path, BeaconDecoder& decoder,
                           const LineProgress& progress = {});

}  // namespace vormak
