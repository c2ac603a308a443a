#include "ui/trend_chart.h"

#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace vormak {
namespace {

const QColor kSeriesColor(40, 90, 170);
constexpr int kLinePixels = 3;  // the line style's pen width of 30 chart units

}  // namespace

TrendChart::TrendChart(QWidget* parent)
    : QCustomPlot(parent),
      bars_(new QCPBars(xAxis, yAxis)),
      line_(addGraph()),
      ticker_(new QCPAxisTickerText) {
  setNoAntialiasingOnDrag(true);
  bars_->setWidthType(QCPBars::wtPlotCoords);
  bars_->setWidth(0.8);
  bars_->setPen(QPen(kSeriesColor.darker(), 1));
  bars_->setBrush(kSeriesColor);
  line_->setPen(QPen(kSeriesColor, kLinePixels));
  line_->setLineStyle(QCPGraph::lsLine);
  QLocale numbers = QLocale::system();
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  setLocale(numbers);
  ticker_->setSubTickCount(0);
  xAxis->setTicker(ticker_);
  xAxis->setTickLabelRotation(0);
  xAxis->grid()->setVisible(false);
  legend->setVisible(false);
  setMouseTracking(true);
  connect(this, &QCustomPlot::mouseMove, this, &TrendChart::ShowToolTip);
  connect(this, &QCustomPlot::mousePress, this, &TrendChart::Click);
  Draw(ChartData{});
}

void TrendChart::Draw(const ChartData& chart) {
  shown_ = chart;
  const int n = chart.rowCount;
  QVector<double> keys(n);
  QVector<double> values(n);
  for (int r = 0; r < n; ++r) {
    keys[r] = r + 1;
    values[r] = chart.values[static_cast<std::size_t>(r)];
  }
  const bool bars = chart.style == ChartData::Style::Bars;
  bars_->setVisible(bars);
  line_->setVisible(!bars);
  if (bars) {
    bars_->setData(keys, values, true);
    line_->data()->clear();
  } else {
    line_->setData(keys, values, true);
    bars_->data()->clear();
  }

  ticker_->clear();
  const int step = chart.autoScale ? AutoStep(n) : std::max(chart.step, 1);
  for (int r = 1; r <= n; r += step) {
    ticker_->addTick(r, QString::fromLatin1(chart.labels[static_cast<std::size_t>(r - 1)]));
  }
  xAxis->setRange(0.5, std::max(n, 1) + 0.5);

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
  replot();
}

void TrendChart::changeEvent(QEvent* event) {
  // The axes keep the font the chart had when they were made.
  if (event->type() == QEvent::FontChange) {
    for (QCPAxis* axis : {xAxis, yAxis}) axis->setTickLabelFont(font());
  }
  QCustomPlot::changeEvent(event);
}

QVector<double> TrendChart::LabelledRows() const { return ticker_->ticks().keys().toVector(); }

int TrendChart::AutoStep(int rows) const {
  // As many labels as fit side by side.
  const int labelWidth = QFontMetrics(xAxis->tickLabelFont()).horizontalAdvance("00:00:00 ");
  const int room = std::max(axisRect()->width(), 1);
  return std::max(1, static_cast<int>(std::ceil(static_cast<double>(rows) * labelWidth / room)));
}

int TrendChart::RecordAt(const QPoint& pos) const {
  if (shown_.rowCount == 0 || !axisRect()->rect().contains(pos)) return 0;
  const int record = static_cast<int>(std::lround(xAxis->pixelToCoord(pos.x())));
  return (record >= 1 && record <= shown_.rowCount) ? record : 0;
}

void TrendChart::ShowToolTip(QMouseEvent* event) {
  const int record = RecordAt(event->pos());
  if (record == 0 || !describe_) {
    QToolTip::hideText();  // the widget's own tool tip shows again
    return;
  }
  QToolTip::showText(event->globalPosition().toPoint(), describe_(record), this);
}

void TrendChart::Click(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const int record = RecordAt(event->pos())) emit RecordClicked(record);
}

}  // namespace vormak
