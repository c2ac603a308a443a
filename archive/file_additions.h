#pragma once

#include <optional>
#include <string>

#include "archive/archive.h"
#include "decoding/mission_beacons.h"
#include "input/open_files.h"

namespace vormak {

// What adding one file did.
struct FileAddition {
  std::optional<std::string> readFailure;  // the file could not be read: nothing added
  AddCounts counts;
  ForeignBeacons foreign;  // another mission's beacons: not added
};

// Adds the mission's beacons of a file in one transaction as they are read,
// in bounded memory whatever the file's size: as `station` from the file's path, or as a SatNOGS
// export's line says (its station, its observation id). Throws ArchiveError.
FileAddition AddFileToArchive(Archive& archive, const std::string& path, InputFormat format,
                              const std::string& station, const MissionBeacons& mission);

// "FILE: 30 beacons, 20 new, 10 heard before"
std::string AddedText(const std::string& file, const AddCounts& counts);

// The station a reception is credited to when none is named: this machine.
std::string DefaultStation();

}  // namespace vormak
