/*
 * Keeps station names once and appends their indices to one flat list, where running offsets mark
 * each record's run, so a run can grow only at the list's end and records must come in order.
 */
#include "decoding/record_stations.h"

#include <algorithm>

namespace vormak {

void RecordStations::Clear() { *this = RecordStations(); }

void RecordStations::Add(int record, std::string_view station) {
  if (station.empty() || record < 1) return;
  const auto r = static_cast<std::size_t>(record);
  if (r + 1 < offsets_.size()) return;  // an earlier record: they come in order
  while (offsets_.size() < r + 1) offsets_.push_back(static_cast<std::uint32_t>(ids_.size()));
  const auto [it, added] =
      index_.try_emplace(std::string(station), static_cast<std::uint32_t>(names_.size()));
  if (added) names_.emplace_back(station);
  const std::span<const std::uint32_t> already = Of(record);
  if (std::find(already.begin(), already.end(), it->second) != already.end()) return;
  ids_.push_back(it->second);
  // Moves the record's end past the new id; a first station for record 3 gives offsets 0, 0, 0, 1,
  // so records 1 and 2 read as empty.
  offsets_[r] = static_cast<std::uint32_t>(ids_.size());
}

std::span<const std::uint32_t> RecordStations::Of(int record) const {
  const auto r = static_cast<std::size_t>(record);
  if (record < 1 || r + 1 > offsets_.size()) return {};
  return {ids_.data() + offsets_[r - 1], ids_.data() + offsets_[r]};
}

}  // namespace vormak
