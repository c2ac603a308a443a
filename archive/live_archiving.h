#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "decoding/mission_beacons.h"
#include "input/live_session.h"
#include "input/live_sinks.h"

namespace vormak {

// A live session's beacons into the archive: each is added within a second
// of its arrival, a second's beacons in one transaction. While the archive
// cannot be written (a database that went away), the beacons wait and the
// archive is tried again with the live back-off; what waited is added when
// it answers. Only what it is fed and the clock drive it.
class LiveArchiving : public BeaconSink {
 public:
  using Say = std::function<void(const std::string&)>;
  // `archive` open already; it is opened again by `name` (as `access`
  // says) after a failure. Beacons not of `mission` are passed over, each
  // new identifier said.
  LiveArchiving(std::string name, std::unique_ptr<Archive> archive, std::string station,
                std::string source, MissionBeacons mission, Say say,
                ArchiveAccess access = ArchiveAccess::Create);
  // Opens `name` for a session. One that cannot be reached now is said so
  // and tried again as beacons come, which wait for it as after a failure.
  static std::unique_ptr<LiveArchiving> Open(std::string name, ArchiveAccess access,
                                             std::string station, std::string source,
                                             MissionBeacons mission, Say say);

  void BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                      std::uint64_t nowMillis) override;
  // Adds what waits, when it is due.
  void Tick(std::uint64_t nowMillis);
  std::optional<std::uint64_t> NextDueAt() const;
  // One last attempt, and a file's journal written into it, so the file
  // alone holds the session; true when nothing is left waiting.
  bool Finish();

  std::size_t Waiting() const { return waiting_.size(); }
  std::uint64_t Added() const { return added_; }
  const ForeignBeacons& Foreign() const { return foreign_; }
  bool Reachable() const { return !failing_; }
  const std::string& Name() const { return name_; }

  static constexpr std::uint64_t kCommitMillis = 1000;

 private:
  bool AddWaiting();

  std::string name_;
  std::unique_ptr<Archive> archive_;
  ArchiveAccess access_;
  std::string station_;
  std::string source_;
  MissionBeacons mission_;
  Say say_;
  ForeignBeacons foreign_;
  std::uint64_t foreignSaid_ = 0;
  std::vector<Reception> waiting_;
  std::optional<std::uint64_t> dueAt_;
  ReconnectBackoff backoff_;
  bool failing_ = false;
  std::uint64_t added_ = 0;
};

}  // namespace vormak
