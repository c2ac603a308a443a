#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoding/mission_beacons.h"
#include "input/open_files.h"
#include "input/server_address.h"
#include "publish/publish_url.h"

namespace vormak::cli {

struct Options {
  std::optional<InputFormat> format;
  std::optional<long long> record;  // the record shown, when reading files
  int maxRecords = kMaxRecords;
  // A live session: the KISS TCP server, whether one connection ends it,
  // and the recording (given by --record in this mode).
  std::optional<ServerAddress> connect;
  bool once = false;
  std::optional<std::string> recordingPath;
  std::optional<std::string> csvPath;  // "-" is standard output
  std::optional<std::string> tlmPath;
  bool writeCsvBeside = false;
  bool writeTlmBeside = false;
  // The mission archive: files added to it, a live session added to it, or
  // a range read from it.
  std::optional<std::string> archive;
  std::optional<std::string> station;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> receptionsPath;
  bool info = false;
  // Whose beacons go into the archive, are published and checked against
  // limits (--beacon-id; empty: every beacon).
  MissionBeacons mission;
  // Limits: the file, and where the alarms go.
  std::optional<std::string> limitsPath;
  // Derived channels: the file of their lines (--derived).
  std::optional<std::string> derivedPath;
  std::optional<std::string> alarmsPath;
  // Passes: where their list goes (--passes), and the command run as each
  // live pass ends, split into words (--after-pass).
  std::optional<std::string> passesPath;
  std::vector<std::string> afterPass;
  // Publishing points to a time-series database: where, whether its
  // database may be created, where points wait, and how much may wait.
  std::optional<PublishTarget> publish;
  bool createDatabase = false;
  std::optional<std::string> spoolPath;
  std::uint64_t spoolMax = std::uint64_t{1} << 30;
  // SatNOGS DB: fetching the mission's frames into the archive.
  bool fetchSatnogs = false;
  std::optional<long long> norad;
  std::string satnogsDbUrl = "https://db.satnogs.org";
  // SIDS: forwarding what is received (--connect) or FILEs hold.
  std::optional<std::string> sidsUrl;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> sidsSpoolPath;
  // The orbit: the element sets (--tle), the station's height (--alt,
  // metres), the ephemeris table and its step in seconds.
  std::optional<std::string> tlePath;
  std::optional<double> altitudeMetres;
  std::optional<std::string> ephemerisPath;
  double stepSeconds = 60;
  // The next passes over the station, and the elevation they rise above.
  std::optional<int> nextPasses;
  // Keeping the element sets current: the file a new set is appended to,
  // and where the current set is fetched from.
  std::optional<std::string> updateTlePath;
  std::optional<std::string> tleUrl;
  double minElevation = 0;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// The options, or the reason they are not usable.
struct ParseResult {
  Options options;
  std::string error;  // empty when the options are usable
};

// Read with CLI11; what the options mean together is checked here.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// --help: the synopsis and the options grouped by task.
std::string HelpText();

}  // namespace vormak::cli
