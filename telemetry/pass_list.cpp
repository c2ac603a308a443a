/*
 * Reduces a table's records to one set of figures per pass, and gathers passes as beacons arrive.
 * PassesOfTable splits the ordered times at long gaps and sends each span through FiguresOf, which
 * reads channel values through a callback and so knows nothing of how they are decoded. LivePasses
 * keeps records in arrival order and sorts them when a pass is handed out. It goes by two clocks:
 * reception times decide in Add, the caller's clock in Tick.
 */
#include "telemetry/pass_list.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vormak {

// Start and end are taken from the front and back, so `times` must be ascending and as long as
// `records`. With no records the defaults come back and `ranges` stays empty, whatever `channels`
// asks for.
PassFigures FiguresOf(std::span<const int> records, std::span<const double> times,
                      std::size_t channels, const PassValue& value,
                      const RecordStations* stations) {
  PassFigures pass;
  if (records.empty()) return pass;
  pass.start = static_cast<std::int64_t>(times.front());
  pass.end = static_cast<std::int64_t>(times.back());
  pass.beacons = static_cast<int>(records.size());
  pass.firstRecord = records.front();
  pass.lastRecord = records.back();
  pass.ranges.resize(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    ChannelRange& range = pass.ranges[c];
    double sum = 0;
    for (const int r : records) {
      const double v = value(c, r);
      // One NaN would turn the sum and the mean into NaN, so it is left out of the count as well:
      // 7, NaN, 9 gives a mean of 16 / 2 = 8.
      if (std::isnan(v)) continue;
      // The first number sets both ends; compared with the default 0 instead, a channel of
      // positive values would keep 0 as its least.
      if (range.count == 0 || v < range.least) range.least = v;
      if (range.count == 0 || v > range.greatest) range.greatest = v;
      sum += v;
      ++range.count;
    }
    if (range.count > 0) range.mean = sum / range.count;
  }
  if (stations != nullptr && !stations->Empty()) {
    std::vector<std::uint32_t> heard;
    for (const int r : records) {
      for (const std::uint32_t s : stations->Of(r)) heard.push_back(s);
    }
    // Sorting brings equal station numbers together, which std::unique needs. The names are sorted
    // again below, as order by number is not order by name.
    std::sort(heard.begin(), heard.end());
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    for (const std::uint32_t s : heard) pass.stations.push_back(stations->Names()[s]);
    std::sort(pass.stations.begin(), pass.stations.end());
  }
  return pass;
}

namespace {

// A pass's records far apart in the table (read from files of several
// stations) are evaluated one at a time rather than over all between them.
constexpr std::size_t kMostSpanPerRecord = 4;
// Spans up to 65536 records are evaluated as one block however few of them belong to the pass.
constexpr std::size_t kLeastSpan = 1 << 16;

}  // namespace

PassList PassesOfTable(const BeaconDecoder& decoder, const TimeOrder& order,
                       const ChannelTable& table, std::span<const int> channels,
                       const RecordStations* stations, const std::vector<AlarmEvent>* alarms,
                       const MissionBeacons* mission) {
  PassList list;
  list.untimed = order.untimed;
  const std::vector<PassSpan> spans = SplitIntoPasses({order.times.data(), order.times.size()});
  const auto rows = static_cast<std::size_t>(decoder.RecordCount());
  // The 43 are decoded from each record's bytes, the extra channels worked
  // out a pass at a time: no column of the whole table is held.
  const bool extras =
      std::any_of(channels.begin(), channels.end(), [&table](int ch) { return table.IsExtra(ch); });
  const auto extraCount = static_cast<std::size_t>(table.ExtraCount());
  std::vector<double> extraValues;
  int extraFirst = 0;
  std::size_t extraSpan = 0;
  // Captures by reference: `extraFirst`, `extraSpan` and `extraValues` must describe the current
  // pass before FiguresOf runs. The block holds one channel's whole span after another, and a span
  // of 0 means there is no block, so the value is worked out singly.
  const PassValue value = [&](std::size_t c, int record) {
    const int ch = channels[c];
    if (!table.IsExtra(ch)) return decoder.Value(record, ch);
    const auto i = static_cast<std::size_t>(ch - kChannelCount);
    if (extraSpan == 0) return table.Value(decoder, record, ch);
    return extraValues[i * extraSpan + static_cast<std::size_t>(record - extraFirst)];
  };
  std::vector<int> passOfRecord;
  // Records count from 1, hence the extra slot; -1 stays for those in no pass.
  if (alarms != nullptr) passOfRecord.assign(rows + 1, -1);
  for (std::size_t p = 0; p < spans.size(); ++p) {
    const PassSpan& span = spans[p];
    const std::size_t count = span.last - span.first + 1;
    if (extras) {
      const auto [low, high] =
          std::minmax_element(order.records.begin() + static_cast<std::ptrdiff_t>(span.first),
                              order.records.begin() + static_cast<std::ptrdiff_t>(span.last) + 1);
      extraFirst = *low;
      extraSpan = static_cast<std::size_t>(*high - *low) + 1;
      // A pass of 20000 records may span 80000 (4 * 20000) and still be one block; 100 records
      // spanning 70000 exceed the 65536 floor and are read singly.
      if (extraSpan > std::max(kLeastSpan, kMostSpanPerRecord * count)) {
        extraSpan = 0;
      } else {
        extraValues.resize(extraCount * extraSpan);
        table.Extra()->Evaluate(decoder, extraFirst, static_cast<int>(extraSpan), extraValues);
      }
    }
    PassFigures pass =
        FiguresOf({order.records.data() + span.first, count},
                  {order.times.data() + span.first, count}, channels.size(), value, stations);
    pass.number = static_cast<int>(p) + 1;
    if (mission != nullptr && !mission->TakesEvery()) {
      for (std::size_t i = span.first; i <= span.last; ++i) {
        pass.others += mission->Ours(decoder.Bytes(order.records[i])) ? 0 : 1;
      }
    }
    if (alarms != nullptr) {
      for (std::size_t i = span.first; i <= span.last; ++i) {
        passOfRecord[static_cast<std::size_t>(order.records[i])] = static_cast<int>(p);
      }
    }
    list.passes.push_back(std::move(pass));
  }
  if (alarms != nullptr) {
    for (const AlarmEvent& e : *alarms) {
      // Events that clear an alarm are not counted, and record numbers outside the table are
      // dropped before they index `passOfRecord`.
      if (!e.raised || e.record < 1 || static_cast<std::size_t>(e.record) > rows) continue;
      const int p = passOfRecord[static_cast<std::size_t>(e.record)];
      if (p >= 0) ++list.passes[static_cast<std::size_t>(p)].alarms;
    }
  }
  return list;
}

std::string UntimedRecordsText(int records) {
  return std::to_string(records) + (records == 1 ? " record has" : " records have") +
         " no reception time and " + (records == 1 ? "belongs" : "belong") + " to no pass";
}

namespace {

// Sorts indexes rather than the two lists, so each record keeps its time. The sort is stable:
// beacons with equal times stay in the order they came.
LivePasses::Ended InTimeOrder(std::vector<int> records, std::vector<double> times) {
  std::vector<std::size_t> index(records.size());
  std::iota(index.begin(), index.end(), std::size_t{0});
  std::stable_sort(index.begin(), index.end(),
                   [&times](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  LivePasses::Ended ended;
  for (const std::size_t i : index) {
    ended.records.push_back(records[i]);
    ended.times.push_back(times[i]);
  }
  return ended;
}

}  // namespace

std::optional<LivePasses::Ended> LivePasses::Add(int record, std::optional<double> seconds,
                                                 double nowSeconds) {
  if (!seconds) {
    ++untimed_;
    return std::nullopt;
  }
  std::optional<Ended> ended;
  // The old pass is closed before the new record is stored, so the beacon that reveals the gap
  // opens the next pass. With a last time of 1000, 1600 still joins and 1601 does not.
  if (!records_.empty() && *seconds - lastTime_ > kPassGapSeconds) ended = Finish();
  records_.push_back(record);
  times_.push_back(*seconds);
  // A beacon received earlier but delivered late must not pull the pass's last time back; the
  // first record of a pass replaces the value left from the pass before.
  lastTime_ = records_.size() == 1 ? *seconds : std::max(lastTime_, *seconds);
  lastArrival_ = nowSeconds;
  return ended;
}

std::optional<LivePasses::Ended> LivePasses::Tick(double nowSeconds) {
  if (records_.empty() || nowSeconds - lastArrival_ <= kPassGapSeconds) return std::nullopt;
  return Finish();
}

std::optional<double> LivePasses::QuietEndAt() const {
  if (records_.empty()) return std::nullopt;
  return lastArrival_ + kPassGapSeconds;
}

std::optional<LivePasses::Ended> LivePasses::Finish() {
  if (records_.empty()) return std::nullopt;
  Ended ended = InTimeOrder(std::move(records_), std::move(times_));
  // A moved-from vector has no promised content, so both are cleared: an empty `records_` is what
  // marks that no pass is in progress.
  records_.clear();
  times_.clear();
  return ended;
}

// Sorts copies, so the pass goes on collecting afterwards.
std::optional<LivePasses::Ended> LivePasses::Current() const {
  if (records_.empty()) return std::nullopt;
  return InTimeOrder(records_, times_);
}

}  // namespace vormak
