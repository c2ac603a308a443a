#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/extra_channels.h"
#include "decoding/mission_beacons.h"

namespace vormak {

// Limits and alarms: per channel an allowed band for warning and one for
// critical; a value outside them is at that level, and an alarm is raised
// when a channel has been out of limits for `after` records in a row.

enum class LimitLevel { InLimits = 0, Warning = 1, Critical = 2 };
enum class LimitSide { None, Low, High };

// An allowed range, both ends included; an end not given has no bound.
// The ends are kept as written too, for the texts that name them.
struct LimitBand {
  std::optional<double> low, high;
  std::string lowText, highText;
};

struct ChannelLimits {
  std::optional<LimitBand> warning;
  std::optional<LimitBand> critical;
  int after = 1;
};

// The limits of the 43 channels and of the extra ones after them, and the
// lines of a file that could not be read, each named with its line number.
// They hold for the mission's own beacons only: others are not checked at
// all.
struct LimitSet {
  std::array<std::optional<ChannelLimits>, kChannelCount> channels;
  std::vector<std::optional<ChannelLimits>> extra;  // channels 43, 44, …
  std::vector<std::string> problems;
  MissionBeacons mission;
  bool Any() const;
  bool AnyExtra() const;
  int ChannelCount() const { return kChannelCount + static_cast<int>(extra.size()); }
  const std::optional<ChannelLimits>& operator[](int channel) const;
};

// "8 = warning 7.2..8.4, critical 6.8..8.6, after 3" lines, a channel named
// by its number or its key ("battery_volt"), the extra channels' too; "#"
// starts a comment; numbers with "." whatever the locale. `name` names the
// file in the problems.
LimitSet ParseLimits(std::string_view text, std::string_view name,
                     const ExtraChannels* extra = nullptr);
// `user`'s channels replace `base`'s; the problems of both are kept.
LimitSet WithUserLimits(LimitSet base, const LimitSet& user);
// One channel's line as a limits file writes it ("8 = warning 7.2..8.4"); an
// extra channel by its key, which its place among the extra ones does not
// change ("battery_power = warning 0..12").
std::string LimitLine(int channel, const ChannelLimits& limits,
                      const ExtraChannels* extra = nullptr);

// A limits file's text with one channel's line set: its last line (by
// number or key) replaced (a comment after it kept), removed for none, or
// added at the end; every other line as it was.
std::string SetLimitsLine(std::string_view text, int channel,
                          const std::optional<ChannelLimits>& limits,
                          const ExtraChannels* extra = nullptr);

// The number the CSV export writes for a value: rounded to two places as
// its text is.
double CsvNumber(double value);
// The number a channel's value shows as, in its box and in the TLM report:
// two-decimal channels (the extra ones too) rounded as their text, the
// others to the 15 significant digits they are written with. Limits are
// checked on this.
double ShownNumber(int channel, double value);
// That number's text: "8.40" for a two-decimal channel, "7.695" for another.
void AppendShownNumber(std::string& out, int channel, double value, char decimalSeparator);
std::string ShownText(int channel, double value, char decimalSeparator);
// A mean of a channel's values: two decimals, three for a channel whose
// values show thousandths (Battery Volt), so it says no less than they do.
std::string MeanText(int channel, double mean, char decimalSeparator);

struct LimitCheck {
  LimitLevel level = LimitLevel::InLimits;
  LimitSide side = LimitSide::None;
  std::string bound;  // the end it crossed, as written
};
// Only the level, for the many values the chart checks.
LimitLevel LevelOf(const ChannelLimits& limits, int channel, double value);
// The level of a channel's value, checked as it is shown.
LimitCheck CheckLimits(const ChannelLimits& limits, int channel, double value);
// "below critical low 6.8", "above warning high 8.4"; empty in limits.
std::string LimitCheckText(const LimitCheck& check);
const char* LevelName(LimitLevel level);  // "warning", "critical"
const char* SideName(LimitSide side);     // "low", "high"

// The channels of a record out of limits, in channel order, with the text
// that says so ("below critical low 6.8"); none for another's beacon.
struct OutOfLimits {
  int channel;
  LimitCheck check;
};
// `extraValues`: the record's extra channels, as ExtraChannels evaluates them.
std::vector<OutOfLimits> ChannelsOutOfLimits(const LimitSet& limits, const BeaconBytes& bytes,
                                             std::span<const double> extraValues = {});

// An alarm raised or cleared at a record.
struct AlarmEvent {
  int record = 0;
  int channel = 0;
  double value = 0;
  LimitLevel level = LimitLevel::InLimits;
  LimitSide side = LimitSide::None;
  bool raised = true;
  friend bool operator==(const AlarmEvent&, const AlarmEvent&) = default;
};

// One channel's alarm and the runs of records out of limits leading to it.
struct AlarmState {
  int outRun = 0;       // records in a row out of limits at warning or worse
  int criticalRun = 0;  // … at critical
  LimitLevel alarm = LimitLevel::InLimits;
  LimitSide side = LimitSide::None;
};

// Follows the channels record by record, in table order: raises an alarm
// to a level when `after` records in a row have been out of limits at that
// level or worse (one event at the highest level so reached), keeps it
// while the channel stays out, and clears it at the first record back in.
class AlarmTracker {
 public:
  explicit AlarmTracker(const LimitSet& limits);
  // The events of one more record, appended to `out`; another's beacon
  // is passed over as if it had not come.
  void Feed(int record, const BeaconBytes& bytes, std::vector<AlarmEvent>& out);
  // The same with the record's values decoded already, the record known
  // to be the mission's.
  void FeedValues(int record, const std::array<double, kChannelCount>& values,
                  std::vector<AlarmEvent>& out);
  // The extra channels of the same record, after its 43; a value that is
  // none passes the channel over.
  void FeedExtra(int record, std::span<const double> extraValues, std::vector<AlarmEvent>& out);
  // Whether a beacon is one the limits hold for.
  bool Watches(const BeaconBytes& bytes) const { return limits_.mission.Ours(bytes); }
  // The channels whose alarm stands now, and at what level.
  LimitLevel Standing(int channel) const { return state_[static_cast<std::size_t>(channel)].alarm; }

  // One channel's value of one more record, for a table followed a
  // channel at a time.
  static void Step(AlarmState& state, const ChannelLimits& limits, int record, int channel,
                   double value, std::vector<AlarmEvent>& out);

 private:
  const LimitSet& limits_;
  std::vector<int> watched_;       // of the 43
  std::vector<int> watchedExtra_;  // from 43
  std::vector<AlarmState> state_;
  std::vector<std::pair<double, double>> surelyIn_;
  // One channel's value of the record.
  void Take(int record, int channel, double value, std::vector<AlarmEvent>& out);
};

// The values of a channel that are in its limits for sure, with room for
// rounding: nothing to look at more closely.
std::pair<double, double> SurelyInLimits(const ChannelLimits& limits, int channel);

// Every alarm raised and cleared over a whole table's mission beacons, the
// extra channels' among them, in table order.
std::vector<AlarmEvent> AlarmsOfTable(const BeaconDecoder& decoder, const LimitSet& limits,
                                      const ExtraChannels* extra = nullptr);

// The alarm CSV: "time;record;channel;caption;value;level;side;event", each
// field followed by ";", lines by CR LF, values as they are shown.
void AppendAlarmsHeader(std::string& out);
void AppendAlarmRow(std::string& out, const AlarmEvent& event, std::string_view time,
                    char decimalSeparator, const ExtraChannels* extra = nullptr);

// One channel's limits as they are to be: none clears them.
struct LimitChange {
  int channel;
  std::optional<ChannelLimits> limits;
};

}  // namespace vormak
