#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/beacon_decoder.h"
#include "decoding/extra_channels.h"

namespace vormak {

// InfluxDB's line protocol, as the time-series databases behind community
// dashboards accept it: one point a line.

// Escaped as a tag value or key must be: commas, spaces and equals signs
// with a backslash; line ends, which no tag may hold, as spaces.
void AppendTagText(std::string& out, std::string_view text);
// A string field's value in its quotes: quotes and backslashes escaped.
void AppendStringField(std::string& out, std::string_view text);

// Who heard a beacon and where it came from.
struct PointTags {
  std::string station;
  std::string source;           // the file's name, HOST:PORT or an observation
  std::optional<int> stations;  // from the archive: how many stations heard it
};

inline constexpr std::string_view kMeasurement = "vormak1";

// One beacon as a point of measurement "vormak1": its tags, a float field
// per channel under its key (`battery_volt`), `KEY_name` where the window
// shows a name for the value, a float field per extra channel with a value
// under its key, the three clock texts, the reception time in milliseconds.
// Ends with "\n".
void AppendBeaconPoint(std::string& out, const BeaconBytes& bytes, std::int64_t millis,
                       const PointTags& tags, const ExtraChannels* extra = nullptr);

// The field key of a channel: "Solar Temp X+" -> "solar_temp_x_plus".
const std::string& FieldKey(int channel);

}  // namespace vormak
