#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "decoding/mission_beacons.h"
#include "input/live_sinks.h"
#include "input/open_files.h"
#include "publish/line_protocol.h"
#include "publish/publisher.h"

namespace vormak {

// What was handed to the publisher, and what could not be: beacons
// without a readable reception time are no points, nor are another
// mission's beacons.
struct PublishCounts {
  std::uint64_t points = 0;
  std::uint64_t withoutTime = 0;
  ForeignBeacons foreign;
  std::optional<std::string> readFailure;
};

// Points handed to the publisher a batch at a time: the spool is written
// once a batch, not once a point. Beacons not of `mission` and beacons
// without a reception time are counted, not published.
// With `waitForRoom`, a batch waits for room in the spool while the server
// takes points (files and archive ranges, read faster than any server).
class PointBatch {
 public:
  PointBatch(Publisher& publisher, MissionBeacons mission, const ExtraChannels* extra = nullptr,
             bool waitForRoom = false)
      : publisher_(publisher),
        mission_(std::move(mission)),
        extra_(extra),
        waitForRoom_(waitForRoom),
        roomyBytes_(waitForRoom ? publisher.RoomyBatchBytes() : 0) {}
  ~PointBatch() { Flush(); }
  PointBatch(const PointBatch&) = delete;
  PointBatch& operator=(const PointBatch&) = delete;
  void Add(const BeaconBytes& bytes, std::optional<std::int64_t> millis, const PointTags& tags);
  void Flush();
  std::uint64_t Points() const { return handed_ + points_; }
  const ForeignBeacons& Foreign() const { return foreign_; }
  std::uint64_t WithoutTime() const { return withoutTime_; }

 private:
  Publisher& publisher_;
  MissionBeacons mission_;
  const ExtraChannels* extra_;
  bool waitForRoom_;
  std::uint64_t roomyBytes_;
  ForeignBeacons foreign_;
  std::uint64_t withoutTime_ = 0;
  std::string lines_;
  std::uint64_t points_ = 0;
  std::uint64_t handed_ = 0;
};

// A whole file's mission beacons as points: tagged with the file's name
// and `station`, or the station a SatNOGS export's line names.
PublishCounts PublishFile(Publisher& publisher, const std::string& path, InputFormat format,
                          const std::string& station, const MissionBeacons& mission,
                          const ExtraChannels* extra = nullptr);

// "12 beacons have no reception time and were not published"
std::string UnpublishedText(std::uint64_t beacons);

// A live session's beacons, each a point as it arrives; the spool synced
// at least once a second.
class LivePublishing : public BeaconSink {
 public:
  LivePublishing(Publisher& publisher, std::string station, std::string source,
                 MissionBeacons mission, const ExtraChannels* extra = nullptr);
  void BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                      std::uint64_t nowMillis) override;
  std::uint64_t WithoutTime() const { return withoutTime_; }
  const ForeignBeacons& Foreign() const { return foreign_; }

 private:
  Publisher& publisher_;
  PointTags tags_;
  MissionBeacons mission_;
  const ExtraChannels* extra_;
  ForeignBeacons foreign_;
  std::string line_;
  std::uint64_t withoutTime_ = 0;
  std::uint64_t syncedAt_ = 0;
};

}  // namespace vormak
