/*
 * Turns beacons into line-protocol points and hands them to a Publisher, from a whole file in
 * batches or from a live session one at a time. Both ways sort beacons alike: another mission's
 * are counted as foreign, then those without a reception time are counted, and the rest are
 * published. A beacon failing both tests therefore counts only as foreign.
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
  if (++points_ == Publisher::kBatchPoints) Flush();
}

// handed_ gains what points_ loses, so Points() reads the same before and after. The destructor
// calls this again, with empty text if nothing was added since.
void PointBatch::Flush() {
  publisher_.Add(lines_, points_);
  handed_ += points_;
  lines_.clear();
  points_ = 0;
}

PublishCounts PublishFile(Publisher& publisher, const std::string& path, InputFormat format,
                          const std::string& station, const MissionBeacons& mission,
                          const ExtraChannels* extra) {
  PublishCounts counts;
  const WholeFile file = ReadWholeFile(path, format);
  counts.readFailure = file.failure;
  if (counts.readFailure) return counts;
  PointTags tags{station, std::filesystem::path(path).filename().string(), std::nullopt};
  PointBatch batch(publisher, mission, extra);
  for (int r = 1; r <= file.decoder.RecordCount(); ++r) {
    // Records count from 1, origins from 0. The tag is set anew each round, so one line's station
    // does not carry over to a record that names none.
    const auto line = static_cast<std::size_t>(r - 1);
    const bool named = line < file.origins.size() && !file.origins[line].station.empty();
    tags.station = named ? file.origins[line].station : station;
    batch.Add(file.decoder.Bytes(r), file.decoder.RxMillis(r), tags);
  }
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
  // With the last sync at 5000, a beacon at 5999 is only added and one at 6000 syncs.
  if (nowMillis >= syncedAt_ + 1000) {
    publisher_.Sync();
    syncedAt_ = nowMillis;
  }
}

}  // namespace vormak
