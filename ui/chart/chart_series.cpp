#include <algorithm>
#include <cmath>

#include "ui/chart/chart_style.h"
#include "ui/chart/trend_chart.h"

namespace vormak {
using namespace chart_style;

struct TrendChart::Points {
  QVector<double> keys, values, lowKeys, lows;
  QVector<std::uint8_t> levels, lowLevels;
  void Add(double key, double value, std::uint8_t level) {
    keys << key;
    values << value;
    levels << level;
  }
  void AddLow(double key, double value, std::uint8_t level) {
    lowKeys << key;
    lows << value;
    lowLevels << level;
  }
};

void TrendChart::UpdateSeries() {
  if (!Trend()) {
    // The cells are the pixels: a new size, new cells.
    if (shown_.kind == ChartData::Kind::Against) ShowAgainstPoints();
    return;
  }
  // What is in view, and no more than the pixels can show.
  Points points;
  const bool bars = shown_.style == ChartData::Style::Bars;
  const BarWidth width =
      TimeAxis() ? TimePoints(points, shown_.timeValues, shown_.timeLevels, bars, shown_.timeBlocks)
                 : RecordPoints(points, shown_.values, shown_.levels, bars, shown_.blocks);
  if (bars) SetBarWidth(width.type, width.width);
  // A series per limit level, each in its colour.
  for (std::size_t level = 0; level < kLevels; ++level) {
    QVector<double> keys, values, lowKeys, lows;
    for (qsizetype i = 0; i < points.keys.size(); ++i) {
      if (points.levels[i] != level) continue;
      keys << points.keys[i];
      values << points.values[i];
    }
    for (qsizetype i = 0; i < points.lowKeys.size(); ++i) {
      if (points.lowLevels[i] != level) continue;
      lowKeys << points.lowKeys[i];
      lows << points.lows[i];
    }
    if (bars) {
      bars_[level]->setData(keys, values, true);
      lowBars_[level]->setData(lowKeys, lows, true);
    } else {
      bars_[level]->data()->clear();
      lowBars_[level]->data()->clear();
      if (level > 0) marks_[level - 1]->setData(keys, values, true);
    }
  }
  if (bars) {
    line_->data()->clear();
    for (QCPGraph* marks : marks_) marks->data()->clear();
  } else {
    line_->setData(points.keys, points.values, true);
  }
  // The further channels, as lines. Reduced to a least and a greatest value
  // per pixel column, smoothing adds nothing to a line but time: unsmoothed
  // then, eight of them are drawn in half the time.
  const auto smooth = [this](const Points& line) {
    return line.keys.size() <= std::max(axisRect()->width(), 1);
  };
  line_->setAntialiased(shown_.overlays.empty() || smooth(points));
  static const LargeVector<std::uint8_t> kNoLevels;
  for (std::size_t i = 0; i < shown_.overlays.size(); ++i) {
    const ChartSeries& series = shown_.overlays[i];
    Points line;
    if (TimeAxis()) {
      TimePoints(line, series.timeValues, kNoLevels, false, series.timeBlocks);
    } else {
      RecordPoints(line, series.values, kNoLevels, false, series.blocks);
    }
    overlayLines_[i]->setAntialiased(smooth(line));
    overlayLines_[i]->setData(line.keys, line.values, true);
  }
}

void TrendChart::SetBarWidth(QCPBars::WidthType type, double width) {
  for (std::size_t level = 0; level < kLevels; ++level) {
    for (QCPBars* series : {bars_[level], lowBars_[level]}) {
      series->setWidthType(type);
      series->setWidth(width);
    }
  }
}

std::uint8_t TrendChart::LevelOfValue(const LargeVector<std::uint8_t>& levels,
                                      const LargeVector<double>& values, std::size_t first,
                                      std::size_t last, double value) const {
  // The level of the records that hold it: another's beacon with the same
  // value has none, and the column's other values are not this point's.
  if (levels.empty()) return 0;
  std::uint8_t level = 0;
  for (std::size_t i = first; i <= last && level < 2; ++i) {
    if (values[i] == value) level = std::max(level, levels[i]);
  }
  return level;
}

TrendChart::BarWidth TrendChart::RecordPoints(Points& points, const LargeVector<double>& values,
                                              const LargeVector<std::uint8_t>& levels, bool bars,
                                              const ValueBlocks& blocks) const {
  // A row each while there is room, else per pixel column the least and
  // greatest value, each at its own level.
  const int n = shown_.rowCount;
  // Rows whose bar reaches into the range, if only in part.
  const int first = std::max(1, static_cast<int>(std::floor(xAxis->range().lower + 0.5)));
  const int last = std::min(n, static_cast<int>(std::ceil(xAxis->range().upper - 0.5)));
  const int pixels = std::max(axisRect()->width(), 1);
  if (last - first + 1 <= pixels) {
    for (int r = first; r <= last; ++r) {
      const auto i = static_cast<std::size_t>(r - 1);
      points.Add(r, values[i], levels.empty() ? 0 : levels[i]);
    }
    return {QCPBars::wtPlotCoords, kBarWidth};
  }
  const std::vector<ChartColumn> columns = ReduceToColumns(values, first, last, pixels, &blocks);
  double widest = 1;
  for (const ChartColumn& c : columns) {
    const double middle = (c.firstRow + c.lastRow) / 2.0;
    widest = std::max(widest, static_cast<double>(c.lastRow - c.firstRow + 1));
    const auto from = static_cast<std::size_t>(c.firstRow - 1);
    const auto to = static_cast<std::size_t>(c.lastRow - 1);
    const std::uint8_t minLevel = LevelOfValue(levels, values, from, to, c.min);
    const std::uint8_t maxLevel = LevelOfValue(levels, values, from, to, c.max);
    if (bars) {
      // The bars of a column from 0 cover 0 to its greatest and to its least value.
      points.Add(middle, std::max(0.0, c.max), maxLevel);
      points.AddLow(middle, std::min(0.0, c.min), minLevel);
    } else {
      points.Add(c.firstRow, c.minFirst ? c.min : c.max, c.minFirst ? minLevel : maxLevel);
      points.Add(c.lastRow, c.minFirst ? c.max : c.min, c.minFirst ? maxLevel : minLevel);
    }
  }
  return {QCPBars::wtPlotCoords, widest};
}

TrendChart::BarWidth TrendChart::TimePoints(Points& points, const LargeVector<double>& shownValues,
                                            const LargeVector<std::uint8_t>& levels, bool bars,
                                            const ValueBlocks& blocks) const {
  // Each record at its time: a bar or point each while there is room, else
  // per pixel column the least and greatest value. The line breaks between
  // passes; a gap within a pass is space.
  const auto& times = shown_.order->times;
  const QCPRange range = xAxis->range();
  const int pixels = std::max(axisRect()->width(), 1);
  const std::size_t first = shown_.order->FirstAtOrAfter(range.lower);
  const std::size_t end = static_cast<std::size_t>(
      std::upper_bound(times.begin(), times.end(), range.upper) - times.begin());
  double previous = NaN();
  const auto breakAfterGap = [&](double time) {
    if (!bars && !std::isnan(previous) && time - previous > kPassGapSeconds) {
      points.Add((previous + time) / 2, NaN(), 0);
    }
  };
  if (end - first <= static_cast<std::size_t>(pixels)) {
    // Bars as wide as the closest two records leave room for.
    double closest = range.size();
    for (std::size_t i = first; i < end; ++i) {
      if (i > first && times[i] > times[i - 1])
        closest = std::min(closest, times[i] - times[i - 1]);
      breakAfterGap(times[i]);
      points.Add(times[i], shownValues[i], levels.empty() ? 0 : levels[i]);
      previous = times[i];
    }
    const double pixelsApart = closest / range.size() * pixels;
    return {QCPBars::wtAbsolute, std::max(1.0, std::floor(pixelsApart * kBarWidth))};
  }
  const std::vector<TimeColumn> columns =
      ReduceTimeToColumns({times.data(), times.size()}, {shownValues.data(), shownValues.size()},
                          range.lower, range.upper, pixels, &blocks);
  const double width = range.size() / pixels;
  for (const TimeColumn& c : columns) {
    const std::uint8_t minLevel = LevelOfValue(levels, shownValues, c.first, c.last, c.min);
    const std::uint8_t maxLevel = LevelOfValue(levels, shownValues, c.first, c.last, c.max);
    if (bars) {
      const double middle = range.lower + (c.column + 0.5) * width;
      points.Add(middle, std::max(0.0, c.max), maxLevel);
      points.AddLow(middle, std::min(0.0, c.min), minLevel);
    } else {
      breakAfterGap(times[c.first]);
      points.Add(times[c.first], c.minFirst ? c.min : c.max, c.minFirst ? minLevel : maxLevel);
      points.Add(times[c.last], c.minFirst ? c.max : c.min, c.minFirst ? maxLevel : minLevel);
      previous = times[c.last];
    }
  }
  return {QCPBars::wtPlotCoords, width};
}

}  // namespace vormak
