#include "archive/archive_outputs.h"

#include "decoding/reception_time.h"

namespace vormak {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

std::string CleanField(std::string text) {
  // A field holds no separator and no line end: the columns stay columns.
  for (char& c : text) {
    if (c == ';') c = ',';
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

std::string MillisText(std::optional<std::int64_t> millis) {
  if (!millis) return {};
  const std::int64_t ms = *millis - FloorDiv(*millis, 1000) * 1000;
  std::string text = FormatUnixSecondsUtc(FloorDiv(*millis, 1000));
  text += '.';
  text += static_cast<char>('0' + ms / 100);
  text += static_cast<char>('0' + ms / 10 % 10);
  text += static_cast<char>('0' + ms % 10);
  return text;
}

void AppendReceptionsHeader(std::string& out) { out += "time;station;source;beacon time;\r\n"; }

void AppendReceptionRows(std::string& out, const ArchivedBeacon& beacon) {
  const std::string beaconTime = MillisText(beacon.millis);
  for (const ArchivedReception& r : beacon.receptions) {
    out += MillisText(r.millis);
    out += ';';
    out += CleanField(r.station);
    out += ';';
    out += CleanField(r.source);
    out += ';';
    out += beaconTime;
    out += ";\r\n";
  }
}

std::string ArchiveInfoText(const ArchiveSummary& s) {
  const auto time = [](std::int64_t millis) {
    return millis == kNoTime ? std::string("none") : MillisText(millis) + " UTC";
  };
  std::string text = "beacons: " + std::to_string(s.beacons) + "\n";
  text += "receptions: " + std::to_string(s.receptions) + "\n";
  text += "merged receptions: " + std::to_string(s.receptions - s.beacons) + "\n";
  text += "first reception: " + time(s.first) + "\n";
  text += "last reception: " + time(s.last) + "\n";
  text += "stations: " + std::to_string(s.stations.size()) + "\n";
  for (const StationSummary& station : s.stations) {
    text += "  " + station.name + ": " + std::to_string(station.beacons) +
            (station.beacons == 1 ? " beacon" : " beacons");
    if (station.first != kNoTime) {
      text += ", " + time(station.first) + " to " + time(station.last);
    }
    text += "\n";
  }
  return text;
}

}  // namespace vormak
