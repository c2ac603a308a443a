// SatNOGS exports of any content: read with blocks of every size and in two
// parts, they must decode to what the plain line-by-line reading gives.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/satnogs_reader.h"
#include "tests/reference_satnogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t block = data[0] % 97 + 1;
  const std::size_t split = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const vormak::BeaconDecoder expected = vormak::test::ReadExportPlainly(text);
  for (const vormak::SatnogsScanOptions& options :
       {vormak::SatnogsScanOptions{4096, 0, 0}, vormak::SatnogsScanOptions{block, 0, split}}) {
    vormak::BeaconDecoder decoder;
    if (vormak::ProcessSatnogsTextWith(text, decoder, options)) __builtin_trap();
    if (!vormak::test::SameTableAndState(decoder, expected)) __builtin_trap();
  }
  return 0;
}
