#pragma once

#include <QString>
#include <cstdio>
#include <optional>
#include <string>

#include "decoding/channel_table.h"
#include "ui/chart/chart_channels.h"
#include "ui/common/derived_files.h"
#include "ui/common/limit_files.h"
#include "ui/settings/user_settings.h"

namespace vormak {

class BeaconDecoder;

// What the window reads besides its table, read the same way by the
// commands that write without a window: conf.ini, derived.ini and
// limits.ini, each problem said on `errors` as "vormak-decoder: …".
class WindowlessSetup {
 public:
  WindowlessSetup(const QString& programFolder, const QString& settingsFolder, std::FILE* errors);

  void Say(const std::string& text) const;
  // A usage error: said, and where help is.
  void SayUsage(const std::string& text) const;
  // conf.ini's MAX_RECORDS on the table.
  void LimitRecords(BeaconDecoder& decoder) const;
  // The derived channels; then the limits, which may name them.
  void ReadDerived();
  void ReadLimits();
  // The chart set of that name, the user's or one built in; nothing, said
  // as a usage error naming the sets there are, when there is none.
  std::optional<ChartSet> Set(const std::string& name) const;

  UserSettings settings;
  DerivedFiles derived;
  LimitFiles limits;
  ChannelTable table;

 private:
  std::FILE* errors_;
};

}  // namespace vormak
