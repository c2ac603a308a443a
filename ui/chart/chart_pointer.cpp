/*
 * Turns pointer events into records, tool tips and zooming. RecordAt is the common hit test behind
 * tips and clicks, with 0 for no record. Shift+drag is handled here and kept from QCustomPlot,
 * while other mouse events are passed on to it. Press, Release and the double click share a small
 * state, so that a drag is not taken for a click and a double click can take back the selection
 * its first click made.
 */
#include <QHelpEvent>
#include <QRubberBand>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/chart/chart_style.h"
#include "ui/chart/trend_chart.h"

namespace vormak {
using namespace chart_style;

int TrendChart::RecordAt(const QPoint& pos) const {
  if (shown_.rowCount == 0 || !axisRect()->rect().contains(pos)) return 0;
  if (!Trend()) return NearestDrawnRecord(pos);
  const double at = xAxis->pixelToCoord(pos.x());
  if (!TimeAxis()) {
    // A record owns half a unit to each side: 7.4 is record 7, and 0.4 rounds to 0, which is none.
    const int record = static_cast<int>(std::lround(at));
    return (record >= 1 && record <= shown_.rowCount) ? record : 0;
  }
  // The record nearest in time, if it is near in pixels too.
  const auto& times = shown_.order->times;
  const std::size_t next = shown_.order->FirstAtOrAfter(at);
  std::size_t nearest = next;
  // next is the first time at or after the pointer, so the candidates are it and the one before.
  // With times 100 and 160 and the pointer at 130 both are 30 away and the earlier wins. Past the
  // last time only the one before is left; next is 0 there only when there are no times.
  if (next == times.size() || (next > 0 && at - times[next - 1] <= times[next] - at)) {
    if (next == 0) return 0;
    nearest = next - 1;
  }
  const double apart = std::fabs(xAxis->coordToPixel(times[nearest]) - pos.x());
  // Half the bar's width counts if it is more, so that a wide bar answers over its whole width.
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
    // Handled here; passing it on would let the widget show its own tip.
    return true;
  }
  return QCustomPlot::event(event);
}

void TrendChart::ShowToolTip(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) return;  // a drag
  // Away from the records the tip is hidden, while a resting pointer gets the chart's own tip
  // through event().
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
    // QCustomPlot does not see this press, so it starts no panning.
    return;
  }
  QCustomPlot::mousePressEvent(event);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
  // A visible band is the sign that a range is being marked.
  if (band_ != nullptr && band_->isVisible()) {
    // Dragging leftwards works too: from 300 to 200 the band spans 200 to 300, with a width of 101
    // as both edges count. It stops at the plot's edges.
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
    // A narrower band counts as a slip of the hand and leaves the range alone.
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
  // Qt sends one more release after a double click; Release must skip it, or it would select a
  // record again.
  releaseOfDoubleClick_ = true;
  if (sinceClick_.isValid() && sinceClick_.elapsed() <= QApplication::doubleClickInterval() &&
      beforeClick_ != 0 && beforeClick_ != marked_) {
    emit RecordClicked(beforeClick_);
  }
  // The same click cannot be taken back twice.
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
    // Kept before the signal, as its receivers may move the mark. If 5 was marked and 9 is
    // clicked, a double click sends 5 again.
    beforeClick_ = marked_;
    sinceClick_.start();
    emit RecordClicked(record);
  }
}

}  // namespace vormak
