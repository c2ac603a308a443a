/*
 * Layers the two conf.ini files into one WindowSettings and writes changed keys back to the user's
 * own. Read replaces all that is held in memory, so edits made through Edit but not passed to
 * Remember are gone after the next Read. Remember changes only the file, while RememberChartSets
 * changes file and memory together. Positions, numbers and chart sets are kept as text and parsed
 * at each call.
 */
#include "ui/settings/user_settings.h"

#include <QDir>
#include <QFile>

#include "archive/file_additions.h"
#include "export/atomic_write.h"
#include "satnogs/network_settings.h"
#include "ui/common/qt_text.h"

namespace vormak {

UserSettings::UserSettings(QString programFolder, QString settingsFolder, QString picturesFolder)
    : programFolder_(std::move(programFolder)),
      settingsFolder_(std::move(settingsFolder)),
      picturesFolder_(std::move(picturesFolder)) {}

void UserSettings::Read() {
  QString folder = programFolder_;
  if (!folder.endsWith('/')) folder += '/';
  WindowSettings settings;
  // Pictures go to the user's pictures folder: an installed program's own
  // folder is not writable.
  settings.imagePath = ToPath(picturesFolder_.isEmpty() ? folder : picturesFolder_ + "/");
  // The user's own settings come after those beside the program, and win.
  for (const QString& file : {folder + "conf.ini", settingsFolder_ + "/conf.ini"}) {
    QFile conf(file);
    // Only absolute paths are opened. A file that cannot be opened leaves the settings gathered so
    // far as they are.
    if (file.startsWith('/') && conf.open(QIODevice::ReadOnly))
      settings = ParseSettings(conf.readAll().toStdString(), settings);
  }
  settings_ = settings;
}

std::string UserSettings::Station() const {
  return settings_.station.empty() ? DefaultStation() : settings_.station;
}

std::vector<ChartSet> UserSettings::ChartSets(const ChannelTable& table) const {
  std::vector<ChartSet> sets;
  for (const std::string& text : settings_.chartSets) {
    // Text that does not parse is left out, so a set's place here need not match its CHART_SET_
    // number.
    if (std::optional<ChartSet> set = ParseChartSet(text, table)) sets.push_back(std::move(*set));
  }
  return sets;
}

void UserSettings::RememberChartSets(const std::vector<ChartSet>& sets) {
  // Numbered from 1 again; lines of sets deleted are emptied.
  std::vector<std::pair<std::string, std::string>> values;
  // Counted before the clear below: with three sets stored and one passed in, CHART_SET_1 gets its
  // text and CHART_SET_2 and 3 become empty.
  const std::size_t lines = std::max(sets.size(), settings_.chartSets.size());
  settings_.chartSets.clear();
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string text = i < sets.size() ? ChartSetText(sets[i]) : std::string();
    values.emplace_back("CHART_SET_" + std::to_string(i + 1), text);
    if (i < sets.size()) settings_.chartSets.push_back(text);
  }
  Remember(values);
}

void UserSettings::Remember(const std::vector<std::pair<std::string, std::string>>& values) const {
  if (settingsFolder_.isEmpty()) return;
  QDir().mkpath(settingsFolder_);
  const QString path = settingsFolder_ + "/conf.ini";
  QFile conf(path);
  std::string text;
  // Read afresh, so lines changed in the file since Read survive. A file not there yet starts as
  // empty text.
  if (conf.open(QIODevice::ReadOnly)) text = conf.readAll().toStdString();
  conf.close();
  for (const auto& [key, value] : values) text = SetSetting(text, key, value);
  // A setting that cannot be kept is no reason to stop the user.
  WriteFileAtomically(ToPath(path), text);
}

std::optional<Geodetic> UserSettings::StationPosition() const {
  const std::optional<double> lat = ParseDecimal(settings_.stationLat, 90);
  const std::optional<double> lon = ParseDecimal(settings_.stationLon, 180);
  if (!lat || !lon) return std::nullopt;
  // A missing altitude counts as 0 and does not cost the position. Geodetic takes kilometres: 250
  // metres become 0.25.
  const double metres = ParseDecimal(settings_.stationAlt, 1e6).value_or(0);
  return Geodetic{*lat, *lon, metres / 1000.0};
}

std::optional<std::int64_t> UserSettings::NoradId() const {
  return ParseNoradId(settings_.noradId);
}

}  // namespace vormak
