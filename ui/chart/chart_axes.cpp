// The series and their axes: a y axis per unit, each axis' range from the
// series drawn against it, and the legend that hides and shows them.

#include <algorithm>
#include <cmath>

#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/trend_chart.h"
#include "ui/window/qt_text.h"

namespace vormak {
using namespace chart_style;

void TrendChart::SetValueRange(QCPAxis* axis, const std::vector<const LargeVector<double>*>& series,
                               bool fromZero, bool wholeNumbers) {
  double low = 0;
  double high = 1;
  bool any = false;
  for (const LargeVector<double>* values : series) {
    if (values->empty()) continue;
    const auto [minIt, maxIt] = std::minmax_element(values->begin(), values->end());
    low = any ? std::min(low, *minIt) : *minIt;
    high = any ? std::max(high, *maxIt) : *maxIt;
    any = true;
  }
  if (any) {
    if (fromZero) {
      low = std::min(0.0, low);
      high = std::max(0.0, high);
    }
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
  if (axis == yAxis) axis->setTicker(wholeNumbers ? wholeTicker_ : valueTicker_);
  axis->setRange(low, high);
}

QCPAxis* TrendChart::ValueAxis(int axis) const {
  return axis == 0 ? yAxis : axis == 1 ? yAxis2 : outerAxis_;
}

void TrendChart::ShowSeriesAndAxes() {
  const ChartData& chart = shown_;
  const bool several = !chart.overlays.empty();
  const auto hidden = [this](int channel) {
    return std::find(hiddenChannels_.begin(), hiddenChannels_.end(), channel) !=
           hiddenChannels_.end();
  };
  while (overlayLines_.size() < chart.overlays.size()) {
    QCPGraph* graph = addGraph(xAxis, yAxis);
    graph->setLineStyle(QCPGraph::lsLine);
    overlayLines_.push_back(graph);
  }
  // Each axis' range from every series drawn against it.
  std::array<std::vector<const LargeVector<double>*>, 3> onAxis;
  onAxis[0].push_back(TimeAxis() ? &chart.timeValues : &chart.values);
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
    onAxis[static_cast<std::size_t>(series.axis)].push_back(TimeAxis() ? &series.timeValues
                                                                       : &series.values);
  }
  if (several && hidden(chart.channel)) line_->setVisible(false);
  line_->setName(FromBytes(CaptionWithUnit(chart.table, chart.channel)));
  SetValueRange(yAxis, onAxis[0], chart.style == ChartData::Style::Bars,
                chart.wholeNumbers && onAxis[0].size() == 1);
  for (int a = 1; a < 3; ++a) {
    QCPAxis* axis = ValueAxis(a);
    const bool used = !onAxis[static_cast<std::size_t>(a)].empty();
    axis->setVisible(used);
    axis->setTickLabels(used);
    if (used) SetValueRange(axis, onAxis[static_cast<std::size_t>(a)], false, false);
  }
  // Axis titles on screen only when several channels share the chart: one
  // channel is named by the frame.
  for (int a = 0; a < 3; ++a) {
    const auto at = static_cast<std::size_t>(a);
    ValueAxis(a)->setLabel(several && at < chart.axisTitles.size() ? FromBytes(chart.axisTitles[at])
                                                                   : QString());
  }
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

void TrendChart::PlaceLegend(bool shown) {
  const bool placed = plotLayout()->hasElement(0, 0) && plotLayout()->element(0, 0) == legend;
  if (shown && !placed) {
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, legend);
    plotLayout()->setRowStretchFactor(0, 0.001);
  } else if (!shown && placed) {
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
  if (index < 0 || index >= legend->itemCount()) return;
  const int channel =
      index == 0 ? shown_.channel : shown_.overlays.at(static_cast<std::size_t>(index - 1)).channel;
  const auto at = std::find(hiddenChannels_.begin(), hiddenChannels_.end(), channel);
  const bool hide = at == hiddenChannels_.end();
  if (hide) {
    hiddenChannels_.push_back(channel);
  } else {
    hiddenChannels_.erase(at);
  }
  QCPGraph* graph = index == 0 ? line_ : overlayLines_[static_cast<std::size_t>(index - 1)];
  graph->setVisible(!hide);
  if (index == 0) {
    for (QCPGraph* marks : marks_) marks->setVisible(graph->visible());
  }
  if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(index))) {
    item->setTextColor(graph->visible() ? Qt::black : Qt::gray);
  }
  replot();
  emit ViewChanged();
}

}  // namespace vormak
