/*
 * Turns beacons into line-protocol points for a Publisher, by two routes. Files go through a
 * PointBatch, which gathers points and hands them over together; a live session hands over each
 * point as it comes. Both first count and drop beacons of another mission, then those without a
 * reception time, so a beacon failing both tests counts as foreign only.
 */
#include "publish/beacon_publishing.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace vormak {

void PointBatch::Add(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                     const PointTags& tags) {
  if (!mission_.Ours(bytes)) {
    foreign_.Add(bytes);
    return;
  }
  if (!millis) {
    ++withoutTime_;
    return;
  }
  AppendBeaconPoint(lines_, bytes, *millis, tags, extra_);
  // A batch ends at the point count or, when waiting for room, once its text reaches the size the
  // publisher gave at construction, whichever comes first.
  if (++points_ == Publisher::kBatchPoints || (waitForRoom_ && lines_.size() >= roomyBytes_)) {
    Flush();
  }
}

void PointBatch::Flush() {
  // The wait comes before the hand-over, as it is for this batch's own bytes.
  if (waitForRoom_ && points_ > 0) publisher_.WaitForRoom(lines_.size());
  publisher_.Add(lines_, points_);
  handed_ += points_;
  lines_.clear();
  points_ = 0;
}

namespace {

// A file's beacons as points as they are read.
class FilePoints : public FrameSink {
 public:
  FilePoints(PointBatch& batch, const std::string& station, const std::string& file)
      : batch_(batch), station_(station), tags_{station, file, std::nullopt} {}
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin& origin) override {
    const ReceivedBeacon beacon = ReceivedFrom(frame, binaryMillis);
    // Set anew for each beacon, so a station named by one line of an export doesn't stick to the
    // next.
    tags_.station.assign(origin.station.empty() ? std::string_view(station_) : origin.station);
    batch_.Add(beacon.bytes, beacon.millis, tags_);
  }

 private:
  PointBatch& batch_;
  // A reference: the caller's string must outlive this sink.
  const std::string& station_;
  PointTags tags_;
};

}  // namespace

PublishCounts PublishFile(Publisher& publisher, const std::string& path, InputFormat format,
                          const std::string& station, const MissionBeacons& mission,
                          const ExtraChannels* extra) {
  PublishCounts counts;
  PointBatch batch(publisher, mission, extra, true);
  FilePoints points(batch, station, std::filesystem::path(path).filename().string());
  counts.readFailure = ReadFileInto(path, format, points);
  // Runs after a failed read too, so the beacons read up to the failure are still published.
  batch.Flush();
  counts.points = batch.Points();
  counts.withoutTime = batch.WithoutTime();
  counts.foreign = batch.Foreign();
  return counts;
}

std::string UnpublishedText(std::uint64_t beacons) {
  return std::to_string(beacons) + (beacons == 1 ? " beacon has" : " beacons have") +
         " no reception time and " + (beacons == 1 ? "was" : "were") + " not published";
}

LivePublishing::LivePublishing(Publisher& publisher, std::string station, std::string source,
                               MissionBeacons mission, const ExtraChannels* extra)
    : publisher_(publisher),
      tags_{std::move(station), std::move(source), std::nullopt},
      mission_(std::move(mission)),
      extra_(extra) {}

void LivePublishing::BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                                    std::uint64_t nowMillis) {
  if (!mission_.Ours(bytes)) {
    foreign_.Add(bytes);
    return;
  }
  if (!millis) {
    ++withoutTime_;
    return;
  }
  line_.clear();
  AppendBeaconPoint(line_, bytes, *millis, tags_, extra_);
  publisher_.Add(line_, 1);
  // Comes after Add, so the sync takes in the new point. Synced at 5000, a beacon at 5400 is only
  // added and one at 6000 syncs again. Adding to syncedAt_ rather than subtracting keeps a clock
  // that steps back from wrapping the unsigned difference.
  if (nowMillis >= syncedAt_ + 1000) {
    publisher_.Sync();
    syncedAt_ = nowMillis;
  }
}

}  // namespace vormak
