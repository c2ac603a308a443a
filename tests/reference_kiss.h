#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decoding/beacon_decoder.h"

namespace vormak::test {

// What a KISS log must decode to, read the simple way: split at every FEND,
// drop what comes before the first, unescape, then look at each frame. The
// tests and the fuzzer hold the reader to it.
struct PlainReading {
  std::vector<std::string> rxTimes;
  std::vector<std::array<double, kChannelCount>> values;
  std::string timestamp;
  std::int64_t frameLength = 0;
  std::vector<std::uint8_t> frameBuffer = std::vector<std::uint8_t>(512, 0);
};

PlainReading ReadPlainly(const std::vector<std::uint8_t>& log, std::string timestamp);

// Whether the decoder holds what the plain reading gives.
bool Matches(const BeaconDecoder& decoder, const PlainReading& expected);

}  // namespace vormak::test
