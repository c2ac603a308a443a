#include "ui/trend_chart.h"

#include <QHelpEvent>
#include <QSvgGenerator>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace vormak {
namespace {

const QColor kSeriesColor(40, 90, 170);
const QColor kMarkerColor(230, 120, 0);
constexpr int kMarkerPixels = 2;
constexpr int kLinePixels = 3;  // the line style's pen width of 30 chart units
constexpr double kFewestRowsInView = 3;
constexpr double kBarWidth = 0.8;  // of a row, while each row has a bar of its own
constexpr int kClickSlack = 4;     // pixels a click may move before it is a drag

}  // namespace

TrendChart::TrendChart(QWidget* parent)
    : QCustomPlot(parent),
      bars_(new QCPBars(xAxis, yAxis)),
      lowBars_(new QCPBars(xAxis, yAxis)),
      line_(addGraph()),
      marker_(new QWidget(this)),
      ticker_(new QCPAxisTickerText) {
  setNoAntialiasingOnDrag(true);
  for (QCPBars* series : {bars_, lowBars_}) {
    series->setWidthType(QCPBars::wtPlotCoords);
    series->setWidth(kBarWidth);
    series->setPen(QPen(kSeriesColor.darker(), 1));
    series->setBrush(kSeriesColor);
  }
  line_->setPen(QPen(kSeriesColor, kLinePixels));
  line_->setLineStyle(QCPGraph::lsLine);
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
  legend->setVisible(false);

  // Zoom and pan along the records only.
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  axisRect()->setRangeDrag(Qt::Horizontal);
  axisRect()->setRangeZoom(Qt::Horizontal);
  connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          &TrendChart::KeepRangeInside);

  setMouseTracking(true);
  connect(this, &QCustomPlot::mouseMove, this, &TrendChart::ShowToolTip);
  connect(this, &QCustomPlot::mousePress, this, &TrendChart::Press);
  connect(this, &QCustomPlot::mouseRelease, this, &TrendChart::Release);
  connect(this, &QCustomPlot::mouseDoubleClick, this, &TrendChart::ShowAll);
  Draw(ChartData{});
}

void TrendChart::Draw(ChartData given) {
  shown_ = std::move(given);  // a million values are not copied
  const ChartData& chart = shown_;
  const int n = chart.rowCount;
  const bool bars = chart.style == ChartData::Style::Bars;
  bars_->setVisible(bars);
  lowBars_->setVisible(bars);
  line_->setVisible(!bars);

  double low = 0;
  double high = 1;
  if (n > 0) {
    const auto [minIt, maxIt] = std::minmax_element(chart.values.begin(), chart.values.end());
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
  yAxis->setRange(low, high);
  PlaceMarker(marked_);
  ShowAll();
}

void TrendChart::ShowAll() {
  xAxis->setRange(0.5, std::max(shown_.rowCount, 1) + 0.5);
  UpdateLabels();
  UpdateSeries();
  replot();
}

void TrendChart::UpdateSeries() {
  // What is in view, and no more than the pixels can show: a row each while
  // there is room, else per pixel column the least and greatest value.
  const int n = shown_.rowCount;
  // Rows whose bar reaches into the range, if only in part.
  const int first = std::max(1, static_cast<int>(std::floor(xAxis->range().lower + 0.5)));
  const int last = std::min(n, static_cast<int>(std::ceil(xAxis->range().upper - 0.5)));
  const int pixels = std::max(axisRect()->width(), 1);
  const bool bars = shown_.style == ChartData::Style::Bars;
  QVector<double> keys, values, lowKeys, lows;
  if (last - first + 1 <= pixels) {
    for (int r = first; r <= last; ++r) {
      keys << r;
      values << shown_.values[static_cast<std::size_t>(r - 1)];
    }
    bars_->setWidth(kBarWidth);
    lowBars_->data()->clear();
  } else {
    const std::vector<ChartColumn> columns = ReduceToColumns(shown_.values, first, last, pixels);
    double widest = 1;
    for (const ChartColumn& c : columns) {
      const double middle = (c.firstRow + c.lastRow) / 2.0;
      widest = std::max(widest, static_cast<double>(c.lastRow - c.firstRow + 1));
      if (bars) {
        // The bars of a column from 0 cover 0 to its greatest and to its least value.
        keys << middle;
        values << std::max(0.0, c.max);
        lowKeys << middle;
        lows << std::min(0.0, c.min);
      } else {
        keys << c.firstRow << c.lastRow;
        values << (c.minFirst ? c.min : c.max) << (c.minFirst ? c.max : c.min);
      }
    }
    bars_->setWidth(widest);
    lowBars_->setWidth(widest);
    lowBars_->setData(lowKeys, lows, true);
  }
  if (bars) {
    bars_->setData(keys, values, true);
    line_->data()->clear();
  } else {
    line_->setData(keys, values, true);
    bars_->data()->clear();
    lowBars_->data()->clear();
  }
}

void TrendChart::KeepRangeInside(const QCPRange& range) {
  const double first = 0.5, last = std::max(shown_.rowCount, 1) + 0.5;
  const double span =
      std::clamp(range.size(), std::min(kFewestRowsInView, last - first), last - first);
  double lower = std::clamp(range.lower, first, last - span);
  if (range.size() != span) lower = std::clamp(range.center() - span / 2, first, last - span);
  if (lower != range.lower || lower + span != range.upper) {
    xAxis->setRange(lower, lower + span);  // comes back here, then in range
    return;
  }
  UpdateLabels();
  UpdateSeries();
}

void TrendChart::UpdateLabels() {
  ticker_->clear();
  const int n = shown_.rowCount;
  if (n == 0) return;
  const int first = std::max(1, static_cast<int>(std::ceil(xAxis->range().lower)));
  const int last = std::min(n, static_cast<int>(std::floor(xAxis->range().upper)));
  const int visible = std::max(last - first + 1, 1);
  // The axis' width as it will be drawn, also before the chart was shown.
  if (viewport() != rect()) setViewport(rect());
  updateLayout();
  const int labelPixels = QFontMetrics(xAxis->tickLabelFont()).horizontalAdvance("00:00:00") + 6;
  // Up to 40 records the chart spaces its labels itself, as far as they fit;
  // above, the step of one label per fortieth of the rows is the least.
  const int least = shown_.autoScale || visible <= kAutoScaleRows ? 1 : CategoryStep(visible);
  labelStep_ = LabelStep(visible, least, axisRect()->width(), labelPixels);
  // Labels stay on rows 1, 1 + step ... so that they do not jump while panning.
  for (int r = 1 + (first - 1 + labelStep_ - 1) / labelStep_ * labelStep_; r <= last;
       r += labelStep_) {
    ticker_->addTick(r, QString::fromLatin1(shown_.label(r)));
  }
}

void TrendChart::MarkRecord(int record) { PlaceMarker(record); }

void TrendChart::PlaceMarker(int record) {
  marked_ = record;
  const QRect plot = axisRect()->rect();
  const int x = static_cast<int>(std::lround(xAxis->coordToPixel(record)));
  const bool shown =
      record >= 1 && record <= shown_.rowCount && x >= plot.left() && x <= plot.right();
  if (shown) marker_->setGeometry(x - kMarkerPixels / 2, plot.top(), kMarkerPixels, plot.height());
  marker_->setVisible(shown);
}

QRect TrendChart::MarkerGeometry() const {
  return marker_->isVisibleTo(this) ? marker_->geometry() : QRect();
}

void TrendChart::changeEvent(QEvent* event) {
  // The axes keep the font the chart had when they were made.
  if (event->type() == QEvent::FontChange) {
    for (QCPAxis* axis : {xAxis, yAxis}) axis->setTickLabelFont(font());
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

QVector<double> TrendChart::LabelledRows() const { return ticker_->ticks().keys().toVector(); }

int TrendChart::RecordAt(const QPoint& pos) const {
  if (shown_.rowCount == 0 || !axisRect()->rect().contains(pos)) return 0;
  const int record = static_cast<int>(std::lround(xAxis->pixelToCoord(pos.x())));
  return (record >= 1 && record <= shown_.rowCount) ? record : 0;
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

void TrendChart::Press(QMouseEvent* event) { pressedAt_ = event->pos(); }

void TrendChart::Release(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if ((event->pos() - pressedAt_).manhattanLength() > kClickSlack) return;  // a drag
  if (const int record = RecordAt(event->pos())) emit RecordClicked(record);
}

std::optional<QString> TrendChart::SaveAs(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  bool saved = false;
  if (suffix == "png") {
    saved = savePng(path);
  } else if (suffix == "pdf") {
    saved = savePdf(path);
  } else if (suffix == "svg") {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size());
    svg.setViewBox(rect());
    svg.setTitle(accessibleName());
    QCPPainter painter;
    saved = painter.begin(&svg);
    if (saved) {
      toPainter(&painter, width(), height());
      saved = painter.end();
    }
    saved = saved && QFileInfo(path).size() > 0;
  } else {
    return QString("the name ends neither in .png, .svg nor .pdf");
  }
  if (!saved) return QString("the chart could not be written there");
  return std::nullopt;
}

}  // namespace vormak
