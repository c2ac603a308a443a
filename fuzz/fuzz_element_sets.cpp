// Element-set files from outside: read, and every set read propagated around
// its epoch and turned onto the Earth. Nothing crashes; a set read writes
// back its own lines.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "orbit/ephemeris.h"
#include "orbit/orbit.h"
#include "orbit/tle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vormak;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TleFile file = ReadTleText(text, "fuzz.tle");
  for (const ElementSet& set : file.sets) {
    if (set.line1.size() != 69 || set.line2.size() != 69) __builtin_trap();
    const Sgp4 model(set.elements);
    for (const double minutes : {-1440.0, 0.0, 90.0, 1e5}) {
      if (const auto state = model.Propagate(minutes)) {
        const Geodetic where = GeodeticOf(EarthFixed(state->r, set.epochJulian + minutes / 1440));
        (void)where;
      }
    }
  }
  const OrbitReading reading = OrbitOf(file, "fuzz.tle", std::nullopt);
  if (reading.orbit) {
    std::string rows;
    const std::int64_t epoch = reading.orbit->Sets().front().epochMillis;
    AppendEphemerisRow(rows, epoch, reading.orbit->At(epoch, Geodetic{52.5, 13.4, 0.04}), true);
  }
  return 0;
}
