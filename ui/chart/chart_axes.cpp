// The series and their axes: a y axis per unit, each axis' range from the
// series drawn against it, and the legend that hides and shows them.

#include <algorithm>
#include <cmath>

#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/qt_text.h"

namespace vormak {
using namespace chart_style;

// Takes the lowest and highest number over all the spans and adds 5% of their distance at both
// ends, so that values 2 and 12 give an axis from 1.5 to 12.5. NaN stands for no value and is
// skipped; when no number is left, the range stays 0 to 1.
void TrendChart::SetValueRange(QCPAxis* axis, const std::vector<std::span<const double>>& series,
                               bool fromZero, bool wholeNumbers) {
  double low = 0;
  double high = 1;
  bool any = false;
  for (const std::span<const double> values : series) {
    for (const double v : values) {
      if (std::isnan(v)) continue;
      low = any ? std::min(low, v) : v;
      high = any ? std::max(high, v) : v;
      any = true;
    }
  }
  if (any) {
    // Bars need zero in the range: 2 and 12 become 0 to 12, and with the margin -0.6 to 12.6.
    if (fromZero) {
      low = std::min(0.0, low);
      high = std::max(0.0, high);
    }
    // A flat series has no height, and QCustomPlot ignores a range without size. A lone 5 becomes
    // 4 to 6, then 3.9 to 6.1 with the margin.
    if (low == high) {
      low -= 1;
      high += 1;
    }
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
  }
  // Plain numbers: uptimes and counters run into the billions.
  const bool large = std::max(std::fabs(low), std::fabs(high)) >= 1e6;
  axis->setNumberFormat(large ? "f" : "g");
  axis->setNumberPrecision(large ? 0 : 6);
  // The ticker is swapped on the left axis only; the other two keep the one they have.
  if (axis == yAxis) axis->setTicker(wholeNumbers ? wholeTicker_ : valueTicker_);
  axis->setRange(low, high);
}

// Fits each y axis to the series drawn against it, over the whole chart or only over the part of
// the x axis in view. Series hidden through the legend still count, so hiding one leaves the scale
// as it is.
void TrendChart::FitValueAxes(bool inView) {
  const ChartData& chart = shown_;
  // The places of the values in view: rows, or indices into the time order.
  std::size_t first = 0;
  std::size_t end = TimeAxis() ? chart.timeValues.size() : chart.values.size();
  if (inView) {
    const QCPRange range = xAxis->range();
    if (TimeAxis()) {
      const auto& times = chart.order->times;
      first = chart.order->FirstAtOrAfter(range.lower);
      end = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), range.upper) -
                                     times.begin());
    } else {
      // Row r is drawn at x = r and stored at index r - 1, and it counts as in view when the half
      // row on either side of it is touched. A range of 2.3 to 5.7 gives first = 1 and end = 6,
      // which are rows 2 to 6.
      first = static_cast<std::size_t>(std::max(0.0, std::floor(range.lower + 0.5) - 1));
      end = std::min(end, static_cast<std::size_t>(std::max(0.0, std::ceil(range.upper - 0.5))));
    }
    // A view lying wholly beyond the data can put first past end; this keeps the length in the
    // next step from going negative.
    end = std::max(end, first);
  }
  // Both ends are cut to the series' own length, so a short or empty series gives an empty span
  // instead of one past its end.
  const auto part = [&](const LargeVector<double>& values) {
    const std::size_t to = std::min(end, values.size());
    const std::size_t from = std::min(first, to);
    return std::span<const double>(values.data() + from, to - from);
  };
  std::array<std::vector<std::span<const double>>, 3> onAxis;
  onAxis[0].push_back(part(TimeAxis() ? chart.timeValues : chart.values));
  for (const ChartSeries& series : chart.overlays) {
    onAxis[static_cast<std::size_t>(series.axis)].push_back(
        part(TimeAxis() ? series.timeValues : series.values));
  }
  // Bars stand on zero while all is shown; a part in view is fitted to its
  // values, bars as lines.
  SetValueRange(yAxis, onAxis[0], !inView && chart.style == ChartData::Style::Bars,
                chart.wholeNumbers && onAxis[0].size() == 1);
  // An axis without series keeps its old range, which does no harm as ShowSeriesAndAxes hides it.
  for (int a = 1; a < 3; ++a) {
    if (!onAxis[static_cast<std::size_t>(a)].empty()) {
      SetValueRange(ValueAxis(a), onAxis[static_cast<std::size_t>(a)], false, false);
    }
  }
}

QCPAxis* TrendChart::ValueAxis(int axis) const {
  return axis == 0 ? yAxis : axis == 1 ? yAxis2 : outerAxis_;
}

// Brings graphs, axes and legend into line with the chart data held in shown_. The graphs get
// their visibility and names first, because the legend's entries take their grey or black from
// them.
void TrendChart::ShowSeriesAndAxes() {
  const ChartData& chart = shown_;
  const bool several = !chart.overlays.empty();
  const auto hidden = [this](int channel) {
    return std::find(hiddenChannels_.begin(), hiddenChannels_.end(), channel) !=
           hiddenChannels_.end();
  };
  // Graphs are added but not removed: a chart with fewer channels hides the spare ones and drops
  // their points, and a later chart uses them again.
  while (overlayLines_.size() < chart.overlays.size()) {
    QCPGraph* graph = addGraph(xAxis, yAxis);
    graph->setLineStyle(QCPGraph::lsLine);
    overlayLines_.push_back(graph);
  }
  std::array<bool, 3> axisUsed{true, false, false};
  for (std::size_t i = 0; i < overlayLines_.size(); ++i) {
    QCPGraph* graph = overlayLines_[i];
    const bool used = i < chart.overlays.size();
    graph->setVisible(used && !hidden(chart.overlays[i].channel));
    if (!used) {
      graph->data()->clear();
      continue;
    }
    const ChartSeries& series = chart.overlays[i];
    QCPAxis* axis = ValueAxis(series.axis);
    graph->setValueAxis(axis);
    graph->setPen(QPen(QColor::fromRgb(SeriesColour(i + 1)), 2));
    graph->setName(FromBytes(CaptionWithUnit(chart.table, series.channel)));
    axisUsed[static_cast<std::size_t>(series.axis)] = true;
  }
  // The hidden list counts for the selected channel only while a legend is there to bring the line
  // back. Alone on the chart, it is drawn all the same.
  if (several && hidden(chart.channel)) line_->setVisible(false);
  line_->setName(FromBytes(CaptionWithUnit(chart.table, chart.channel)));
  for (int a = 1; a < 3; ++a) {
    QCPAxis* axis = ValueAxis(a);
    axis->setVisible(axisUsed[static_cast<std::size_t>(a)]);
    axis->setTickLabels(axisUsed[static_cast<std::size_t>(a)]);
  }
  FitValueAxes(false);
  // Axis titles only when several channels share the chart: one channel is
  // named by the frame.
  if (several) {
    TitleValueAxes();
  } else {
    for (int a = 0; a < 3; ++a) ValueAxis(a)->setLabel(QString());
  }
  // The order matters to ToggleLegendEntry: entry 0 is the selected channel and entry i the
  // overlay i - 1.
  legend->clearItems();
  if (several) {
    line_->addToLegend(legend);
    for (std::size_t i = 0; i < chart.overlays.size(); ++i) overlayLines_[i]->addToLegend(legend);
    for (int i = 0; i < legend->itemCount(); ++i) {
      auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
      if (item != nullptr) {
        item->setTextColor(item->plottable()->visible() ? Qt::black : Qt::gray);
      }
    }
  }
  PlaceLegend(several);
}

void TrendChart::TitleValueAxes() {
  const ChartData& chart = shown_;
  if (!Trend() || chart.overlays.empty()) return;
  for (int a = 0; a < 3; ++a) {
    const auto at = static_cast<std::size_t>(a);
    QString title;
    if (at < chart.axisTitles.size()) {
      title = FromBytes(chart.axisTitles[at]);
      const int length = axisRect()->height();
      // The title runs along the axis, so its width is held against the plot's height. One too
      // long gives way to the set's name or a count: the selected channel and two overlays in V on
      // the left read "3 channels (V)".
      if (QFontMetrics(ValueAxis(a)->labelFont()).horizontalAdvance(title) > length) {
        int channels = a == 0 ? 1 : 0;
        // Channels on one axis share a unit, so the first one found supplies it. The left axis
        // starts with the selected channel, the others with -1 until an overlay turns up.
        int first = a == 0 ? chart.channel : -1;
        for (const ChartSeries& series : chart.overlays) {
          if (series.axis != a) continue;
          ++channels;
          if (first < 0) first = series.channel;
        }
        const std::string unit(chart.table.Unit(first));
        const std::string what =
            chart.setName.empty() ? std::to_string(channels) + " channels" : chart.setName;
        title = FromBytes(unit.empty() ? what : what + " (" + unit + ")");
      }
    }
    if (ValueAxis(a)->label() != title) ValueAxis(a)->setLabel(title);
  }
}

// Tries all entries in one row, then ever fewer columns until they fit; a single column is taken
// even when too wide. With widths 100, 60, 80 and 50, a spacing of 5 and room for 200, four
// columns need 305, three need 250 and two need 165, so two are used.
void TrendChart::WrapLegend() {
  // Cells a wrapped grid leaves empty are no entries.
  std::vector<int> widths;
  for (int i = 0; i < legend->itemCount(); ++i) {
    if (const QCPAbstractLegendItem* item = legend->item(i)) {
      widths.push_back(item->minimumOuterSizeHint().width());
    }
  }
  const int items = static_cast<int>(widths.size());
  if (items == 0) return;
  const QMargins outer = plotLayout()->margins();
  const QMargins inner = legend->margins();
  const int room = width() - outer.left() - outer.right() - inner.left() - inner.right();
  int columns = items;
  for (; columns > 1; --columns) {
    int total = (columns - 1) * legend->columnSpacing();
    for (int c = 0; c < columns; ++c) {
      int widest = 0;
      // Entries are filled in row by row, so column c holds entries c, c + columns and so on, and
      // is as wide as the widest of them.
      for (int i = c; i < items; i += columns)
        widest = std::max(widest, widths[static_cast<std::size_t>(i)]);
      total += widest;
    }
    if (total <= room) break;
  }
  if (legend->wrap() != columns) {
    legend->setWrap(columns);
    // A new wrap alone moves nothing; setting the fill order with true lays out the existing
    // entries again.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
  }
}

void TrendChart::PlaceLegend(bool shown) {
  if (shown) WrapLegend();
  const bool placed = plotLayout()->hasElement(0, 0) && plotLayout()->element(0, 0) == legend;
  if (shown && !placed) {
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, legend);
    // The tiny stretch leaves the spare height to the plot below.
    plotLayout()->setRowStretchFactor(0, 0.001);
  } else if (!shown && placed) {
    // take() gives the legend up without deleting it, so it can be put back later; simplify() then
    // removes the row left empty.
    plotLayout()->take(legend);
    plotLayout()->simplify();
  }
  legend->setVisible(shown);
}

QStringList TrendChart::LegendTexts() const {
  QStringList texts;
  if (!legend->visible()) return texts;
  for (int i = 0; i < legend->itemCount(); ++i) {
    if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i))) {
      texts << item->plottable()->name();
    }
  }
  return texts;
}

void TrendChart::ToggleLegendEntry(int index) {
  if (!Trend() || index < 0 || index > static_cast<int>(shown_.overlays.size())) return;
  // The shadow's key hides nothing.
  if (auto* key = qobject_cast<QCPPlottableLegendItem*>(legend->item(index));
      key != nullptr && key->plottable() == eclipseKey_) {
    return;
  }
  const int channel =
      index == 0 ? shown_.channel : shown_.overlays.at(static_cast<std::size_t>(index - 1)).channel;
  const auto at = std::find(hiddenChannels_.begin(), hiddenChannels_.end(), channel);
  const bool hide = at == hiddenChannels_.end();
  if (hide) {
    // Channel numbers are kept, not legend places, so a channel stays hidden when a later draw
    // puts it elsewhere in the legend.
    hiddenChannels_.push_back(channel);
  } else {
    hiddenChannels_.erase(at);
  }
  QCPGraph* graph = index == 0 ? line_ : overlayLines_[static_cast<std::size_t>(index - 1)];
  graph->setVisible(!hide);
  if (index == 0) {
    // The marks go with the selected channel's line and would be left standing without it.
    for (QCPGraph* marks : marks_) marks->setVisible(graph->visible());
  }
  if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(index))) {
    item->setTextColor(graph->visible() ? Qt::black : Qt::gray);
  }
  replot();
  emit ViewChanged();
}

}  // namespace vormak
