#pragma once

#include <optional>
#include <string>
#include <vector>

#include "decoding/channel_table.h"
#include "orbit/earth.h"
#include "ui/map/track.h"

namespace vormak {

// What the map shows: the track of records first .. last where the orbit
// placed them, each with the chosen channel's value, the station and the
// record under the selector.
struct MapData {
  std::vector<TrackPoint> track;  // in table order
  std::vector<double> values;     // the channel's, a value per track point (NaN: none)
  int channel = 5;
  std::string caption, unit;
  std::optional<std::pair<double, double>> valueRange;  // least and greatest shown
  std::optional<Geodetic> station;
  std::string stationName;
  int selected = 0;  // record; 0: none
};

// Whether the table knows where records were: the orbit's channels.
bool HasPositions(const ChannelTable& table);

MapData BuildMapData(const BeaconDecoder& decoder, const ChannelTable& table, int channel,
                     int first, int last);

}  // namespace vormak
