/*
 * Gathers the settings, derived channels and limits for a run without a window, and prints
 * problems to one stream. Construction reads only the settings; ReadDerived then builds the
 * channel table from them and hands it to the limits. Set finds derived channels in the user's
 * sets only after that call.
 */
#include "ui/settings/windowless_setup.h"

#include <algorithm>

#include "input/open_files.h"
#include "ui/common/qt_text.h"

namespace vormak {

// `errors` is kept, not opened or closed here, so it must stay open as long as this object is
// used.
WindowlessSetup::WindowlessSetup(const QString& programFolder, const QString& settingsFolder,
                                 std::FILE* errors)
    : settings(programFolder, settingsFolder, {}),
      derived(programFolder, settingsFolder),
      limits(programFolder, settingsFolder),
      errors_(errors) {
  settings.Read();
}

void WindowlessSetup::Say(const std::string& text) const {
  std::fprintf(errors_, "vormak-decoder: %s\n", text.c_str());
}

void WindowlessSetup::SayUsage(const std::string& text) const {
  Say(text);
  std::fprintf(errors_, "Try 'vormak-decoder --help'.\n");
}

// An empty or unusable MAX_RECORDS leaves the decoder's own limit; the unusable one is also
// reported.
void WindowlessSetup::LimitRecords(BeaconDecoder& decoder) const {
  const std::string& limit = settings.Get().maxRecords;
  if (limit.empty()) return;
  if (const std::optional<int> records = ParseRecordLimit(limit)) {
    decoder.SetMaxRecords(*records);
  } else {
    Say(RecordLimitProblem("MAX_RECORDS", limit));
  }
}

void WindowlessSetup::ReadDerived() {
  derived.SetOrbitFile(FromPath(settings.Get().tleFile), settings.NoradId(),
                       settings.StationPosition());
  for (const QString& problem : derived.Read()) Say(ToBytes(problem));
  table = ChannelTable(derived.Channels());
  limits.SetChannelTable(table);
}

void WindowlessSetup::ReadLimits() {
  for (const QString& problem : limits.Read()) Say(ToBytes(problem));
}

// Names must match exactly, case included. An unknown one prints the names there are.
std::optional<ChartSet> WindowlessSetup::Set(const std::string& name) const {
  const std::vector<ChartSet> sets = AllChartSets(settings.ChartSets(table));
  const auto set =
      std::find_if(sets.begin(), sets.end(), [&name](const ChartSet& s) { return s.name == name; });
  if (set != sets.end()) return *set;
  std::string names;
  for (const ChartSet& s : sets) names += (names.empty() ? "" : ", ") + s.name;
  SayUsage("no chart set \"" + name + "\": the sets are " + names);
  return std::nullopt;
}

}  // namespace vormak
