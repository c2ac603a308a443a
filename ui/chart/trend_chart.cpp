#include "ui/chart/trend_chart.h"

#include <algorithm>
#include <cmath>

#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_style.h"
#include "ui/common/qt_text.h"

namespace vormak {
using namespace chart_style;

namespace {

// Ticks on whole numbers only: for counters, states and named modes.
class WholeNumberTicker : public QCPAxisTicker {
 protected:
  double getTickStep(const QCPRange& range) override {
    return std::max(1.0, std::floor(QCPAxisTicker::getTickStep(range)));
  }
};

}  // namespace

TrendChart::TrendChart(QWidget* parent)
    : QCustomPlot(parent),
      line_(nullptr),
      marker_(new QWidget(this)),
      ticker_(new QCPAxisTickerText),
      valueTicker_(new QCPAxisTicker),
      wholeTicker_(new WholeNumberTicker) {
  setNoAntialiasingOnDrag(true);
  setPlottingHint(QCP::phFastPolylines);
  // A series per limit level: in limits, warning, critical.
  for (std::size_t level = 0; level < kLevels; ++level) {
    const QColor color = level == 0 ? kSeriesColor : level == 1 ? kWarningColor : kCriticalColor;
    bars_[level] = new QCPBars(xAxis, yAxis);
    lowBars_[level] = new QCPBars(xAxis, yAxis);
    for (QCPBars* series : {bars_[level], lowBars_[level]}) {
      series->setWidthType(QCPBars::wtPlotCoords);
      series->setWidth(kBarWidth);
      series->setPen(QPen(color.darker(), 1));
      series->setBrush(color);
    }
  }
  line_ = addGraph();
  line_->setPen(QPen(kSeriesColor, kLinePixels));
  line_->setLineStyle(QCPGraph::lsLine);
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    // Points of the line out of limits, in their level's colour.
    marks_[i] = addGraph();
    marks_[i]->setLineStyle(QCPGraph::lsNone);
    const QColor color = i == 0 ? kWarningColor : kCriticalColor;
    marks_[i]->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, 6));
  }
  // The shown channel's bounds: dashed, in their level's colour.
  for (std::size_t i = 0; i < bounds_.size(); ++i) {
    bounds_[i] = new QCPItemStraightLine(this);
    bounds_[i]->setPen(QPen(i < 2 ? kWarningColor : kCriticalColor, 1, Qt::DashLine));
    bounds_[i]->setVisible(false);
  }
  // The marker is a thin widget over the plot: moving it repaints two narrow
  // strips, never the records.
  marker_->setObjectName("SelectedRecordMarker");
  marker_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette markerColor = marker_->palette();
  markerColor.setColor(QPalette::Window, kMarkerColor);
  marker_->setPalette(markerColor);
  marker_->setAutoFillBackground(true);
  marker_->hide();
  connect(this, &QCustomPlot::afterReplot, this, [this] { PlaceMarker(marked_); });
  // A y axis' title along it, known to fit only once its length is laid out;
  // its length does not change the layout.
  connect(this, &QCustomPlot::afterLayout, this, &TrendChart::TitleValueAxes);
  QLocale numbers = QLocale::system();
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  setLocale(numbers);
  ticker_->setSubTickCount(0);
  xAxis->setTicker(ticker_);
  xAxis->setTickLabelRotation(0);
  xAxis->grid()->setVisible(false);
  yAxis->setTicker(valueTicker_);
  // The second and third units' axes, on the right.
  yAxis2->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  outerAxis_ = axisRect()->addAxis(QCPAxis::atRight);
  outerAxis_->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  outerAxis_->setVisible(false);
  // The legend stands above the plot while there is more than one channel.
  setAutoAddPlottableToLegend(false);
  legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  legend->setBorderPen(Qt::NoPen);
  legend->setVisible(false);
  axisRect()->insetLayout()->take(legend);
  connect(this, &QCustomPlot::legendClick, this,
          [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
            for (int i = 0; i < legend->itemCount(); ++i) {
              if (legend->item(i) == item) ToggleLegendEntry(i);
            }
          });

  // Zoom and pan along the x axis only; a wheel step zooms by 2.
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);
  axisRect()->setRangeZoomFactor(kWheelZoom, 1);
  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &TrendChart::KeepRangeInside);

  setMouseTracking(true);
  connect(this, &QCustomPlot::mouseMove, this, &TrendChart::ShowToolTip);
  connect(this, &QCustomPlot::mousePress, this, &TrendChart::Press);
  connect(this, &QCustomPlot::mouseRelease, this, &TrendChart::Release);
  Draw(ChartData{});
}

void TrendChart::Draw(ChartData given) {
  // The same table on the same axis again (another channel chosen): the
  // range in view stays, the values fitted to it.
  const bool zoomed = xAxis->range().lower > fullLower_ || xAxis->range().upper < fullUpper_;
  const DrawnTable table{given.tableId, given.rowCount, given.axis, given.kind};
  const bool keepRange =
      zoomed && table == drawnTable_ && table.kind == ChartData::Kind::Trend && table.rows > 0;
  drawnTable_ = table;
  const QCPRange kept = xAxis->range();
  shown_ = std::move(given);  // a million values are not copied
  if (!Trend()) {
    ShowKind();
    return;
  }
  HideKinds();
  const ChartData& chart = shown_;
  const bool bars = chart.style == ChartData::Style::Bars;
  for (std::size_t level = 0; level < kLevels; ++level) {
    bars_[level]->setVisible(bars);
    lowBars_[level]->setVisible(bars);
  }
  line_->setVisible(!bars);
  for (QCPGraph* marks : marks_) marks->setVisible(!bars);
  ShowBounds();
  ShowSeriesAndAxes();

  if (TimeAxis() && !chart.order->times.empty()) {
    const double first = chart.order->times.front(), last = chart.order->times.back();
    const double pad = std::max((last - first) * kTimePadShare, kLeastTimePad);
    fullLower_ = first - pad;
    fullUpper_ = last + pad;
  } else {
    fullLower_ = 0.5;
    fullUpper_ = std::max(TimeAxis() ? 0 : chart.rowCount, 1) + 0.5;
  }
  PlaceMarker(marked_);
  if (!keepRange) {
    ShowAll();
    return;
  }
  {
    const QSignalBlocker quiet(xAxis);
    xAxis->setRange(kept);
  }
  KeepRangeInside(kept);
  FitValueAxes(true);
  replot();
}

void TrendChart::ShowBounds() {
  // Warning low and high, critical low and high.
  const std::optional<ChannelLimits>& limits = shown_.limits;
  for (std::size_t i = 0; i < bounds_.size(); ++i) {
    std::optional<double> at;
    if (limits) {
      const std::optional<LimitBand>& band = i < 2 ? limits->warning : limits->critical;
      if (band) at = i % 2 == 0 ? band->low : band->high;
    }
    bounds_[i]->setVisible(at.has_value());
    if (at) {
      bounds_[i]->point1->setCoords(0, *at);
      bounds_[i]->point2->setCoords(1, *at);
    }
  }
}

void TrendChart::ShowAll() {
  if (!Trend()) {
    ShowKind();
    return;
  }
  {
    const QSignalBlocker quiet(xAxis);  // one update below, not two
    xAxis->setRange(fullLower_, fullUpper_);
  }
  UpdateLabels();
  UpdateSeries();
  replot();
  emit ViewChanged();
}

void TrendChart::Reveal(int record) {
  if (!Trend()) return;
  const std::optional<double> at = PlaceOf(record);
  if (!at || xAxis->range().contains(*at)) return;
  const double half = xAxis->range().size() / 2;
  xAxis->setRange(*at - half, *at + half);  // kept inside the records
  replot();
}

void TrendChart::ShowSpan(double lower, double upper) {
  if (!Trend() || !TimeAxis()) return;
  const double room = std::max(30.0, (upper - lower) / 20);
  xAxis->setRange(lower - room, upper + room);  // kept inside the records
  FitValueAxes(true);
  replot();
}

void TrendChart::ZoomSteps(int steps) {
  if (steps == 0) {
    ShowAll();
    return;
  }
  if (!Trend()) return;
  const QCPRange range = xAxis->range();
  double centre = range.center();
  if (const std::optional<double> at = PlaceOf(marked_); at && range.contains(*at)) centre = *at;
  xAxis->scaleRange(std::pow(kWheelZoom, steps), centre);
  replot();
}

// What is drawn: points (a bar or a line's corner each), the bars below
// zero where many rows share a column, and each one's limit level.
void TrendChart::KeepRangeInside(const QCPRange& range) {
  if (!Trend()) return;
  const double first = fullLower_, last = fullUpper_;
  const double fewest = TimeAxis() ? kFewestSecondsInView : kFewestRowsInView;
  const double span = std::clamp(range.size(), std::min(fewest, last - first), last - first);
  double lower = std::clamp(range.lower, first, last - span);
  if (range.size() != span) lower = std::clamp(range.center() - span / 2, first, last - span);
  if (lower != range.lower || lower + span != range.upper) {
    xAxis->setRange(lower, lower + span);  // comes back here, then in range
    return;
  }
  UpdateLabels();
  UpdateSeries();
  emit ViewChanged();
}

void TrendChart::SetCornerWidget(QWidget* widget) {
  if (corner_) corner_->removeEventFilter(this);
  corner_ = widget;
  if (corner_) corner_->installEventFilter(this);
}

bool TrendChart::eventFilter(QObject* watched, QEvent* event) {
  // The axis leaves room for the corner widget where it stands now: when the
  // window is resized it moves after the chart did.
  if (watched == corner_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    UpdateLabels();
    UpdateSeries();
    replot(QCustomPlot::rpQueuedReplot);
  }
  return QCustomPlot::eventFilter(watched, event);
}

void TrendChart::MarkRecord(int record) { PlaceMarker(record); }

std::optional<double> TrendChart::PlaceOf(int record) const {
  if (!Trend()) return std::nullopt;
  if (record < 1 || record > shown_.rowCount) return std::nullopt;
  if (TimeAxis()) return shown_.timeOf(record);
  return record;
}

void TrendChart::PlaceMarker(int record) {
  marked_ = record;
  const QRect plot = axisRect()->rect();
  const std::optional<double> place = PlaceOf(record);
  const int x = place ? static_cast<int>(std::lround(xAxis->coordToPixel(*place))) : 0;
  const bool shown = place && x >= plot.left() && x <= plot.right();
  if (shown) marker_->setGeometry(x - kMarkerPixels / 2, plot.top(), kMarkerPixels, plot.height());
  marker_->setVisible(shown);
}

QRect TrendChart::MarkerGeometry() const {
  return marker_->isVisibleTo(this) ? marker_->geometry() : QRect();
}

void TrendChart::changeEvent(QEvent* event) {
  // The axes keep the font the chart had when they were made.
  if (event->type() == QEvent::FontChange) {
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2, outerAxis_}) {
      axis->setTickLabelFont(font());
      axis->setLabelFont(font());
    }
    legend->setFont(font());
    for (int i = 0; i < legend->itemCount(); ++i) {
      if (QCPAbstractLegendItem* item = legend->item(i)) item->setFont(font());
    }
    if (legend->visible()) WrapLegend();
    UpdateLabels();
  }
  QCustomPlot::changeEvent(event);
}

void TrendChart::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
  if (legend->visible()) WrapLegend();
  UpdateLabels();
  UpdateSeries();
  replot(QCustomPlot::rpQueuedReplot);
}

QVector<double> TrendChart::BoundsShown() const {
  QVector<double> shown;
  for (const QCPItemStraightLine* line : bounds_) {
    if (line->visible()) shown << line->point1->coords().y();
  }
  return shown;
}

QVector<double> TrendChart::LabelledRows() const { return ticker_->ticks().keys().toVector(); }
QVector<QString> TrendChart::Labels() const { return ticker_->ticks().values().toVector(); }

}  // namespace vormak
