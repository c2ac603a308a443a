/*
 * Turns KEY=value text into window settings and changes single keys in such text, working on
 * strings alone and leaving files to the caller. Both directions end lines at CR, LF or CRLF, pass
 * over lines that start with '#' or lack '=', and compare keys trimmed and without regard to case.
 * Later lines of a key overwrite earlier ones in ParseSettings, which is why SetSetting changes
 * the last of them.
 */
#include "ui/settings/settings_file.h"

#include <algorithm>
#include <charconv>

namespace vormak {
namespace {

// The result is a view into the same characters, so it lasts only as long as they do; a text of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only a to z are folded, whatever the locale; other bytes must match exactly. The sizes are
// compared first because std::equal would otherwise read past a shorter b.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
           return up(x) == up(y);
         });
}

}  // namespace

// The settings passed in are the starting values: a key that the text does not name keeps what it
// had there.
WindowSettings ParseSettings(std::string_view text, WindowSettings settings) {
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
      text.remove_prefix(end + (crlf ? 2 : 1));
    }
    if (line.empty() || line.front() == '#') continue;
    // The first '=' divides the line, so a value may hold more of them: "TLE_URL=x?a=b" gives
    // "x?a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (EqualsIgnoringCase(key, "IMAGE_PATH")) {
      // An empty path keeps the earlier one, where most other keys are cleared by an empty value.
      // It also ensures that back() below has a character to look at.
      if (value.empty()) continue;
      settings.imagePath = value;
      if (settings.imagePath.back() != '/') settings.imagePath += '/';
    } else if (EqualsIgnoringCase(key, "SCREENSHOT")) {
      settings.screenshotButton = EqualsIgnoringCase(value, "YES");
    } else if (EqualsIgnoringCase(key, "KISS_SERVER")) {
      settings.kissServer = value;
    } else if (EqualsIgnoringCase(key, "RECORDING_FOLDER")) {
      settings.recordingFolder = value;
    } else if (EqualsIgnoringCase(key, "MAX_RECORDS")) {
      settings.maxRecords = value;
    } else if (EqualsIgnoringCase(key, "CHART_AXIS")) {
      // One key sets both flags, so at most one is true; a value other than TIME or OBC clears
      // both.
      settings.timeAxis = EqualsIgnoringCase(value, "TIME");
      settings.onBoardAxis = EqualsIgnoringCase(value, "OBC");
    } else if (EqualsIgnoringCase(key, "ARCHIVE")) {
      settings.archive = value;
    } else if (EqualsIgnoringCase(key, "STATION")) {
      settings.station = value;
    } else if (EqualsIgnoringCase(key, "BEACON_ID")) {
      settings.beaconId = value;
    } else if (EqualsIgnoringCase(key, "PUBLISH_URL")) {
      settings.publishUrl = value;
    } else if (EqualsIgnoringCase(key, "NORAD_ID")) {
      settings.noradId = value;
    } else if (EqualsIgnoringCase(key, "STATION_LAT")) {
      settings.stationLat = value;
    } else if (EqualsIgnoringCase(key, "STATION_LON")) {
      settings.stationLon = value;
    } else if (EqualsIgnoringCase(key, "SATNOGS_DB_URL")) {
      settings.satnogsDbUrl = value;
    } else if (EqualsIgnoringCase(key, "SIDS_URL")) {
      settings.sidsUrl = value;
    } else if (EqualsIgnoringCase(key, "TLE_FILE")) {
      settings.tleFile = value;
    } else if (EqualsIgnoringCase(key, "STATION_ALT")) {
      settings.stationAlt = value;
    } else if (EqualsIgnoringCase(key, "TLE_URL")) {
      settings.tleUrl = value;
    } else if (EqualsIgnoringCase(key, "LAST_FOLDER")) {
      settings.lastFolder = value;
    } else if (key.size() > 10 && EqualsIgnoringCase(key.substr(0, 10), "CHART_SET_")) {
      std::size_t n = 0;
      const std::string_view number = key.substr(10);
      const auto [past, error] = std::from_chars(number.data(), number.data() + number.size(), n);
      // The whole rest of the key must be a number from 1 to 99. CHART_SET_3 makes the list at
      // least three long and fills index 2, leaving new gaps empty; CHART_SET_3x and CHART_SET_100
      // are ignored.
      if (error == std::errc() && past == number.data() + number.size() && n >= 1 && n <= 99) {
        if (settings.chartSets.size() < n) settings.chartSets.resize(n);
        settings.chartSets[n - 1] = value;
      }
    } else if (key.size() == 8 && EqualsIgnoringCase(key.substr(0, 7), "RECENT_") &&
               key[7] >= '1' && key[7] <= '8') {
      // The condition above admits a single digit from 1 to 8, so RECENT_5 gives 5 and index 4,
      // and the list never grows past eight here.
      const auto n = static_cast<std::size_t>(key[7] - '0');
      if (settings.recent.size() < n) settings.recent.resize(n);
      settings.recent[n - 1] = value;
    }
  }
  return settings;
}

// The value goes in as it stands and has to be free of line ends, since the parser would end it at
// the first one.
std::string SetSetting(std::string_view text, std::string_view key, std::string_view value) {
  // Where the last line of the key begins and ends.
  std::size_t from = std::string_view::npos, to = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = text.substr(at, end - at);
    const std::size_t eq = line.find('=');
    if (!line.empty() && line.front() != '#' && eq != std::string_view::npos &&
        EqualsIgnoringCase(Trim(line.substr(0, eq)), key)) {
      // Each match overwrites the one before, leaving the last; npos still in place after the loop
      // means that the key was not found.
      from = at;
      to = end;
    }
    // On a last line without a line end this steps one past the size, which ends the loop.
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  const std::string setting = std::string(key) + "=" + std::string(value);
  if (from != std::string_view::npos) {
    // The span replaced stops before the line end, so a CRLF file keeps its CRLF there, and all
    // other lines stay as they were.
    return std::string(text.substr(0, from)) + setting + std::string(text.substr(to));
  }
  std::string out(text);
  // A last line left open is closed first, or the new setting would become part of its value.
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += '\n';
  return out + setting + "\n";
}

}  // namespace vormak
