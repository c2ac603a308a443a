#pragma once

#include <optional>
#include <string>

#include "archive/archive.h"
#include "decoding/mission_beacons.h"
#include "input/frame_sink.h"
#include "input/open_files.h"

namespace vormak {

// The mission's beacons a source hands over, added in one transaction as
// they come: as `station` and `source`, or as the beacon's origin names
// them (its station, its observation). Another mission's are counted, not
// added. Throws ArchiveError.
class ArchiveAddition : public FrameSink {
 public:
  ArchiveAddition(Archive& archive, std::string station, std::string source,
                  const MissionBeacons& mission);
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin& origin) override;
  Archive::Writer& Writer() { return writer_; }
  const ForeignBeacons& Foreign() const { return foreign_; }
  // Without it, nothing of the addition stays.
  AddCounts Commit() { return writer_.Commit(); }

 private:
  Archive::Writer writer_;
  std::string station_;
  std::string source_;
  const MissionBeacons& mission_;
  ForeignBeacons foreign_;
  Reception reception_;  // its texts' room used again
};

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
