/*
 * Runs the options that deal with orbits: it tabulates where the satellite was, lists coming
 * passes, and refreshes a file of element sets. The first two get their orbit through ReadOrbit,
 * which the table outputs also use for orbit channels, and then stream rows through WriteOutput.
 * UpdateTle reads and rewrites its file by itself. All of them count on CheckCombinations having
 * made sure that the options they dereference are set.
 */
#include "cli/orbit_command.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "archive/archive.h"
#include "cli/outputs.h"
#include "decoding/reception_time.h"
#include "export/atomic_write.h"
#include "network/tle_fetch.h"
#include "orbit/ephemeris.h"
#include "orbit/orbit.h"
#include "orbit/pass_prediction.h"
#include "orbit/tle_update.h"

namespace vormak::cli {
namespace {

constexpr std::int64_t kHourMillis = 3600 * 1000;

}  // namespace

// `exit` is written only on failure and tells the two kinds apart: an unreadable file is a plain
// failure, a file that yields no orbit is a usage error. Problems found in the text are printed
// even when an orbit results.
std::optional<Orbit> ReadOrbit(const Options& options, int& exit) {
  const std::string& path = *options.tlePath;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot be read\n";
    exit = kExitFailure;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  const TleFile file = ReadTleText(text.str(), path);
  for (const std::string& problem : file.problems) std::cerr << problem << '\n';
  OrbitReading reading = OrbitOf(
      file, path, options.norad ? std::optional<std::int64_t>(*options.norad) : std::nullopt);
  if (!reading.orbit) {
    exit = UsageError(reading.error);
    return std::nullopt;
  }
  // The orbit is a member of a local, which a plain return would copy, hence the explicit move.
  return std::move(reading.orbit);
}

namespace {

// Altitude arrives in metres and is stored in kilometres, so 250 becomes 0.25. Without --alt it is
// taken as 0.
std::optional<Geodetic> StationOf(const Options& options) {
  if (!options.latitude || !options.longitude) return std::nullopt;
  return Geodetic{*options.latitude, *options.longitude,
                  options.altitudeMetres.value_or(0) / 1000.0};
}

std::int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int WriteEphemeris(const Options& options) {
  int exit = kExitOk;
  const std::optional<Orbit> orbit = ReadOrbit(options, exit);
  if (!orbit) return exit;
  const std::optional<Geodetic> station = StationOf(options);
  const RangeResult range = ArchiveRangeOf(options.from, options.to, std::nullopt);
  // Integer division cuts the current time to a whole second: 1700000000123 becomes 1700000000000.
  // A given --from is used as it is, and a missing --to means one hour after the start.
  const std::int64_t from = range.range.from.value_or(NowMillis() / 1000 * 1000);
  const std::int64_t to = range.range.to.value_or(from + kHourMillis);
  const double stepMillis = options.stepSeconds * 1000.0;
  const bool written = WriteOutput(*options.ephemerisPath, [&](const PieceWriter& write) {
    std::string rows;
    AppendEphemerisHeader(rows, station.has_value());
    for (std::int64_t k = 0;; ++k) {
      // Each time is computed from k instead of by adding up rounded steps, so rounding does not
      // accumulate. At 333.3 ms the third step lands on 1000, where three rounded steps would give
      // 999.
      const std::int64_t t = from + std::llround(static_cast<double>(k) * stepMillis);
      // The end is included: one hour at 60 seconds gives 61 rows. The loop ends only if the step
      // is positive.
      if (t > to) break;
      AppendEphemerisRow(rows, t, orbit->At(t, station), station.has_value());
      if (rows.size() > (1 << 16)) {
        write(rows);
        rows.clear();
      }
    }
    write(rows);
  });
  return written ? kExitOk : kExitFailure;
}

int WriteNextPasses(const Options& options) {
  int exit = kExitOk;
  const std::optional<Orbit> orbit = ReadOrbit(options, exit);
  if (!orbit) return exit;
  const RangeResult range = ArchiveRangeOf(options.from, std::nullopt, std::nullopt);
  const double from = static_cast<double>(range.range.from.value_or(NowMillis())) / 1000.0;
  const PassSearch search =
      NextPasses(*orbit, *StationOf(options), from, *options.nextPasses, options.minElevation);
  const bool written = WriteOutput("-", [&](const PieceWriter& write) {
    std::string rows;
    AppendPassPredictionHeader(rows);
    for (const PredictedPass& pass : search.passes) AppendPassPredictionRow(rows, pass);
    write(rows);
  });
  // Finding fewer passes than asked is explained on standard error but does not change the exit
  // status.
  if (static_cast<int>(search.passes.size()) < *options.nextPasses) {
    std::cerr << search.passes.size() << " of " << *options.nextPasses
              << " passes found: " << search.stopped << '\n';
  }
  return written ? kExitOk : kExitFailure;
}

int UpdateTle(const Options& options) {
  const std::string& path = *options.updateTlePath;
  std::string text;
  if (std::ifstream in(path, std::ios::binary); in) {
    std::stringstream read;
    read << in.rdbuf();
    text = read.str();
  } else if (std::filesystem::exists(path)) {
    std::cerr << path << ": cannot be read\n";
    return kExitFailure;
  }
  const std::string url = TleUrlFor(options.tleUrl.value_or(kCelestrakTleUrl), *options.norad);
  const TleFetch fetch = FetchCurrentTle(path, text, url, *options.norad);
  if (fetch.failed) {
    std::cerr << fetch.said << '\n';
    return kExitFailure;
  }
  // No text means there is nothing to write, and the file stays untouched. The fetch's message is
  // printed only after a successful write, so it never claims an update that was not stored.
  if (fetch.text) {
    if (WriteFailure failure = WriteFileAtomically(path, *fetch.text)) {
      std::cerr << WriteFailureText(path, *failure) << '\n';
      return kExitFailure;
    }
  }
  std::cerr << fetch.said << '\n';
  return kExitOk;
}

}  // namespace vormak::cli
