#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "orbit/earth.h"
#include "ui/chart/chart_channels.h"
#include "ui/settings/settings_file.h"

namespace vormak {

// How the window's user raises the table's limit, for the dropped-beacons text.
inline constexpr const char* kRaiseLimit = "MAX_RECORDS in conf.ini";

// conf.ini beside the program, then the user's own, which wins and where
// the window keeps what it remembers between runs.
class UserSettings {
 public:
  // `settingsFolder` empty: nothing is remembered.
  UserSettings(QString programFolder, QString settingsFolder, QString picturesFolder);

  // Reads both files again.
  void Read();
  const WindowSettings& Get() const { return settings_; }
  WindowSettings& Edit() { return settings_; }

  // Who hears what this window adds to an archive: STATION, else this machine.
  std::string Station() const;
  // The station's position (STATION_LAT, STATION_LON, STATION_ALT in metres),
  // none while one of the first two is missing or no number; NORAD_ID.
  std::optional<Geodetic> StationPosition() const;
  std::optional<std::int64_t> NoradId() const;
  // Whose beacons go into the archive, are published and checked: BEACON_ID.
  MissionBeacons Mission() const { return MissionBeacons(settings_.beaconId); }

  // The user's chart sets (CHART_SET_1 …), and kept as these.
  // The user's sets, with derived channels where `table` has them.
  std::vector<ChartSet> ChartSets(const ChannelTable& table = ChannelTable()) const;
  void RememberChartSets(const std::vector<ChartSet>& sets);

  // Writes keys into the user's conf.ini: only their lines change.
  void Remember(const std::vector<std::pair<std::string, std::string>>& values) const;

 private:
  QString programFolder_;
  QString settingsFolder_;
  QString picturesFolder_;
  WindowSettings settings_;
};

}  // namespace vormak
