#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/channel_table.h"
#include "decoding/large_page_allocator.h"
#include "telemetry/channel_limits.h"
#include "ui/chart/reduction.h"
#include "ui/chart/time_axis.h"

namespace vormak {

// A further channel on the chart: a line against its unit's y axis.
struct ChartSeries {
  int channel = 0;
  int axis = 0;                    // 0 left, 1 right, 2 outer right
  LargeVector<double> values;      // in table order
  LargeVector<double> timeValues;  // in time order, on the time axis
  ValueBlocks blocks, timeBlocks;  // of each
};

// What the trend chart is given: the selected channel, and the further
// channels drawn with it; plain data, so that it can be checked without
// pixels.
struct ChartData {
  // A trend over records or time; the selected channel against another;
  // the selected channel over the last passes, each from its first beacon.
  enum class Kind { Trend, Against, Passes };
  Kind kind = Kind::Trend;
  enum class Style { Bars, Line };
  // Records: one place per record, in table order. Time: each record with a
  // reception time at that time.
  // OnBoard: each record whose on-board clock is a date at that time.
  enum class Axis { Records, Time, OnBoard };
  Style style = Style::Bars;
  Axis axis = Axis::Records;
  float penWidth = 1;  // 1 for bars, 30 for the line
  int rowCount = 0;
  std::uint64_t tableId = 0;  // the table drawn, while it holds `rowCount` records
  bool autoScale = true;      // up to 40 rows the chart spaces its labels itself
  int step = 0;               // otherwise one label and tick mark every `step` rows
  int channel = 0;
  ChannelTable table;         // what names the channels, derived ones too
  bool wholeNumbers = false;  // whole numbers or names: ticks on whole numbers only
  // On large pages: a fresh megabyte costs hundreds of page faults otherwise.
  LargeVector<double> values;
  // The time of day of row r (1-based), asked for the labelled rows only:
  // a million labels are not made for a million rows.
  std::function<std::string(int row)> label = [](int) { return std::string(); };
  // On the time axis: the records with a reception time in time order, and
  // their values in that order.
  std::shared_ptr<const TimeOrder> order;
  LargeVector<double> timeValues;
  ValueBlocks blocks, timeBlocks;  // of values and timeValues
  // The channel's limits, if any, and each record's level against them
  // (in table order, and in time order on the time axis); empty without.
  std::optional<ChannelLimits> limits;
  LargeVector<std::uint8_t> levels;
  LargeVector<std::uint8_t> timeLevels;
  // Record r's (1-based) reception time in seconds, if it reads as one:
  // where it stands on the time axis, and the date a record-axis label needs.
  std::function<std::optional<double>(int row)> timeOf = [](int) {
    return std::optional<double>();
  };
  // The chart's other channels, in the order added; with any, every series
  // is a line and each y axis is titled with its captions and unit.
  std::vector<ChartSeries> overlays;
  std::vector<std::string> axisTitles;
  // The set the channels are, if they are one: an axis whose captions do
  // not fit along it is titled by it and the unit.
  std::string setName;
  // Against: the channel on the x axis, its values in table order and its
  // limits.
  int xChannel = -1;
  LargeVector<double> xValues;
  std::optional<ChannelLimits> xLimits;
  // Passes: those shown, oldest first, as indices into `order`.
  std::vector<PassSpan> passes;
};

inline TimeSource TimeSourceOf(ChartData::Axis axis) {
  return axis == ChartData::Axis::OnBoard ? TimeSource::OnBoard : TimeSource::Reception;
}

inline constexpr int kAutoScaleRows = 40;

// Rows divided by 40, a half going to the even neighbour.
int CategoryStep(int rows);

// Characters 12 to 19 of a reception time: "12:34:56" of "2019-01-10 12:34:56".
std::string RowLabel(std::string_view rxTime);

// The step between labelled rows on an axis of `axisPixels` showing
// `visibleRows`: at least `leastStep`, and raised until labels of
// `labelPixels` no longer overlap.
int LabelStep(int visibleRows, int leastStep, int axisPixels, int labelPixels);

// Channels whose values are whole numbers or names.
bool WholeNumberChannel(int channel);

// "Battery Volt (V)", "Battery Power (W)": a channel as legends and axis
// titles name it, in UTF-8.
std::string CaptionWithUnit(const ChannelTable& table, int channel);

// One channel over the table. On the time axis, `order` is the table's time
// order if known (it is worked out when not). With limits for the channel,
// each of the mission's records gets its level; others stay in limits.
// `reuse`: a chart drawn before, whose channels' values are taken from it
// where they are still the table's, not decoded again.
ChartData BuildChartData(const BeaconDecoder& decoder, int channel, bool bars,
                         ChartData::Axis axis = ChartData::Axis::Records,
                         std::shared_ptr<const TimeOrder> order = {},
                         const LimitSet* limits = nullptr, ChartData* reuse = nullptr,
                         const ChannelTable& table = ChannelTable());
// The selected channel (y) against another (x), a point per record.
ChartData BuildAgainstData(const BeaconDecoder& decoder, int yChannel, int xChannel,
                           const LimitSet* limits = nullptr, ChartData* reuse = nullptr,
                           const ChannelTable& table = ChannelTable());
// The selected channel over the last `count` passes with a record from
// `lower` to `upper` (seconds; all for none), each against the minutes since
// its first beacon.
ChartData BuildPassesData(const BeaconDecoder& decoder, int channel, std::size_t count,
                          std::optional<std::pair<double, double>> view,
                          std::shared_ptr<const TimeOrder> order = {}, ChartData* reuse = nullptr,
                          const ChannelTable& table = ChannelTable());

// Several channels, the selected one first, each against its unit's axis
// (channels that do not fit an axis are left off).
ChartData BuildChartData(const BeaconDecoder& decoder, std::span<const int> channels, bool bars,
                         ChartData::Axis axis = ChartData::Axis::Records,
                         std::shared_ptr<const TimeOrder> order = {},
                         const LimitSet* limits = nullptr, ChartData* reuse = nullptr,
                         const ChannelTable& table = ChannelTable());

}  // namespace vormak
