/*
 * Turns the decoded table into the plain data a chart draws. The single-channel BuildChartData
 * does the main work; the against, passes and several-channel builds start from its result and add
 * an x channel, pass spans or overlays. Channel values come through ValuesOf, which moves them out
 * of an earlier chart of the same table where it can, so that chart is used up by the call. The
 * label and time callbacks refer to the decoder, which has to live as long as they may be called.
 */
#include "ui/chart/chart_data.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ui/chart/chart_channels.h"

namespace vormak {

// Done in whole numbers, so the half is exact: 100 rows are 2 and a half steps and give 2, 140 are
// 3 and a half and give 4, 61 are just over 1 and a half and give 2.
int CategoryStep(int rows) {
  const int whole = rows / kAutoScaleRows;
  const int rest = rows % kAutoScaleRows;
  if (rest * 2 > kAutoScaleRows) return whole + 1;
  if (rest * 2 == kAutoScaleRows) return whole + whole % 2;
  return whole;
}

std::string RowLabel(std::string_view rxTime) {
  // The length is checked first because substr throws when its start lies past the end.
  return rxTime.size() > 11 ? std::string(rxTime.substr(11, 8)) : std::string();
}

int LabelStep(int visibleRows, int leastStep, int axisPixels, int labelPixels) {
  const long long room = std::max(axisPixels, 1);
  // Divides rounding up: 1000 rows with labels of 50 pixels on 600 pixels need 83.3, so every 84th
  // row is labelled. The product is taken in long long, as many rows times pixels can pass the
  // range of int; an axis without width counts as one pixel, so nothing is divided by zero.
  const long long fit = (static_cast<long long>(visibleRows) * labelPixels + room - 1) / room;
  return static_cast<int>(std::max<long long>({1, leastStep, fit}));
}

bool WholeNumberChannel(int channel) { return Channel(channel).scale == scaling::Raw; }

std::string CaptionWithUnit(const ChannelTable& table, int channel) {
  const std::string_view unit = table.Unit(channel);
  return std::string(table.Caption(channel)) + (unit.empty() ? "" : " (" + std::string(unit) + ")");
}

namespace {

// A channel's values in table order, and in time order where `order` is
// given: taken from `reuse` where it drew the same table, else decoded.
struct ChannelValues {
  LargeVector<double> values;
  LargeVector<double> timeValues;
  ValueBlocks blocks, timeBlocks;
};
// Fills table-order values, their blocks, time-order values and their blocks in that order, each
// made only where the earlier chart did not supply it, as each builds on those before. Without an
// order the time parts stay empty.
ChannelValues ValuesOf(const BeaconDecoder& decoder, const ChannelTable& table, int channel,
                       const TimeOrder* order, ChartData* reuse) {
  ChannelValues out;
  // The id alone is not enough: a table that has gained records since would get too few values.
  const bool same = reuse != nullptr && reuse->tableId == decoder.TableId() &&
                    reuse->rowCount == decoder.RecordCount();
  const auto take = [&](LargeVector<double>& values, ValueBlocks& blocks,
                        LargeVector<double>& timeValues, ValueBlocks& timeBlocks) {
    // The source is left empty, and the checks for empty values below rely on that: a channel
    // asked for twice in one build is decoded the second time, not taken as an empty series.
    out.values = std::exchange(values, {});
    out.blocks = std::exchange(blocks, {});
    // Time-order values fit only the very order they were made with. The earlier chart still holds
    // its order, so an equal address means the same one.
    if (order != nullptr && reuse->order.get() == order &&
        timeValues.size() == order->records.size()) {
      out.timeValues = std::move(timeValues);
      out.timeBlocks = std::move(timeBlocks);
    }
    timeValues.clear();
    timeBlocks = {};
  };
  if (same && reuse->channel == channel && !reuse->values.empty()) {
    take(reuse->values, reuse->blocks, reuse->timeValues, reuse->timeBlocks);
  } else if (same && reuse->kind == ChartData::Kind::Against && reuse->xChannel == channel &&
             !reuse->xValues.empty()) {
    // An x channel has neither blocks nor time-order values stored, so empty ones stand in and the
    // steps below make them.
    LargeVector<double> noTimes;
    ValueBlocks noBlocks, noTimeBlocks;
    take(reuse->xValues, noBlocks, noTimes, noTimeBlocks);
  } else if (same) {
    for (ChartSeries& series : reuse->overlays) {
      if (series.channel == channel && !series.values.empty()) {
        take(series.values, series.blocks, series.timeValues, series.timeBlocks);
        break;
      }
    }
  }
  const auto rows = static_cast<std::size_t>(decoder.RecordCount());
  if (out.values.size() != rows) {
    out.values.resize(rows);
    table.Values(decoder, channel, 1, {out.values.data(), rows});
    out.blocks = {};
  }
  if (out.blocks.empty()) out.blocks = BlocksOf({out.values.data(), out.values.size()});
  if (order != nullptr && out.timeValues.size() != order->records.size()) {
    out.timeValues.resize(order->records.size());
    for (std::size_t t = 0; t < out.timeValues.size(); ++t) {
      // The order lists records counted from 1, the values are indexed from 0.
      out.timeValues[t] = out.values[static_cast<std::size_t>(order->records[t] - 1)];
    }
    out.timeBlocks = {};
  }
  if (order != nullptr && out.timeBlocks.empty()) {
    out.timeBlocks = BlocksOf({out.timeValues.data(), out.timeValues.size()});
  }
  return out;
}

}  // namespace

ChartData BuildChartData(const BeaconDecoder& decoder, int channel, bool bars, ChartData::Axis axis,
                         std::shared_ptr<const TimeOrder> order, const LimitSet* limitSet,
                         ChartData* reuse, const ChannelTable& table) {
  ChartData data;
  data.table = table;
  data.style = bars ? ChartData::Style::Bars : ChartData::Style::Line;
  data.axis = axis;
  data.penWidth = bars ? 1.0f : 30.0f;
  data.channel = channel;
  data.wholeNumbers = table.WholeNumbers(channel);
  data.rowCount = decoder.RecordCount();
  // 40 rows leave the spacing to the chart with step 0; 41 rows give step 1, 100 rows step 2.
  data.autoScale = data.rowCount <= kAutoScaleRows;
  data.step = data.autoScale ? 0 : CategoryStep(data.rowCount);
  data.tableId = decoder.TableId();
  // The order has to be settled before the values are fetched, which are sorted by it. On the
  // records axis it stays null.
  if (axis != ChartData::Axis::Records) {
    data.order = TimeOrderOf(decoder, std::move(order), TimeSourceOf(axis));
  }
  ChannelValues values = ValuesOf(decoder, table, channel, data.order.get(), reuse);
  data.values = std::move(values.values);
  data.timeValues = std::move(values.timeValues);
  data.blocks = std::move(values.blocks);
  data.timeBlocks = std::move(values.timeBlocks);
  if (limitSet != nullptr && (*limitSet)[channel]) {
    const ChannelLimits& limits = *(*limitSet)[channel];
    const MissionBeacons& mission = limitSet->mission;
    data.limits = limits;
    data.levels.resize(data.values.size());
    for (std::size_t i = 0; i < data.values.size(); ++i) {
      // Index i is record i + 1. Records that are not the mission's get 0 whatever their value.
      data.levels[i] = mission.Ours(decoder.Bytes(static_cast<int>(i) + 1))
                           ? static_cast<std::uint8_t>(LevelOf(limits, channel, data.values[i]))
                           : std::uint8_t{0};
    }
  }
  const int rows = data.rowCount;
  // The table may have been emptied since: those rows have no label and no time.
  const auto inTable = [&decoder, rows](int row) {
    return row >= 1 && row <= rows && row <= decoder.RecordCount();
  };
  data.label = [&decoder, inTable](int row) {
    return inTable(row) ? RowLabel(decoder.RxTime(row)) : std::string();
  };
  if (axis != ChartData::Axis::Records) {
    if (!data.levels.empty()) {
      data.timeLevels.resize(data.timeValues.size());
      for (std::size_t i = 0; i < data.timeLevels.size(); ++i) {
        // Kept index for index with timeValues, so a point and its level are found at the same
        // place.
        data.timeLevels[i] = data.levels[static_cast<std::size_t>(data.order->records[i] - 1)];
      }
    }
  }
  data.timeOf = [&decoder, inTable](int row) -> std::optional<double> {
    if (!inTable(row)) return std::nullopt;
    // The reception time, on the on-board axis as well.
    const std::optional<std::int64_t> seconds = decoder.RxSeconds(row);
    if (!seconds) return std::nullopt;
    return static_cast<double>(*seconds);
  };
  return data;
}

ChartData BuildAgainstData(const BeaconDecoder& decoder, int yChannel, int xChannel,
                           const LimitSet* limits, ChartData* reuse, const ChannelTable& table) {
  ChartData data =
      BuildChartData(decoder, yChannel, false, ChartData::Axis::Records, {}, limits, reuse, table);
  data.kind = ChartData::Kind::Against;
  data.style = ChartData::Style::Line;
  data.xChannel = xChannel;
  // Both value lists are in table order, so index i is one record's point. When the earlier chart
  // had the same two channels the other way round, each list is taken from the other's place and
  // nothing is decoded.
  data.xValues = ValuesOf(decoder, table, xChannel, nullptr, reuse).values;
  if (limits != nullptr && (*limits)[xChannel]) data.xLimits = *(*limits)[xChannel];
  return data;
}

ChartData BuildPassesData(const BeaconDecoder& decoder, int channel, std::size_t count,
                          std::optional<std::pair<double, double>> view,
                          std::shared_ptr<const TimeOrder> order, ChartData* reuse,
                          const ChannelTable& table) {
  // The time axis is asked for because passes are cut from the time order, which the next lines
  // read. No limits are passed, so there are no levels.
  ChartData data = BuildChartData(decoder, channel, false, ChartData::Axis::Time, std::move(order),
                                  nullptr, reuse, table);
  data.kind = ChartData::Kind::Passes;
  data.style = ChartData::Style::Line;
  const auto& times = data.order->times;
  const std::vector<PassSpan> passes = SplitIntoPasses({times.data(), times.size()});
  // Without a view the bounds are infinite, so no pass is left out for its time.
  const double lower = view ? view->first : -std::numeric_limits<double>::infinity();
  const double upper = view ? view->second : std::numeric_limits<double>::infinity();
  data.passes = LastPassesIn(passes, {times.data(), times.size()}, lower, upper, count);
  return data;
}

ChartData BuildChartData(const BeaconDecoder& decoder, std::span<const int> channels, bool bars,
                         ChartData::Axis axis, std::shared_ptr<const TimeOrder> order,
                         const LimitSet* limits, ChartData* reuse, const ChannelTable& table) {
  if (channels.empty()) {
    return BuildChartData(decoder, 0, bars, axis, std::move(order), limits, reuse, table);
  }
  const AxisPlan plan = PlanAxes(channels, table);
  // A refused plan covers the leading channels only: with units V, mA, C, W and V again three are
  // shown, and the last is left off too although its axis exists.
  const std::size_t shown = std::min(channels.size(), plan.axisOf.size());
  ChartData data = BuildChartData(decoder, channels[0], bars && shown == 1, axis, std::move(order),
                                  limits, reuse, table);
  if (shown == 1) return data;
  for (std::size_t i = 1; i < shown; ++i) {
    ChartSeries series;
    series.channel = channels[i];
    series.axis = plan.axisOf[i];
    // Uses the order the selected channel was built with, so time-order values of all series line
    // up index by index.
    ChannelValues values = ValuesOf(decoder, table, series.channel, data.order.get(), reuse);
    series.values = std::move(values.values);
    series.timeValues = std::move(values.timeValues);
    series.blocks = std::move(values.blocks);
    series.timeBlocks = std::move(values.timeBlocks);
    data.overlays.push_back(std::move(series));
  }
  for (std::size_t a = 0; a < plan.units.size(); ++a) {
    data.axisTitles.push_back(
        AxisTitleOf(channels.subspan(0, shown), plan, static_cast<int>(a), table));
  }
  return data;
}

}  // namespace vormak
