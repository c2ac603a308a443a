/*
 * Feeds a file's beacons into one archive transaction and reports what came of it.
 * AddFileToArchive builds an ArchiveAddition, whose Beacon method receives the beacons while
 * ReadFileInto reads the file. Beacon sets another mission's beacons aside and hands the rest to
 * the writer. Nothing stays in the archive until Commit, so a failed read returns before it.
 */
#include "archive/file_additions.h"

#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace vormak {
namespace {

// The same file is the same source from any folder.
std::string SourceOf(const std::string& path) {
  // The error code overload does not throw; on failure it gives an empty path, and the path as
  // given is used. Normalising is by text alone: "/data/x/../a.bin" becomes "/data/a.bin", and
  // links are not followed.
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute.lexically_normal().string();
}

}  // namespace

ArchiveAddition::ArchiveAddition(Archive& archive, std::string station, std::string source,
                                 const MissionBeacons& mission)
    : writer_(archive),
      station_(std::move(station)),
      source_(std::move(source)),
      mission_(mission) {}

void ArchiveAddition::Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
                             const FrameOrigin& origin) {
  const ReceivedBeacon beacon = ReceivedFrom(frame, binaryMillis);
  if (!mission_.Ours(beacon.bytes)) {
    foreign_.Add(beacon.bytes);
    return;
  }
  reception_.bytes = beacon.bytes;
  reception_.millis = beacon.millis;
  // Station and source fall back separately: an origin that names just its station still gets
  // source_.
  reception_.station.assign(origin.station.empty() ? std::string_view(station_) : origin.station);
  reception_.source.assign(origin.observation.empty() ? std::string_view(source_)
                                                      : origin.observation);
  writer_.Add(reception_);
}

FileAddition AddFileToArchive(Archive& archive, const std::string& path, InputFormat format,
                              const std::string& station, const MissionBeacons& mission) {
  FileAddition result;
  ArchiveAddition addition(archive, station, SourceOf(path), mission);
  result.readFailure = ReadFileInto(path, format, addition);
  if (result.readFailure) return result;  // the writer rolls back: nothing added
  result.counts = addition.Commit();
  result.foreign = addition.Foreign();
  return result;
}

std::string AddedText(const std::string& file, const AddCounts& counts) {
  return file + ": " + std::to_string(counts.beacons) +
         (counts.beacons == 1 ? " beacon, " : " beacons, ") + std::to_string(counts.fresh) +
         " new, " + std::to_string(counts.heardBefore) + " heard before";
}

std::string DefaultStation() {
  // One byte less than the buffer is offered, so a cut name still ends in zero.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "this station";
  return name;
}

}  // namespace vormak
