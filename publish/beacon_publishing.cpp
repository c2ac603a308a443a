#include "publish/beacon_publishing.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "input/kiss_reader.h"
#include "input/satnogs_reader.h"

namespace vormak {

PublishCounts PublishFile(Publisher& publisher, const std::string& path, InputFormat format,
                          const std::string& station) {
  PublishCounts counts;
  BeaconDecoder decoder;
  decoder.SetMaxRecords(kLargestTable);
  std::vector<std::string> stations;  // a SatNOGS export's, line by line
  counts.readFailure =
      format == InputFormat::KissLog
          ? ReadKissFile(path, decoder)
          : ReadSatnogsCsv(path, decoder, {}, nullptr,
                           [&stations](std::string_view, std::string_view heardBy) {
                             stations.emplace_back(heardBy);
                           });
  if (counts.readFailure) return counts;
  PointTags tags{station, std::filesystem::path(path).filename().string(), std::nullopt};
  std::string lines;
  std::uint64_t points = 0;
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    const std::optional<std::int64_t> millis = decoder.RxMillis(r);
    if (!millis) {
      ++counts.withoutTime;
      continue;
    }
    const auto line = static_cast<std::size_t>(r - 1);
    tags.station = line < stations.size() && !stations[line].empty() ? stations[line] : station;
    AppendBeaconPoint(lines, decoder.Bytes(r), *millis, tags);
    if (++points == Publisher::kBatchPoints) {
      publisher.Add(lines, points);
      counts.points += points;
      lines.clear();
      points = 0;
    }
  }
  publisher.Add(lines, points);
  counts.points += points;
  return counts;
}

std::string UnpublishedText(std::uint64_t beacons) {
  return std::to_string(beacons) + (beacons == 1 ? " beacon has" : " beacons have") +
         " no reception time and " + (beacons == 1 ? "was" : "were") + " not published";
}

LivePublishing::LivePublishing(Publisher& publisher, std::string station, std::string source)
    : publisher_(publisher), tags_{std::move(station), std::move(source), std::nullopt} {}

void LivePublishing::BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                                    std::uint64_t nowMillis) {
  if (!millis) {
    ++withoutTime_;
    return;
  }
  line_.clear();
  AppendBeaconPoint(line_, bytes, *millis, tags_);
  publisher_.Add(line_, 1);
  if (nowMillis >= syncedAt_ + 1000) {
    publisher_.Sync();
    syncedAt_ = nowMillis;
  }
}

}  // namespace vormak
