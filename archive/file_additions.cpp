#include "archive/file_additions.h"

#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace vormak {
namespace {

// The same file is the same source from any folder.
std::string SourceOf(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute.lexically_normal().string();
}

}  // namespace

FileAddition AddFileToArchive(Archive& archive, const std::string& path, InputFormat format,
                              const std::string& station, const MissionBeacons& mission) {
  FileAddition result;
  const WholeFile file = ReadWholeFile(path, format);
  result.readFailure = file.failure;
  if (result.readFailure) return result;
  const BeaconDecoder& decoder = file.decoder;
  const std::string source = SourceOf(path);
  Archive::Writer writer(archive);
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    if (!mission.Ours(decoder.Bytes(r))) {
      result.foreign.Add(decoder.Bytes(r));
      continue;
    }
    Reception reception{decoder.Bytes(r), decoder.RxMillis(r), station, source};
    if (static_cast<std::size_t>(r) <= file.origins.size()) {
      const WholeFile::Origin& origin = file.origins[static_cast<std::size_t>(r - 1)];
      if (!origin.observation.empty()) reception.source = origin.observation;
      if (!origin.station.empty()) reception.station = origin.station;
    }
    writer.Add(reception);
  }
  result.counts = writer.Commit();
  result.beyondTable = decoder.DroppedBeacons();
  return result;
}

std::string AddedText(const std::string& file, const AddCounts& counts) {
  return file + ": " + std::to_string(counts.beacons) +
         (counts.beacons == 1 ? " beacon, " : " beacons, ") + std::to_string(counts.fresh) +
         " new, " + std::to_string(counts.heardBefore) + " heard before";
}

std::string DefaultStation() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "this station";
  return name;
}

}  // namespace vormak
