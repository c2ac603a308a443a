/*
 * Gathers, for a range of records, where each was and what the chosen channel read there. The
 * places come from table channels found by their keys; if one is absent, or the range is empty,
 * the result holds little more than the caption and unit. The station and the selected record stay
 * at their defaults.
 */
#include "ui/map/map_data.h"

#include <cmath>

namespace vormak {
namespace {

std::optional<int> KeyOf(const ChannelTable& table, std::string_view key) {
  for (int ch = kChannelCount; ch < table.Count(); ++ch) {
    if (table.Key(ch) == key) return ch;
  }
  return std::nullopt;
}

}  // namespace

bool HasPositions(const ChannelTable& table) {
  return KeyOf(table, "latitude") && KeyOf(table, "longitude") && KeyOf(table, "sunlit");
}

MapData BuildMapData(const BeaconDecoder& decoder, const ChannelTable& table, int channel,
                     int first, int last) {
  MapData map;
  map.channel = channel;
  map.caption = std::string(table.Caption(channel));
  map.unit = std::string(table.Unit(channel));
  const std::optional<int> lat = KeyOf(table, "latitude"), lon = KeyOf(table, "longitude"),
                           lit = KeyOf(table, "sunlit");
  // Records count from 1: a range of 0 to 50 in a table of 30 becomes 1 to 30. An empty table
  // makes last 0, which returns below before count is worked out.
  first = std::max(first, 1);
  last = std::min(last, decoder.RecordCount());
  if (!lat || !lon || !lit || last < first) return map;
  const auto count = static_cast<std::size_t>(last - first + 1);
  std::vector<double> lats(count), lons(count), lits(count), values(count);
  table.Values(decoder, *lat, first, lats);
  table.Values(decoder, *lon, first, lons);
  table.Values(decoder, *lit, first, lits);
  table.Values(decoder, channel, first, values);
  for (std::size_t k = 0; k < count; ++k) {
    // A record without a place is left out of both lists, while one without a value keeps its NaN.
    // So track and values match index for index, as the map's drawing and tooltips require.
    if (std::isnan(lats[k]) || std::isnan(lons[k])) continue;
    const int record = first + static_cast<int>(k);
    const std::optional<std::int64_t> millis = decoder.RxMillis(record);
    map.track.push_back({record, lons[k], lats[k],
                         millis ? static_cast<double>(*millis) / 1000 : 0.0, lits[k] != 0});
    map.values.push_back(values[k]);
    if (std::isnan(values[k])) continue;
    if (!map.valueRange) {
      map.valueRange = {values[k], values[k]};
    } else {
      map.valueRange->first = std::min(map.valueRange->first, values[k]);
      map.valueRange->second = std::max(map.valueRange->second, values[k]);
    }
  }
  return map;
}

}  // namespace vormak
