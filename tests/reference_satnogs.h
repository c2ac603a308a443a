#pragma once

#include <string_view>

#include "decoding/beacon_decoder.h"

namespace vormak::test {

// What a SatNOGS export must decode to, read the simple way: cut into lines,
// then handle them from the last to the first, converting every digit pair
// with HexToLong. The tests and the fuzzer hold the reader to it.
BeaconDecoder ReadExportPlainly(std::string_view text);

// Whether two decoders hold the same table, dropped count and reader state.
bool SameTableAndState(const BeaconDecoder& a, const BeaconDecoder& b);

}  // namespace vormak::test
