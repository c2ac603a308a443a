/*
 * Turns channel values into raised and cleared alarms and formats these as semicolon-separated
 * rows. An AlarmTracker keeps a state per channel from record to record, so records must be fed in
 * table order. Feed, FeedValues and FeedExtra pass over quiet values and give the others to Step,
 * which updates the state and appends events. AlarmsOfTable runs a tracker over a whole table,
 * choosing how values are read by which channels have limits.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "decoding/channel_catalogue.h"
#include "decoding/channel_limits.h"
#include "decoding/limit_rules.h"

namespace vormak {

// Both vectors are indexed by channel number, with the extra channels numbered from kChannelCount
// on.
AlarmTracker::AlarmTracker(const LimitSet& limits)
    : limits_(limits),
      state_(static_cast<std::size_t>(limits.ChannelCount())),
      surelyIn_(static_cast<std::size_t>(limits.ChannelCount())) {
  constexpr double kOpen = std::numeric_limits<double>::infinity();
  for (int ch = 0; ch < limits.ChannelCount(); ++ch) {
    if (!limits[ch]) continue;
    (ch < kChannelCount ? watched_ : watchedExtra_).push_back(ch);
    // Inside both bands by more than the rounding margin: in limits
    // without a closer look, as Below and Above decide first.
    double low = -kOpen;
    // A side without a limit stays infinite; otherwise the stricter band wins. With low limits of
    // 3.0 (warning) and 2.5 (critical) and a margin of 0.1 for both, `low` ends as 3.1.
    double high = kOpen;
    for (const auto* band : {&limits[ch]->warning, &limits[ch]->critical}) {
      if (!*band) continue;
      if ((*band)->low) {
        low = std::max(low, *(*band)->low + limit_rules::Margin(ch, *(*band)->low));
      }
      if ((*band)->high) {
        high = std::min(high, *(*band)->high - limit_rules::Margin(ch, *(*band)->high));
      }
    }
    surelyIn_[static_cast<std::size_t>(ch)] = {low, high};
  }
}

// A value well inside the limits may be skipped only if the channel has no alarm and no run under
// way; otherwise Step must see it to clear the alarm or reset the run. NaN fails both comparisons
// and is not quiet.
bool AlarmTracker::Quiet(int channel, double value) const {
  const auto i = static_cast<std::size_t>(channel);
  const AlarmState& s = state_[i];
  return value >= surelyIn_[i].first && value <= surelyIn_[i].second &&
         s.alarm == LimitLevel::InLimits && s.outRun == 0;
}

void AlarmTracker::Step(AlarmState& s, const ChannelLimits& limits, int record, int channel,
                        double value, std::vector<AlarmEvent>& out) {
  const LimitPlacing check = limit_rules::Place(limits, channel, value);
  // One value in limits is enough to clear an alarm or break a run, whereas raising takes `after`
  // values in a row. The cleared event carries the level and side of the alarm that ends, with the
  // value that ended it.
  if (check.level == LimitLevel::InLimits) {
    if (s.alarm != LimitLevel::InLimits) {
      out.push_back({record, channel, value, s.alarm, s.side, false});
      s = AlarmState{};
    } else if (s.outRun != 0) {
      s = AlarmState{};
    }
    return;
  }
  ++s.outRun;
  // A critical value extends both runs, a warning value only outRun. With `after` 3, the values
  // warning, critical, critical raise Warning at the third (outRun 3, criticalRun 2), and one more
  // critical raises Critical.
  s.criticalRun = check.level == LimitLevel::Critical ? s.criticalRun + 1 : 0;
  const LimitLevel reached = s.criticalRun >= limits.after ? LimitLevel::Critical
                             : s.outRun >= limits.after    ? LimitLevel::Warning
                                                           : LimitLevel::InLimits;
  // Alarms only rise until cleared: after Critical, a warning value adds no event and leaves the
  // alarm Critical. This comparison needs the levels ordered InLimits, Warning, Critical.
  if (reached > s.alarm) {
    s.alarm = reached;
    s.side = check.side;
    out.push_back({record, channel, value, reached, check.side, true});
  }
}

void AlarmTracker::Feed(int record, const BeaconBytes& bytes, std::vector<AlarmEvent>& out) {
  if (!limits_.mission.Ours(bytes)) return;
  for (const int ch : watched_) {
    const double value = ChannelValue(bytes, ch);
    if (Quiet(ch, value)) continue;
    Step(state_[static_cast<std::size_t>(ch)], *limits_[ch], record, ch, value, out);
  }
}

// Gets no record bytes and so cannot test the mission as Feed does: the caller must leave out
// foreign records. The same holds for FeedExtra.
void AlarmTracker::FeedValues(int record, const std::array<double, kChannelCount>& values,
                              std::vector<AlarmEvent>& out) {
  for (const int ch : watched_) {
    const auto i = static_cast<std::size_t>(ch);
    if (Quiet(ch, values[i])) continue;
    Step(state_[i], *limits_[ch], record, ch, values[i], out);
  }
}

void AlarmTracker::FeedExtra(int record, std::span<const double> extraValues,
                             std::vector<AlarmEvent>& out) {
  for (const int ch : watchedExtra_) {
    // The extra values start at index 0: with 43 beacon channels, channel 45 is extraValues[2]. A
    // missing or NaN value leaves the state untouched, neither extending a run nor breaking it.
    const auto i = static_cast<std::size_t>(ch - kChannelCount);
    if (i >= extraValues.size() || std::isnan(extraValues[i])) continue;
    const double value = extraValues[i];
    if (Quiet(ch, value)) continue;
    Step(state_[static_cast<std::size_t>(ch)], *limits_[ch], record, ch, value, out);
  }
}

namespace {

// The alarms of a table whose extra channels are watched: a batch of
// records' extra values at a time, each record's 43 channels before them.
std::vector<AlarmEvent> AlarmsWithExtra(const BeaconDecoder& decoder, const LimitSet& limits,
                                        const ExtraChannels& extra) {
  constexpr int kBatch = 1 << 16;
  const auto extras = static_cast<std::size_t>(extra.Count());
  std::vector<AlarmEvent> events;
  AlarmTracker tracker(limits);
  std::vector<double> values;
  std::vector<double> record(extras);
  for (int first = 1; first <= decoder.RecordCount(); first += kBatch) {
    // Records count from 1. With 70,000 of them the first batch takes 65,536 and the second, from
    // 65,537, the remaining 4,464.
    const int count = std::min(kBatch, decoder.RecordCount() - first + 1);
    values.resize(extras * static_cast<std::size_t>(count));
    extra.Evaluate(decoder, first, count, values);
    for (int k = 0; k < count; ++k) {
      const int r = first + k;
      if (!limits.mission.Ours(decoder.Bytes(r))) continue;
      tracker.Feed(r, decoder.Bytes(r), events);
      for (std::size_t i = 0; i < extras; ++i) {
        // The batch is laid out channel by channel with a stride of `count`, which is shorter in
        // the last batch. With 3 records, the second extra channel's first value is at 1 * 3 + 0 =
        // 3.
        record[i] = values[i * static_cast<std::size_t>(count) + static_cast<std::size_t>(k)];
      }
      tracker.FeedExtra(r, record, events);
    }
  }
  return events;
}

}  // namespace

std::vector<AlarmEvent> AlarmsOfTable(const BeaconDecoder& decoder, const LimitSet& limits,
                                      const ExtraChannels* extra) {
  // Without a limit on an extra channel there is no need to evaluate them, and the beacon's own
  // channels suffice.
  if (extra != nullptr && extra->Count() > 0 && limits.AnyExtra()) {
    return AlarmsWithExtra(decoder, limits, *extra);
  }
  // A record at a time: the table is read once, in order. With many
  // channels watched, a record's values are decoded together, which costs
  // less than each on its own.
  constexpr int kDecodeTogether = 8;
  std::vector<AlarmEvent> events;
  AlarmTracker tracker(limits);
  int watched = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) watched += limits[ch] ? 1 : 0;
  if (watched >= kDecodeTogether) {
    std::array<double, kChannelCount> values{};
    for (int r = 1; r <= decoder.RecordCount(); ++r) {
      // Tested before decoding, which spares the work for foreign records and is required by
      // FeedValues. The branch below leaves this test to Feed.
      if (!limits.mission.Ours(decoder.Bytes(r))) continue;
      decoder.DecodeValues(r, values);
      tracker.FeedValues(r, values, events);
    }
  } else {
    for (int r = 1; r <= decoder.RecordCount(); ++r) tracker.Feed(r, decoder.Bytes(r), events);
  }
  return events;
}

void AppendAlarmsHeader(std::string& out) {
  // Must keep the column order of AppendAlarmRow, including the closing semicolon before the line
  // end.
  out += "time;record;channel;caption;value;level;side;event;\r\n";
}

void AppendAlarmRow(std::string& out, const AlarmEvent& e, std::string_view time,
                    char decimalSeparator, const ExtraChannels* extra) {
  out += time;
  out += ';';
  out += std::to_string(e.record);
  out += ';';
  out += std::to_string(e.channel);
  out += ';';
  // An extra channel whose caption cannot be looked up gets an empty field; the separators are
  // written regardless, so later columns keep their places.
  if (e.channel < kChannelCount) {
    out += Channel(e.channel).caption;
  } else if (extra != nullptr && e.channel - kChannelCount < extra->Count()) {
    out += extra->Caption(e.channel - kChannelCount);
  }
  out += ';';
  AppendShownNumber(out, e.channel, e.value, decimalSeparator);
  out += ';';
  out += LevelName(e.level);
  out += ';';
  out += SideName(e.side);
  out += ';';
  out += e.raised ? "raised" : "cleared";
  out += ";\r\n";
}

}  // namespace vormak
