// The chart's other kinds: one channel against another, and passes
// compared; drawn with plottables of their own, the trend's hidden.

#include <algorithm>
#include <cmath>
#include <limits>

#include "decoding/reception_time.h"
#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/trend_chart.h"

namespace vormak {
using namespace chart_style;
namespace {

// Light for the oldest records, dark for the newest: one hue, so that age
// reads without telling colours apart.
QColor AgeColour(std::size_t shade, std::size_t shades) {
  // Runs from 0 for the oldest shade to 1 for the newest. With 5 shades, shade 2 gives 0.5 and a
  // red of 190 - 180 * 0.5 = 100. A single shade is the darkest, which also avoids dividing by
  // zero.
  const double t = shades > 1 ? static_cast<double>(shade) / static_cast<double>(shades - 1) : 1;
  const auto mix = [t](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  return QColor(mix(190, 10), mix(210, 45), mix(235, 120));
}

// A value axis' range around `values` with a margin.
QCPRange RangeAround(const LargeVector<double>& values) {
  // Starts inside out, so that the first finite value sets both ends. If there is none, lower
  // stays above upper and the range is 0 to 1.
  double lower = std::numeric_limits<double>::infinity();
  double upper = -lower;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    lower = std::min(lower, v);
    upper = std::max(upper, v);
  }
  if (lower > upper) return {0, 1};
  // Equal values would give a range of no height. A lone 5 becomes 4 to 6 and, with the margin of
  // 0.1, 3.9 to 6.1.
  if (lower == upper) {
    lower -= 1;
    upper += 1;
  }
  const double margin = (upper - lower) * 0.05;
  return {lower - margin, upper + margin};
}

// The first 16 characters of a stamp like "2025-03-14 10:19:21" end at the minute. floor drops a
// part of a second downwards, also for negative times.
QString PassName(double start) {
  return QString::fromStdString(
      FormatUnixSecondsUtc(static_cast<std::int64_t>(std::floor(start))).substr(0, 16));
}

}  // namespace

// Undoes ShowKind's ticker and interactions and hides its graphs, which are kept for reuse. The
// entries of ages_ and xBounds_ are null until the first Against chart; passLines_ holds only
// graphs that exist.
void TrendChart::HideKinds() {
  for (QCPGraph* graph : ages_) {
    if (graph != nullptr) graph->setVisible(false);
  }
  for (QCPGraph* graph : passLines_) graph->setVisible(false);
  for (QCPItemStraightLine* bound : xBounds_) {
    if (bound != nullptr) bound->setVisible(false);
  }
  // Otherwise NearestDrawnRecord would still find points that are no longer seen.
  drawn_.clear();
  xAxis->setTicker(ticker_);
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
}

// Expects shown_ to hold the new data already. What is not Against is drawn as passes.
void TrendChart::ShowKind() {
  // The trend's own plottables give way.
  for (std::size_t level = 0; level < kLevels; ++level) {
    bars_[level]->setVisible(false);
    lowBars_[level]->setVisible(false);
  }
  line_->setVisible(false);
  for (QCPGraph* marks : marks_) marks->setVisible(false);
  for (QCPGraph* graph : overlayLines_) graph->setVisible(false);
  // Both kinds put their graphs on yAxis only, so the further value axes have nothing to measure.
  for (int a = 1; a < 3; ++a) ValueAxis(a)->setVisible(false);
  // Both axes say what they show, on screen too: the picture is no trend.
  yAxis->setLabel(QString::fromStdString(CaptionWithUnit(shown_.table, shown_.channel)));
  if (numberTicker_.isNull()) numberTicker_.reset(new QCPAxisTicker);
  // ticker_ holds labels placed one by one, which UpdateLabels does for the trend only; here the
  // axis works out plain numbers itself.
  xAxis->setTicker(numberTicker_);
  xAxis->setNumberFormat("g");
  xAxis->setNumberPrecision(6);
  yAxis->setTicker(valueTicker_);
  // Seen whole: no zooming or panning in these.
  setInteractions({});
  marker_->hide();
  // ShowPasses adds an entry for each line in use. Without this, entries of the trend or of passes
  // no longer shown would remain.
  legend->clearItems();
  if (shown_.kind == ChartData::Kind::Against) {
    PlaceLegend(false);
    for (QCPGraph* graph : passLines_) graph->setVisible(false);
    ShowBounds();
    // The x channel's bounds, upright.
    const std::optional<ChannelLimits>& limits = shown_.xLimits;
    // Slots 0 and 1 are the warning band's low and high, the later ones the critical band's: slot
    // 3 is critical as 3 >= 2, and high as 3 % 2 = 1. Lines are made once and hidden when there is
    // no bound.
    for (std::size_t i = 0; i < xBounds_.size(); ++i) {
      if (xBounds_[i] == nullptr) {
        xBounds_[i] = new QCPItemStraightLine(this);
        xBounds_[i]->setPen(QPen(i < 2 ? kWarningColor : kCriticalColor, 1, Qt::DashLine));
      }
      std::optional<double> at;
      if (limits) {
        const std::optional<LimitBand>& band = i < 2 ? limits->warning : limits->critical;
        if (band) at = i % 2 == 0 ? band->low : band->high;
      }
      xBounds_[i]->setVisible(at.has_value());
      if (at) {
        // Two points of the same x make the endless line upright; the heights 0 and 1 give only
        // its direction.
        xBounds_[i]->point1->setCoords(*at, 0);
        xBounds_[i]->point2->setCoords(*at, 1);
      }
    }
    // The order counts: the ranges first, then UpdateLabels, which settles the plot's size, then
    // the points, which are reduced by both.
    xAxis->setRange(RangeAround(shown_.xValues));
    yAxis->setRange(RangeAround(shown_.values));
    // With six digits "g" would write 1234567 as 1.23457e+06; "f" without decimals keeps it
    // readable.
    const bool large = std::fabs(yAxis->range().upper) >= 1e6;
    yAxis->setNumberFormat(large ? "f" : "g");
    yAxis->setNumberPrecision(large ? 0 : 6);
    UpdateLabels();
    ShowAgainstPoints();
  } else {
    for (QCPGraph* graph : ages_) {
      if (graph != nullptr) graph->setVisible(false);
    }
    for (QCPItemStraightLine* bound : bounds_) bound->setVisible(false);
    for (QCPItemStraightLine* bound : xBounds_) {
      if (bound != nullptr) bound->setVisible(false);
    }
    // Sets both ranges itself and does not depend on the plot's pixel size, so the labels can
    // follow it.
    ShowPasses();
    UpdateLabels();
  }
  replot();
  // ChartFrame renews the screen reader's description on this signal.
  emit ViewChanged();
}

void TrendChart::ShowAgainstPoints() {
  // Per pixel cell the newest record's point, in shades of its age.
  updateLayout();
  const QCPRange x = xAxis->range(), y = yAxis->range();
  // One point per cell bounds the drawing work by the plot's pixels, not by the number of records.
  // Width and height are at least 1, also before there is a layout.
  drawn_ =
      ReduceToCells({shown_.xValues.data(), shown_.xValues.size()},
                    {shown_.values.data(), shown_.values.size()}, x.lower, x.upper, y.lower,
                    y.upper, std::max(axisRect()->width(), 1), std::max(axisRect()->height(), 1));
  // Few points are drawn as discs of 6, many as squares of 2, which cover less of each other.
  const bool few = drawn_.size() <= 2000;
  const int rows = std::max(shown_.rowCount, 1);
  std::array<QVector<double>, kAgeShades> keys, values;
  for (const CellPoint& p : drawn_) {
    // Records count from 1, so the first gets shade 0. Multiplying before the whole-number
    // division matters: the other way round the quotient would be 0 for every record up to the
    // last. min keeps the index inside the array.
    const auto shade = std::min(kAgeShades - 1, static_cast<std::size_t>(p.record - 1) *
                                                    kAgeShades / static_cast<std::size_t>(rows));
    keys[shade] << p.x;
    values[shade] << p.y;
  }
  // Every shade is set, also an empty one, so that no points of the last picture stay. Graphs made
  // later are drawn on top, so newer records cover older ones.
  for (std::size_t s = 0; s < kAgeShades; ++s) {
    if (ages_[s] == nullptr) {
      ages_[s] = addGraph(xAxis, yAxis);
      ages_[s]->setLineStyle(QCPGraph::lsNone);
    }
    const QColor colour = AgeColour(s, kAgeShades);
    ages_[s]->setScatterStyle(few ? QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 6)
                                  : QCPScatterStyle(QCPScatterStyle::ssSquare, colour, colour, 2));
    // Keys need not ascend: the points are not a line.
    ages_[s]->setData(keys[s], values[s], false);
    ages_[s]->setVisible(true);
  }
}

void TrendChart::ShowPasses() {
  // Each pass from its first beacon, in minutes, a colour and a legend
  // entry each.
  const auto& times = shown_.order->times;
  // Runs parallel to the order's times and records: index i is a place in time, not a record
  // number.
  const auto& values = shown_.timeValues;
  drawn_.clear();
  // The pool of lines only grows. Those beyond the passes shown are hidden and emptied below.
  while (passLines_.size() < shown_.passes.size()) {
    QCPGraph* graph = addGraph(xAxis, yAxis);
    graph->setLineStyle(QCPGraph::lsLine);
    passLines_.push_back(graph);
  }
  // At least a minute, so that a pass of one beacon, or no pass at all, still gives the axis a
  // width.
  double longest = 1;
  LargeVector<double> shownValues;
  for (std::size_t p = 0; p < passLines_.size(); ++p) {
    QCPGraph* graph = passLines_[p];
    const bool used = p < shown_.passes.size();
    graph->setVisible(used);
    if (!used) {
      graph->data()->clear();
      continue;
    }
    const PassSpan& pass = shown_.passes[p];
    const double start = times[pass.first];
    QVector<double> keys, points;
    // last belongs to the pass. A beacon 90 seconds after the first is drawn at 1.5 minutes.
    for (std::size_t i = pass.first; i <= pass.last; ++i) {
      const double minutes = (times[i] - start) / 60;
      keys << minutes;
      points << values[i];
      shownValues.push_back(values[i]);
      drawn_.push_back({minutes, values[i], shown_.order->records[i]});
      longest = std::max(longest, minutes);
    }
    const QColor colour = QColor::fromRgb(SeriesColour(p));
    graph->setPen(QPen(colour, 2));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 5));
    graph->setName(PassName(start));
    // true says that the keys ascend, which holds as the times are in order; the graph then skips
    // sorting.
    graph->setData(keys, points, true);
    graph->addToLegend(legend);
  }
  PlaceLegend(!shown_.passes.empty());
  // A margin of 2 % at both ends keeps the outer points whole: 10 minutes give -0.2 to 10.2.
  xAxis->setRange(-longest * 0.02, longest * 1.02);
  yAxis->setRange(RangeAround(shownValues));
}

// Horizontal lines give their y values, upright ones their x values. Only visible bounds count, in
// ascending order.
std::vector<double> TrendChart::BoundsAt(Qt::Orientation lines) const {
  std::vector<double> at;
  if (lines == Qt::Horizontal) {
    for (const QCPItemStraightLine* bound : bounds_) {
      if (bound->visible()) at.push_back(bound->point1->coords().y());
    }
  } else {
    for (const QCPItemStraightLine* bound : xBounds_) {
      if (bound != nullptr && bound->visible()) at.push_back(bound->point1->coords().x());
    }
  }
  std::sort(at.begin(), at.end());
  return at;
}

int TrendChart::NearestDrawnRecord(const QPoint& pos) const {
  int record = 0;
  // Starts at the reach, so a point farther away never wins and 0 is returned for none. Distances
  // are in pixels, since the two axes have different units.
  double best = kNearRecordPixels * 1.5;
  for (const CellPoint& p : drawn_) {
    const double dx = xAxis->coordToPixel(p.x) - pos.x();
    const double dy = yAxis->coordToPixel(p.y) - pos.y();
    const double apart = std::hypot(dx, dy);
    if (apart <= best) {  // the newest of equally near points
      best = apart;
      record = p.record;
    }
  }
  return record;
}

}  // namespace vormak
