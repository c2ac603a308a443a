#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoding/channel_table.h"
#include "decoding/record_stations.h"
#include "telemetry/channel_limits.h"
#include "telemetry/passes.h"
#include "telemetry/time_order.h"

namespace vormak {

// A channel's least, mean and greatest value over a pass; `count` values
// that are numbers (none: no range).
struct ChannelRange {
  double least = 0;
  double mean = 0;
  double greatest = 0;
  int count = 0;
};

// What a pass holds: its records with a reception time, in time order
// (records of one second in table order).
struct PassFigures {
  int number = 0;          // from 1, in time order
  std::int64_t start = 0;  // the first reception, UTC seconds
  std::int64_t end = 0;    // the last
  int beacons = 0;
  int others = 0;       // of them, beacons of another identifier (counted when asked)
  int firstRecord = 0;  // the table's numbers of its first and last record
  int lastRecord = 0;
  std::vector<std::string> stations;  // who heard it, in byte order of their names
  int alarms = 0;                     // raised in it
  bool inProgress = false;            // a live session's pass that has not ended
  std::vector<ChannelRange> ranges;   // per channel asked for, in that order
};

// A channel's value of a record: `index` into the channels asked for.
using PassValue = std::function<double(std::size_t index, int record)>;

// The figures of one pass's records (`records` and their `times` in time
// order), with the ranges of `channels` channels read through `value`.
PassFigures FiguresOf(std::span<const int> records, std::span<const double> times,
                      std::size_t channels, const PassValue& value,
                      const RecordStations* stations = nullptr);

struct PassList {
  std::vector<PassFigures> passes;
  int untimed = 0;  // records without a reception time: in no pass
};

// Every pass of a table, by the rule of the time axis (a gap of more than
// ten minutes begins a new one), with the ranges of `channels` and the
// alarms of `alarms` raised in each; with `mission`, the others' beacons
// counted.
PassList PassesOfTable(const BeaconDecoder& decoder, const TimeOrder& order,
                       const ChannelTable& table, std::span<const int> channels,
                       const RecordStations* stations = nullptr,
                       const std::vector<AlarmEvent>* alarms = nullptr,
                       const MissionBeacons* mission = nullptr);

// "12 records have no reception time and belong to no pass"
std::string UntimedRecordsText(int records);

// A live session's passes as beacons come: a pass ends when a beacon's
// reception time lies more than ten minutes after the pass's last, or when
// ten minutes go by on the clock without a beacon.
class LivePasses {
 public:
  struct Ended {
    std::vector<int> records;  // in time order
    std::vector<double> times;
  };
  // Record `record` has come at `nowSeconds` (the clock), received at
  // `seconds` if known; the pass it ended, if it did.
  std::optional<Ended> Add(int record, std::optional<double> seconds, double nowSeconds);
  // The pass that ten quiet minutes ended, if one did.
  std::optional<Ended> Tick(double nowSeconds);
  // The pass in progress, ended with the session.
  std::optional<Ended> Finish();
  int Untimed() const { return untimed_; }
  // When the clock ends the pass in progress unless a beacon comes first
  // (seconds, as given); none without one.
  std::optional<double> QuietEndAt() const;
  // The pass in progress, if any: records in time order.
  std::optional<Ended> Current() const;

 private:
  std::vector<int> records_;
  std::vector<double> times_;
  double lastTime_ = 0;
  double lastArrival_ = 0;
  int untimed_ = 0;
};

}  // namespace vormak
