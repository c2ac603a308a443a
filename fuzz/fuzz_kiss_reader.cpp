// KISS logs of any content: read whole and in pieces of every size, they
// must decode to what the plain byte-by-byte reading gives.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/kiss_reader.h"
#include "tests/reference_kiss.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 67 + 1;
  const std::vector<std::uint8_t> log(data + 1, data + size);
  const vormak::test::PlainReading expected = vormak::test::ReadPlainly(log, "earlier");

  for (const std::size_t step : {log.size() + 1, piece}) {
    vormak::BeaconDecoder decoder;
    decoder.CurrentTimestamp = "earlier";
    vormak::KissReader reader(decoder);
    for (std::size_t i = 0; i < log.size(); i += step) {
      reader.Feed({log.data() + i, std::min(step, log.size() - i)});
    }
    reader.Finish();
    if (!vormak::test::Matches(decoder, expected)) __builtin_trap();
  }
  return 0;
}
