#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "decoding/mission_beacons.h"

namespace vormak {

// What "conf.ini" can set: the one beside the program, then the user's own,
// where the window also keeps what it remembers between runs.
struct WindowSettings {
  std::string imagePath;  // screenshot folder, with a trailing "/"
  bool screenshotButton = true;
  std::string kissServer;       // KISS_SERVER: the last server connected to
  std::string recordingFolder;  // RECORDING_FOLDER: where the last recording went
  std::string lastFolder;       // LAST_FOLDER: the folder of the last file opened
  std::string maxRecords;       // MAX_RECORDS as written; empty: not set
  bool timeAxis = false;        // CHART_AXIS: "TIME" for reception times, else records
  bool onBoardAxis = false;     // CHART_AXIS: "OBC" for the on-board clock
  std::string archive;          // ARCHIVE: the last mission archive opened
  std::string station;          // STATION: who hears what this window adds to it
  std::string publishUrl;       // PUBLISH_URL: where live sessions publish points
  // The SatNOGS network, as written: NORAD_ID (the satellite's catalogue
  // number), STATION_LAT and STATION_LON (decimal degrees, north and east
  // positive), SATNOGS_DB_URL (empty: db.satnogs.org) and SIDS_URL (where
  // live sessions forward beacons when asked to).
  std::string noradId;
  std::string stationLat;
  std::string stationLon;
  std::string satnogsDbUrl;
  std::string sidsUrl;
  // The orbit: TLE_FILE (the element sets) and STATION_ALT (metres).
  std::string tleFile;
  std::string stationAlt;
  std::string tleUrl;  // TLE_URL: where "Update TLE" fetches from ({N}: the number)
  // BEACON_ID: whose beacons are archived, published and checked against
  // limits; empty: every beacon.
  std::string beaconId{kMissionBeaconId};
  std::vector<std::string> recent;     // RECENT_1 ... RECENT_8, as written
  std::vector<std::string> chartSets;  // CHART_SET_1 ...: "NAME: 8, 26, 27", as written
};

// Reads "key = value" lines (LF, CR LF or CR). Empty lines and lines that
// begin with "#" are comments; keys are matched without regard to case and
// values keep theirs, since paths are case-sensitive here. A later line wins.
// IMAGE_PATH gets a trailing "/" when it lacks one; an empty one is ignored.
// SCREENSHOT shows the "S" button for "yes" (any case) and hides it otherwise.
WindowSettings ParseSettings(std::string_view text, WindowSettings defaults);

// The defaults with screenshots going to `imagePath`.
inline WindowSettings SettingsAt(std::string imagePath) {
  WindowSettings settings;
  settings.imagePath = std::move(imagePath);
  return settings;
}

// The settings text with `key` set to `value`: the last line of that key is
// replaced, others stay as they were; a key not there yet is added at the end.
std::string SetSetting(std::string_view text, std::string_view key, std::string_view value);

}  // namespace vormak
