#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "decoding/mission_beacons.h"
#include "input/frame_sink.h"
#include "publish/publish_spool.h"

namespace vormak {

// Who forwards, and where: the SIDS server, the satellite, the station.
struct SidsSettings {
  std::string url;  // e.g. https://db.satnogs.org/api/telemetry/
  std::int64_t norad = 0;
  std::string callsign;
  double latitude = 0;   // north positive
  double longitude = 0;  // east positive
  std::string version;   // "vormak-cli 0.2.0"
};

// The body of one submission (application/x-www-form-urlencoded): the
// frame's bytes as the KISS frame carried them, received at `millis`.
std::string SidsForm(const SidsSettings& settings, std::span<const std::uint8_t> frame,
                     std::int64_t millis);
// "13.404954E": the absolute value to at most six decimals, then the side.
std::string DegreesText(double degrees, char positive, char negative);

// $XDG_STATE_HOME/vormak/sids-spool, else ~/.local/state/vormak/sids-spool;
// beside a recording or an archive file, that file's name and ".sids-spool".
std::string DefaultSidsSpoolPath(const std::optional<std::string>& beside);

// Sends the spool's submissions to the server one at a time, oldest first,
// on a thread of its own over one kept-alive connection. A submission
// leaves the spool when the server answered it: 2xx delivered, another 4xx
// than 408 and 429 refused (said once, never sent again); 408, 429, 5xx and
// no answer are sent again after growing waits, as Retry-After asks.
// Submissions for another server stay in the spool for a run to that one.
class SidsForwarder {
 public:
  using Say = std::function<void(const std::string&)>;
  SidsForwarder(SidsSettings settings, std::unique_ptr<PublishSpool> spool, Say say);
  ~SidsForwarder();  // Stop()
  SidsForwarder(const SidsForwarder&) = delete;
  SidsForwarder& operator=(const SidsForwarder&) = delete;

  const SidsSettings& Settings() const { return settings_; }
  // One submission into the spool; the reason when it cannot be written.
  std::optional<std::string> Add(const std::string& form);

  struct Counts {
    std::uint64_t delivered = 0;
    std::uint64_t refused = 0;
    std::uint64_t waiting = 0;  // for this server, in the spool
  };
  Counts Current() const;
  // Waits until nothing for this server waits, `until` passes or `stop` is
  // set; whether nothing waits.
  bool WaitUntilDelivered(std::chrono::steady_clock::time_point until,
                          const std::atomic<bool>& stop);
  // Ends sending; what waits stays in the spool for the next run.
  void Stop();

 private:
  void Run();
  // Waits `seconds` unless stopped; false when stopped.
  bool Pause(std::unique_lock<std::mutex>& lock, double seconds);

  SidsSettings settings_;
  std::unique_ptr<PublishSpool> spool_;
  Say say_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Counts counts_;
  bool stopping_ = false;
  bool unsynced_ = false;
  std::uint64_t othersInTurn_ = 0;  // other servers' submissions passed over in a row
  std::atomic<bool> cancel_ = false;
  std::thread thread_;
};

// Beacons a reader hands over, forwarded: the mission's with a reception
// time; the others counted.
class SidsSink : public FrameSink {
 public:
  SidsSink(SidsForwarder& forwarder, MissionBeacons mission)
      : forwarder_(forwarder), mission_(std::move(mission)) {}
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin& origin) override;
  const ForeignBeacons& Foreign() const { return foreign_; }
  std::uint64_t WithoutTime() const { return withoutTime_; }
  std::uint64_t Handed() const { return handed_; }
  const std::optional<std::string>& Failure() const { return failure_; }

 private:
  SidsForwarder& forwarder_;
  MissionBeacons mission_;
  ForeignBeacons foreign_;
  std::uint64_t withoutTime_ = 0;
  std::uint64_t handed_ = 0;
  std::optional<std::string> failure_;
};

// "forwarded 10, refused 1, waiting in the spool 2"
std::string SidsEndText(const SidsForwarder::Counts& counts);

}  // namespace vormak
