#include "ui/chart/trend_chart.h"

#include <QHelpEvent>
#include <QPdfWriter>
#include <QRubberBand>
#include <QSvgGenerator>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vormak {
namespace {

const QColor kSeriesColor(40, 90, 170);
const QColor kWarningColor(230, 160, 0);
const QColor kCriticalColor(214, 40, 40);
const QColor kMarkerColor(230, 120, 0);
constexpr int kMarkerPixels = 2;
constexpr int kLinePixels = 3;  // the line style's pen width of 30 chart units
constexpr double kFewestRowsInView = 3;
constexpr double kFewestSecondsInView = 10;
constexpr double kBarWidth = 0.8;  // of a row, while each row has a bar of its own
constexpr int kClickSlack = 4;     // pixels a click may move before it is a drag
constexpr int kNearRecordPixels = 4;
constexpr double kWheelZoom = 0.5;  // a wheel step shows half or twice as much
constexpr double kTimePadShare = 0.02;
constexpr double kLeastTimePad = 30;

// Ticks on whole numbers only: for counters, states and named modes.
class WholeNumberTicker : public QCPAxisTicker {
 protected:
  double getTickStep(const QCPRange& range) override {
    return std::max(1.0, std::floor(QCPAxisTicker::getTickStep(range)));
  }
};

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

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
  QLocale numbers = QLocale::system();
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  setLocale(numbers);
  ticker_->setSubTickCount(0);
  xAxis->setTicker(ticker_);
  xAxis->setTickLabelRotation(0);
  xAxis->grid()->setVisible(false);
  yAxis->setTicker(valueTicker_);
  legend->setVisible(false);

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
  shown_ = std::move(given);  // a million values are not copied
  const ChartData& chart = shown_;
  const bool bars = chart.style == ChartData::Style::Bars;
  for (std::size_t level = 0; level < kLevels; ++level) {
    bars_[level]->setVisible(bars);
    lowBars_[level]->setVisible(bars);
  }
  line_->setVisible(!bars);
  for (QCPGraph* marks : marks_) marks->setVisible(!bars);
  ShowBounds();

  const auto& values = TimeAxis() ? chart.timeValues : chart.values;
  double low = 0;
  double high = 1;
  if (!values.empty()) {
    const auto [minIt, maxIt] = std::minmax_element(values.begin(), values.end());
    low = bars ? std::min(0.0, *minIt) : *minIt;
    high = bars ? std::max(0.0, *maxIt) : *maxIt;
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
  yAxis->setNumberFormat(large ? "f" : "g");
  yAxis->setNumberPrecision(large ? 0 : 6);
  yAxis->setTicker(chart.wholeNumbers ? wholeTicker_ : valueTicker_);
  yAxis->setRange(low, high);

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
  ShowAll();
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
  const std::optional<double> at = PlaceOf(record);
  if (!at || xAxis->range().contains(*at)) return;
  const double half = xAxis->range().size() / 2;
  xAxis->setRange(*at - half, *at + half);  // kept inside the records
  replot();
}

void TrendChart::ZoomSteps(int steps) {
  if (steps == 0) {
    ShowAll();
    return;
  }
  const QCPRange range = xAxis->range();
  double centre = range.center();
  if (const std::optional<double> at = PlaceOf(marked_); at && range.contains(*at)) centre = *at;
  xAxis->scaleRange(std::pow(kWheelZoom, steps), centre);
  replot();
}

// What is drawn: points (a bar or a line's corner each), the bars below
// zero where many rows share a column, and each one's limit level.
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
  // What is in view, and no more than the pixels can show.
  Points points;
  if (TimeAxis()) {
    UpdateTimeSeries(points);
  } else {
    UpdateRecordSeries(points);
  }
  // A series per limit level, each in its colour.
  const bool bars = shown_.style == ChartData::Style::Bars;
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
}

void TrendChart::SetBarWidth(QCPBars::WidthType type, double width) {
  for (std::size_t level = 0; level < kLevels; ++level) {
    for (QCPBars* series : {bars_[level], lowBars_[level]}) {
      series->setWidthType(type);
      series->setWidth(width);
    }
  }
}

std::uint8_t TrendChart::WorstLevel(const LargeVector<std::uint8_t>& levels, std::size_t first,
                                    std::size_t last) const {
  if (levels.empty()) return 0;
  std::uint8_t worst = 0;
  for (std::size_t i = first; i <= last && worst < 2; ++i) worst = std::max(worst, levels[i]);
  return worst;
}

void TrendChart::UpdateRecordSeries(Points& points) {
  // A row each while there is room, else per pixel column the least and
  // greatest value, at the worst level of its rows.
  const int n = shown_.rowCount;
  // Rows whose bar reaches into the range, if only in part.
  const int first = std::max(1, static_cast<int>(std::floor(xAxis->range().lower + 0.5)));
  const int last = std::min(n, static_cast<int>(std::ceil(xAxis->range().upper - 0.5)));
  const int pixels = std::max(axisRect()->width(), 1);
  const bool bars = shown_.style == ChartData::Style::Bars;
  const auto& levels = shown_.levels;
  if (last - first + 1 <= pixels) {
    for (int r = first; r <= last; ++r) {
      const auto i = static_cast<std::size_t>(r - 1);
      points.Add(r, shown_.values[i], levels.empty() ? 0 : levels[i]);
    }
    SetBarWidth(QCPBars::wtPlotCoords, kBarWidth);
    return;
  }
  const std::vector<ChartColumn> columns = ReduceToColumns(shown_.values, first, last, pixels);
  double widest = 1;
  for (const ChartColumn& c : columns) {
    const double middle = (c.firstRow + c.lastRow) / 2.0;
    widest = std::max(widest, static_cast<double>(c.lastRow - c.firstRow + 1));
    const std::uint8_t level = WorstLevel(levels, static_cast<std::size_t>(c.firstRow - 1),
                                          static_cast<std::size_t>(c.lastRow - 1));
    if (bars) {
      // The bars of a column from 0 cover 0 to its greatest and to its least value.
      points.Add(middle, std::max(0.0, c.max), level);
      points.AddLow(middle, std::min(0.0, c.min), level);
    } else {
      points.Add(c.firstRow, c.minFirst ? c.min : c.max, level);
      points.Add(c.lastRow, c.minFirst ? c.max : c.min, level);
    }
  }
  SetBarWidth(QCPBars::wtPlotCoords, widest);
}

void TrendChart::UpdateTimeSeries(Points& points) {
  // Each record at its time: a bar or point each while there is room, else
  // per pixel column the least and greatest value. The line breaks between
  // passes; a gap within a pass is space.
  const auto& times = shown_.order->times;
  const auto& shownValues = shown_.timeValues;
  const auto& levels = shown_.timeLevels;
  const QCPRange range = xAxis->range();
  const int pixels = std::max(axisRect()->width(), 1);
  const bool bars = shown_.style == ChartData::Style::Bars;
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
    SetBarWidth(QCPBars::wtAbsolute, std::max(1.0, std::floor(pixelsApart * kBarWidth)));
    return;
  }
  const std::vector<TimeColumn> columns =
      ReduceTimeToColumns({times.data(), times.size()}, {shownValues.data(), shownValues.size()},
                          range.lower, range.upper, pixels);
  const double width = range.size() / pixels;
  for (const TimeColumn& c : columns) {
    const std::uint8_t level = WorstLevel(levels, c.first, c.last);
    if (bars) {
      const double middle = range.lower + (c.column + 0.5) * width;
      points.Add(middle, std::max(0.0, c.max), level);
      points.AddLow(middle, std::min(0.0, c.min), level);
    } else {
      breakAfterGap(times[c.first]);
      points.Add(times[c.first], c.minFirst ? c.min : c.max, level);
      points.Add(times[c.last], c.minFirst ? c.max : c.min, level);
      previous = times[c.last];
    }
  }
  SetBarWidth(QCPBars::wtPlotCoords, width);
}

void TrendChart::KeepRangeInside(const QCPRange& range) {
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

int TrendChart::LabelPixels(const QString& sample) const {
  return QFontMetrics(xAxis->tickLabelFont()).horizontalAdvance(sample) + 6;
}

void TrendChart::UpdateLabels() {
  ticker_->clear();
  // The axis ends before "B", even with half a label past its end.
  const int widest = TimeAxis() ? LabelPixels("00-00 00:00") : LabelPixels("00:00:00");
  QMargins least = axisRect()->minimumMargins();
  int room = 0;
  if (corner_ && !corner_->isHidden() && corner_->geometry().intersects(geometry())) {
    room = geometry().right() - corner_->geometry().left() + 2;
  }
  least.setRight(room > 0 ? room + widest / 2 : 0);
  axisRect()->setMinimumMargins(least);
  xAxis->setLabel(TimeAxis() ? AxisTitle() : QString());
  // The axis' width as it will be drawn, also before the chart was shown.
  if (viewport() != rect()) setViewport(rect());
  updateLayout();
  if (TimeAxis()) {
    UpdateTimeLabels();
  } else {
    UpdateRecordLabels();
  }
}

void TrendChart::UpdateRecordLabels() {
  const int n = shown_.rowCount;
  if (n == 0) return;
  const int first = std::max(1, static_cast<int>(std::ceil(xAxis->range().lower)));
  const int last = std::min(n, static_cast<int>(std::floor(xAxis->range().upper)));
  const int visible = std::max(last - first + 1, 1);
  // Up to 40 records the chart spaces its labels itself, as far as they fit;
  // above, the step of one label per fortieth of the rows is the least.
  const int least = shown_.autoScale || visible <= kAutoScaleRows ? 1 : CategoryStep(visible);
  // Records of more than one UTC day in view: the labels carry the date. A
  // sample across the view tells, not every record.
  constexpr int kSamples = 64;
  std::vector<double> times;
  for (int k = 0; k <= kSamples; ++k) {
    const int r = first + static_cast<int>(static_cast<long long>(visible - 1) * k / kSamples);
    if (const std::optional<double> t = shown_.timeOf(r)) times.push_back(*t);
  }
  const std::optional<TimeLabelForm> dates = RecordAxisDates(times);
  const QString widest = !dates                                  ? "00:00:00"
                         : *dates == TimeLabelForm::DayAndMinute ? "00-00 00:00"
                                                                 : "0000-00-00";
  labelStep_ = LabelStep(visible, least, axisRect()->width(), LabelPixels(widest));
  // Labels stay on rows 1, 1 + step ... so that they do not jump while panning.
  for (int r = 1 + (first - 1 + labelStep_ - 1) / labelStep_ * labelStep_; r <= last;
       r += labelStep_) {
    const std::optional<double> t = dates ? shown_.timeOf(r) : std::nullopt;
    ticker_->addTick(r, t ? QString::fromStdString(TimeLabel(static_cast<std::int64_t>(*t), *dates))
                          : QString::fromLatin1(shown_.label(r)));
  }
}

void TrendChart::UpdateTimeLabels() {
  if (shown_.order->times.empty()) return;
  const QCPRange range = xAxis->range();
  const std::array<int, 3> widths = {LabelPixels("00:00:00"), LabelPixels("00-00 00:00"),
                                     LabelPixels("0000-00-00")};
  for (const TimeTick& tick : TimeTicks(range.lower, range.upper, axisRect()->width(), widths)) {
    ticker_->addTick(tick.time, QString::fromStdString(tick.label));
  }
}

QString TrendChart::AxisTitle() const {
  if (!TimeAxis()) return "record (reception time, UTC)";
  const QCPRange range = xAxis->range();
  return QString::fromStdString(TimeAxisTitle(range.lower, range.upper));
}

TrendChart::InView TrendChart::RecordsInView() const {
  InView in;
  const QCPRange range = xAxis->range();
  if (!TimeAxis()) {
    in.first = std::max(1, static_cast<int>(std::ceil(range.lower)));
    in.last = std::min(shown_.rowCount, static_cast<int>(std::floor(range.upper)));
    if (in.last < in.first) return {};
    in.count = in.last - in.first + 1;
    return in;
  }
  const auto& times = shown_.order->times;
  const std::size_t first = shown_.order->FirstAtOrAfter(range.lower);
  const auto end = static_cast<std::size_t>(
      std::upper_bound(times.begin(), times.end(), range.upper) - times.begin());
  if (end <= first) return {};
  in.first = shown_.order->records[first];
  in.last = shown_.order->records[end - 1];
  in.count = static_cast<long long>(end - first);
  in.firstTime = times[first];
  in.lastTime = times[end - 1];
  return in;
}

QString TrendChart::RangeText() const {
  const InView in = RecordsInView();
  if (!TimeAxis()) {
    return in.count == 0 ? QString("no records")
                         : QString("records %1 to %2").arg(in.first).arg(in.last);
  }
  const QCPRange range = xAxis->range();
  return QString::fromStdString(in.count == 0 ? TimeRangeText(range.lower, range.upper)
                                              : TimeRangeText(in.firstTime, in.lastTime));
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
    for (QCPAxis* axis : {xAxis, yAxis}) {
      axis->setTickLabelFont(font());
      axis->setLabelFont(font());
    }
    UpdateLabels();
  }
  QCustomPlot::changeEvent(event);
}

void TrendChart::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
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

int TrendChart::RecordAt(const QPoint& pos) const {
  if (shown_.rowCount == 0 || !axisRect()->rect().contains(pos)) return 0;
  const double at = xAxis->pixelToCoord(pos.x());
  if (!TimeAxis()) {
    const int record = static_cast<int>(std::lround(at));
    return (record >= 1 && record <= shown_.rowCount) ? record : 0;
  }
  // The record nearest in time, if it is near in pixels too.
  const auto& times = shown_.order->times;
  const std::size_t next = shown_.order->FirstAtOrAfter(at);
  std::size_t nearest = next;
  if (next == times.size() || (next > 0 && at - times[next - 1] <= times[next] - at)) {
    if (next == 0) return 0;
    nearest = next - 1;
  }
  const double apart = std::fabs(xAxis->coordToPixel(times[nearest]) - pos.x());
  const double room = std::max<double>(kNearRecordPixels, bars_[0]->width() / 2);
  if (apart > room) return 0;
  return shown_.order->records[nearest];
}

QString TrendChart::TextAt(const QPoint& pos) const {
  const int record = RecordAt(pos);
  return record != 0 && describe_ ? describe_(record) : toolTip();
}

bool TrendChart::event(QEvent* event) {
  // The record under the pointer, for as long as it rests there; the
  // chart's own tool tip only away from the records.
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), TextAt(help->pos()), this);
    return true;
  }
  return QCustomPlot::event(event);
}

void TrendChart::ShowToolTip(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) return;  // a drag
  if (RecordAt(event->pos()) == 0 || !describe_) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(event->globalPosition().toPoint(), TextAt(event->pos()), this);
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
  // Shift+drag marks a range to zoom into, instead of panning.
  if (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier &&
      axisRect()->rect().contains(event->pos())) {
    if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    bandFrom_ = event->pos();
    band_->setGeometry(QRect(bandFrom_, QSize(1, axisRect()->height())));
    band_->move(bandFrom_.x(), axisRect()->top());
    band_->show();
    return;
  }
  QCustomPlot::mousePressEvent(event);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
  if (band_ != nullptr && band_->isVisible()) {
    const int left = std::clamp(std::min(bandFrom_.x(), event->pos().x()), axisRect()->left(),
                                axisRect()->right());
    const int right = std::clamp(std::max(bandFrom_.x(), event->pos().x()), axisRect()->left(),
                                 axisRect()->right());
    band_->setGeometry(left, axisRect()->top(), right - left + 1, axisRect()->height());
    return;
  }
  QCustomPlot::mouseMoveEvent(event);
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
  if (band_ != nullptr && band_->isVisible()) {
    band_->hide();
    const QRect dragged = band_->geometry();
    if (dragged.width() > kClickSlack) {
      xAxis->setRange(xAxis->pixelToCoord(dragged.left()), xAxis->pixelToCoord(dragged.right()));
      replot();
    }
    return;
  }
  QCustomPlot::mouseReleaseEvent(event);
}

void TrendChart::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Shows all, and the selector stays where it stood before the first click.
  ShowAll();
  releaseOfDoubleClick_ = true;
  if (sinceClick_.isValid() && sinceClick_.elapsed() <= QApplication::doubleClickInterval() &&
      beforeClick_ != 0 && beforeClick_ != marked_) {
    emit RecordClicked(beforeClick_);
  }
  sinceClick_.invalidate();
}

void TrendChart::Press(QMouseEvent* event) {
  pressedAt_ = event->pos();
  releaseOfDoubleClick_ = false;  // a new click
}

void TrendChart::Release(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (releaseOfDoubleClick_) {
    releaseOfDoubleClick_ = false;
    return;
  }
  if ((event->pos() - pressedAt_).manhattanLength() > kClickSlack) return;  // a drag
  if (const int record = RecordAt(event->pos())) {
    beforeClick_ = marked_;
    sinceClick_.start();
    emit RecordClicked(record);
  }
}

namespace {

// The title line larger and bold, the others in the chart's font.
struct TitleFonts {
  QFont titleFont;
  QFontMetrics title;
  QFontMetrics line;
};
TitleFonts TitleFontsOf(const QFont& font) {
  QFont titleFont = font;
  titleFont.setPointSizeF(font.pointSizeF() * 1.4);
  titleFont.setBold(true);
  return {titleFont, QFontMetrics(titleFont), QFontMetrics(font)};
}

}  // namespace

int TrendChart::TitleHeight(const QStringList& titleLines) const {
  if (titleLines.isEmpty()) return 0;
  const TitleFonts fonts = TitleFontsOf(font());
  int height = fonts.line.height();  // half a line above and below
  for (qsizetype i = 0; i < titleLines.size(); ++i) {
    height += (i == 0 ? fonts.title : fonts.line).height();
  }
  return height;
}

std::optional<QString> TrendChart::SaveAs(const QString& path, const QStringList& titleLines,
                                          const QString& valueTitle) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf") {
    return QString("the name ends neither in .png, .svg nor .pdf");
  }
  const TitleFonts fonts = TitleFontsOf(font());
  const int margin = fonts.line.height() / 2;
  const int header = TitleHeight(titleLines);
  const QSize size(width(), height() + header);

  const auto paint = [&](QCPPainter& painter) {
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    int y = margin;
    for (qsizetype i = 0; i < titleLines.size(); ++i) {
      const QFontMetrics& metrics = i == 0 ? fonts.title : fonts.line;
      painter.setFont(i == 0 ? fonts.titleFont : font());
      painter.setPen(Qt::black);
      painter.drawText(QRect(0, y, size.width(), metrics.height()), Qt::AlignHCenter,
                       titleLines[i]);
      y += metrics.height();
    }
    painter.translate(0, header);
    toPainter(&painter, width(), height());
  };

  // The axes say what they show; on screen the form's look stays.
  xAxis->setLabel(AxisTitle());
  yAxis->setLabel(valueTitle);
  bool saved = false;
  if (suffix == "png") {
    QImage picture(size, QImage::Format_ARGB32);
    QCPPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    saved = picture.save(path, "PNG");
  } else if (suffix == "pdf") {
    QPdfWriter pdf(path);
    pdf.setResolution(96);
    pdf.setPageSize(
        QPageSize(QSizeF(size.width() * 72.0 / 96, size.height() * 72.0 / 96), QPageSize::Point));
    pdf.setPageMargins(QMarginsF());
    pdf.setTitle(titleLines.value(0, accessibleName()));
    QCPPainter painter;
    saved = painter.begin(&pdf);
    if (saved) {
      painter.setMode(QCPPainter::pmVectorized);
      painter.setMode(QCPPainter::pmNonCosmetic);
      paint(painter);
      saved = painter.end();
    }
  } else {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(titleLines.value(0, accessibleName()));
    QCPPainter painter;
    saved = painter.begin(&svg);
    if (saved) {
      painter.setMode(QCPPainter::pmVectorized);
      paint(painter);
      saved = painter.end();
    }
  }
  yAxis->setLabel(QString());
  UpdateLabels();
  replot();
  saved = saved && QFileInfo(path).size() > 0;
  if (!saved) return QString("the chart could not be written there");
  return std::nullopt;
}

}  // namespace vormak
