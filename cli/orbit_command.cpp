#include "cli/orbit_command.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "archive/archive.h"
#include "cli/outputs.h"
#include "export/atomic_write.h"
#include "orbit/ephemeris.h"
#include "orbit/orbit.h"

namespace vormak::cli {
namespace {

constexpr std::int64_t kHourMillis = 3600 * 1000;

}  // namespace

int WriteEphemeris(const Options& options) {
  const std::string& path = *options.tlePath;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    return kExitFailure;
  }
  std::stringstream text;
  text << in.rdbuf();
  const TleFile file = ReadTleText(text.str(), path);
  for (const std::string& problem : file.problems) std::cerr << problem << '\n';
  const OrbitReading reading = OrbitOf(
      file, path, options.norad ? std::optional<std::int64_t>(*options.norad) : std::nullopt);
  if (!reading.orbit) return UsageError(reading.error);
  std::optional<Geodetic> station;
  if (options.latitude && options.longitude) {
    station = Geodetic{*options.latitude, *options.longitude,
                       options.altitudeMetres.value_or(0) / 1000.0};
  }
  const RangeResult range = ArchiveRangeOf(options.from, options.to, std::nullopt);
  const std::int64_t from =
      range.range.from.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count() /
                                1000 * 1000);
  const std::int64_t to = range.range.to.value_or(from + kHourMillis);
  const double stepMillis = options.stepSeconds * 1000.0;
  const bool written = WriteOutput(*options.ephemerisPath, [&](const PieceWriter& write) {
    std::string rows;
    AppendEphemerisHeader(rows, station.has_value());
    for (std::int64_t k = 0;; ++k) {
      const std::int64_t t = from + std::llround(static_cast<double>(k) * stepMillis);
      if (t > to) break;
      AppendEphemerisRow(rows, t, reading.orbit->At(t, station), station.has_value());
      if (rows.size() > (1 << 16)) {
        write(rows);
        rows.clear();
      }
    }
    write(rows);
  });
  return written ? kExitOk : kExitFailure;
}

}  // namespace vormak::cli
