#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "decoding/channel_catalogue.h"
#include "decoding/large_page_allocator.h"
#include "decoding/value_columns.h"
#include "telemetry/channel_limits.h"
#include "telemetry/limit_rules.h"

namespace vormak {

namespace {

// A channel's state after a value placed against its limits.
void Advance(AlarmState& s, int after, int record, int channel, double value, LimitPlacing placing,
             std::vector<AlarmEvent>& out) {
  if (placing.level == LimitLevel::InLimits) {
    if (s.alarm != LimitLevel::InLimits) {
      out.push_back({record, channel, value, s.alarm, s.side, false});
      s = AlarmState{};
    } else if (s.outRun != 0) {
      s = AlarmState{};
    }
    return;
  }
  ++s.outRun;
  s.criticalRun = placing.level == LimitLevel::Critical ? s.criticalRun + 1 : 0;
  const LimitLevel reached = s.criticalRun >= after ? LimitLevel::Critical
                             : s.outRun >= after    ? LimitLevel::Warning
                                                    : LimitLevel::InLimits;
  if (reached > s.alarm) {
    s.alarm = reached;
    s.side = placing.side;
    out.push_back({record, channel, value, reached, placing.side, true});
  }
}

bool Quiet(const AlarmState& s) { return s.alarm == LimitLevel::InLimits && s.outRun == 0; }

// One more value of a channel, placed against its limits only where it may
// be out; whether the next values must be looked at whatever they are.
bool TakeValue(AlarmState& s, const ChannelLimits& limits, std::pair<double, double> surelyIn,
               int record, int channel, double value, std::vector<AlarmEvent>& out) {
  const bool surely = value >= surelyIn.first && value <= surelyIn.second;
  if (surely && Quiet(s)) return false;
  Advance(s, limits.after, record, channel, value,
          surely ? LimitPlacing{} : limit_rules::Place(limits, channel, value), out);
  return !Quiet(s);
}

}  // namespace

AlarmTracker::AlarmTracker(const LimitSet& limits)
    : limits_(limits),
      state_(static_cast<std::size_t>(limits.ChannelCount())),
      surelyIn_(static_cast<std::size_t>(limits.ChannelCount())) {
  for (int ch = 0; ch < limits.ChannelCount(); ++ch) {
    if (!limits[ch]) continue;
    (ch < kChannelCount ? watched_ : watchedExtra_).push_back(ch);
    surelyIn_[static_cast<std::size_t>(ch)] = SurelyInLimits(*limits[ch], ch);
  }
}

void AlarmTracker::Take(int record, int channel, double value, std::vector<AlarmEvent>& out) {
  const auto i = static_cast<std::size_t>(channel);
  TakeValue(state_[i], *limits_[channel], surelyIn_[i], record, channel, value, out);
}

void AlarmTracker::Step(AlarmState& s, const ChannelLimits& limits, int record, int channel,
                        double value, std::vector<AlarmEvent>& out) {
  Advance(s, limits.after, record, channel, value, limit_rules::Place(limits, channel, value), out);
}

void AlarmTracker::Feed(int record, const BeaconBytes& bytes, std::vector<AlarmEvent>& out) {
  if (!limits_.mission.Ours(bytes)) return;
  for (const int ch : watched_) Take(record, ch, ChannelValue(bytes, ch), out);
}

void AlarmTracker::FeedValues(int record, const std::array<double, kChannelCount>& values,
                              std::vector<AlarmEvent>& out) {
  for (const int ch : watched_) Take(record, ch, values[static_cast<std::size_t>(ch)], out);
}

void AlarmTracker::FeedExtra(int record, std::span<const double> extraValues,
                             std::vector<AlarmEvent>& out) {
  for (const int ch : watchedExtra_) {
    const auto i = static_cast<std::size_t>(ch - kChannelCount);
    if (i >= extraValues.size() || std::isnan(extraValues[i])) continue;
    Take(record, ch, extraValues[i], out);
  }
}

namespace {

// Records of a table followed a channel at a time: each channel's state
// alone, its events in record order.
struct ChannelRun {
  int channel;
  const ChannelLimits* limits;
  std::pair<double, double> surelyIn;
  AlarmState state;
  std::vector<AlarmEvent> events;

  bool Take(int record, double value) {
    return TakeValue(state, *limits, surelyIn, record, channel, value, events);
  }

  // The whole column; `ours`, where given, says which records count. Runs
  // of values surely in limits are passed over while the channel is quiet.
  void Follow(const ValueColumns::Column& column, int records, const std::span<const char>* ours) {
    column.ForEachOutside(1, records, surelyIn.first, surelyIn.second, [&](int r, double v) {
      if (ours != nullptr && (*ours)[static_cast<std::size_t>(r)] == 0) return !Quiet(state);
      return Take(r, v);
    });
  }
};

// Every run's events in table order, a record's channels in their order:
// counted out by record a window of records at a time, the runs taken in
// channel order, so the counts stay small and the result is written once.
std::vector<AlarmEvent> InTableOrder(std::vector<ChannelRun>& runs, int records) {
  std::size_t total = 0;
  for (const ChannelRun& run : runs) total += run.events.size();
  std::vector<AlarmEvent> events;
  if (total == 0) return events;
  events.reserve(total);
  HugePageHint(events.data(), total * sizeof(AlarmEvent));
  constexpr int kWindow = 1 << 14;
  std::vector<std::uint32_t> start(kWindow + 1);
  std::vector<std::size_t> next(runs.size(), 0);
  std::vector<AlarmEvent> window;
  for (int from = 1; from <= records; from += kWindow) {
    const int to = std::min(records, from + kWindow - 1);
    std::fill(start.begin(), start.end(), 0);
    std::size_t count = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::vector<AlarmEvent>& e = runs[i].events;
      for (std::size_t k = next[i]; k < e.size() && e[k].record <= to; ++k) {
        ++start[static_cast<std::size_t>(e[k].record - from) + 1];
        ++count;
      }
    }
    if (count == 0) continue;
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    window.resize(count);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::vector<AlarmEvent>& e = runs[i].events;
      std::size_t k = next[i];
      for (; k < e.size() && e[k].record <= to; ++k) {
        window[start[static_cast<std::size_t>(e[k].record - from)]++] = e[k];
      }
      next[i] = k;
    }
    events.insert(events.end(), window.begin(), window.end());
  }
  for (ChannelRun& run : runs) run.events = {};
  return events;
}

}  // namespace

std::pair<double, double> SurelyInLimits(const ChannelLimits& limits, int channel) {
  constexpr double kOpen = std::numeric_limits<double>::infinity();
  // Inside both bands by more than the rounding margin: in limits without a
  // closer look, as Below and Above decide first.
  double low = -kOpen;
  double high = kOpen;
  for (const auto* band : {&limits.warning, &limits.critical}) {
    if (!*band) continue;
    if ((*band)->low)
      low = std::max(low, *(*band)->low + limit_rules::Margin(channel, *(*band)->low));
    if ((*band)->high) {
      high = std::min(high, *(*band)->high - limit_rules::Margin(channel, *(*band)->high));
    }
  }
  return {low, high};
}

std::vector<AlarmEvent> AlarmsOfTable(const BeaconDecoder& decoder, const LimitSet& limits,
                                      const ExtraChannels* extra) {
  const int records = decoder.RecordCount();
  const bool extras = extra != nullptr && extra->Count() > 0 && limits.AnyExtra();
  std::vector<ChannelRun> runs;
  std::vector<int> watched;
  for (int ch = 0; ch < limits.ChannelCount(); ++ch) {
    if (!limits[ch] || (ch >= kChannelCount && (!extras || ch - kChannelCount >= extra->Count()))) {
      continue;
    }
    runs.push_back({ch, &*limits[ch], SurelyInLimits(*limits[ch], ch), {}, {}});
    if (ch < kChannelCount) watched.push_back(ch);
  }
  if (runs.empty() || records == 0) return {};

  // Another mission's beacons are passed over as if they had not come; the
  // 43 from their columns, made with that mask in one pass over the records.
  ValueColumns& columns = decoder.Columns();
  ValueColumns::Mask ours;
  if (limits.mission.TakesEvery()) {
    columns.Prepare(decoder, watched);
  } else {
    ours =
        columns.Prepare(decoder, watched, "mission " + limits.mission.Id(),
                        [&limits](const BeaconBytes& bytes) { return limits.mission.Ours(bytes); });
  }
  const bool all = ours.all;

  // The channels shared out between two threads.
  const auto follow = [&](std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < watched.size(); i += step) {
      runs[i].Follow(columns.Of(decoder, runs[i].channel), records, all ? nullptr : &ours.passes);
    }
  };
  if (watched.size() > 1 && static_cast<std::size_t>(records) * watched.size() >= (1u << 20) &&
      std::thread::hardware_concurrency() >= 2) {
    std::jthread other(follow, 1, 2);
    follow(0, 2);
  } else {
    follow(0, 1);
  }

  // The extra channels a batch of records at a time; a record without a
  // value passes the channel over.
  if (extras && runs.size() > watched.size()) {
    constexpr int kBatch = 1 << 16;
    const auto count = static_cast<std::size_t>(extra->Count());
    std::vector<double> values;
    for (int first = 1; first <= records; first += kBatch) {
      const int n = std::min(kBatch, records - first + 1);
      values.resize(count * static_cast<std::size_t>(n));
      extra->Evaluate(decoder, first, n, values);
      const auto take = [&](int r) {
        const auto k = static_cast<std::size_t>(r - first);
        for (std::size_t i = watched.size(); i < runs.size(); ++i) {
          ChannelRun& run = runs[i];
          const double v = values[static_cast<std::size_t>(run.channel - kChannelCount) *
                                      static_cast<std::size_t>(n) +
                                  k];
          if (!std::isnan(v)) run.Take(r, v);
        }
      };
      for (int r = first; r < first + n; ++r) {
        if (all || ours.passes[static_cast<std::size_t>(r)] != 0) take(r);
      }
    }
  }
  return InTableOrder(runs, records);
}

void AppendAlarmsHeader(std::string& out) {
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
