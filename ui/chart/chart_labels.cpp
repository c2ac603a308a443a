/*
 * Fills the x axis with labels and puts the view into words. UpdateLabels runs the sequence: it
 * drops the old ticks, sets the right margin, lays the chart out and refreshes the eclipses, then
 * for a trend adds ticks by record or by time. RecordsInView turns the axis range into records,
 * and RecordDates, TimesInView and RangeText build on it. The tick methods read the axis
 * rectangle's width, so the layout has to be up to date before they run.
 */
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "ui/chart/chart_style.h"
#include "ui/chart/trend_chart.h"

namespace vormak {
using namespace chart_style;
namespace {

// Samples for measuring, not text that is drawn: the zeros stand in for the digits of the form in
// use. No form means a bare time of day.
QString WidestRecordLabel(std::optional<TimeLabelForm> dates) {
  return !dates ? "00:00:00" : *dates == TimeLabelForm::DayAndMinute ? "00-00 00:00" : "0000-00-00";
}

}  // namespace

int TrendChart::LabelPixels(const QString& sample) const {
  return QFontMetrics(xAxis->tickLabelFont()).horizontalAdvance(sample) + 6;
}

void TrendChart::UpdateLabels() {
  ticker_->clear();
  // The axis ends before "B", even with half a label past its end.
  const int widest = LabelPixels(TimeAxis() ? QString("00-00 00:00")
                                 : Trend()  ? WidestRecordLabel(RecordDates())
                                            : QString("00:00:00"));
  QMargins least = axisRect()->minimumMargins();
  int room = 0;
  // The overlap runs from the corner widget's left edge to the chart's right edge. With a chart
  // ending at 799, a corner starting at 760 and labels 70 wide, room is 41 and the margin 41 + 35
  // = 76; a hidden corner, or one elsewhere, leaves it at 0.
  if (corner_ && !corner_->isHidden() && corner_->geometry().intersects(geometry())) {
    room = geometry().right() - corner_->geometry().left() + 2;
  }
  least.setRight(room > 0 ? room + widest / 2 : 0);
  axisRect()->setMinimumMargins(least);
  // Against and Passes name their x axis on screen too: the frame names y.
  xAxis->setLabel(TimeAxis() || !Trend() ? AxisTitle() : QString());
  // The axis' width as it will be drawn, also before the chart was shown.
  if (viewport() != rect()) setViewport(rect());
  // The new margins and axis title change the axis rectangle, and the steps below space by its
  // width.
  updateLayout();
  UpdateEclipses();
  if (!Trend()) return;
  if (TimeAxis()) {
    UpdateTimeLabels();
  } else {
    UpdateRecordLabels();
  }
}

std::optional<TimeLabelForm> TrendChart::RecordDates() const {
  const InView in = RecordsInView();
  if (in.count == 0) return std::nullopt;
  // Records of more than one UTC day in view: the labels carry the date. A
  // sample across the view tells, not every record.
  constexpr long long kSamples = 64;
  std::vector<double> times;
  for (long long k = 0; k <= kSamples; ++k) {
    // Spreads 65 samples evenly, both ends included: for 1000 records from row 101, k = 0, 32 and
    // 64 give rows 101, 600 and 1100. With fewer than 65 in view some rows repeat, which does no
    // harm.
    const auto r = static_cast<int>(in.first + (in.count - 1) * k / kSamples);
    if (const std::optional<double> t = shown_.timeOf(r)) times.push_back(*t);
  }
  return RecordAxisDates(times);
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
  const std::optional<TimeLabelForm> dates = RecordDates();
  // The loop below rounds up to the next labelled row: at a step of 5, a first row of 12 starts it
  // at 1 + (11 + 4) / 5 * 5 = 16, and a first row of 11 at 11 itself.
  labelStep_ =
      LabelStep(visible, least, axisRect()->width(), LabelPixels(WidestRecordLabel(dates)));
  // Labels stay on rows 1, 1 + step ... so that they do not jump while panning.
  for (int r = 1 + (first - 1 + labelStep_ - 1) / labelStep_ * labelStep_; r <= last;
       r += labelStep_) {
    // A row without a time keeps its own label, even among dated ones.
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
  if (shown_.kind == ChartData::Kind::Against) {
    return QString::fromStdString(CaptionWithUnit(shown_.table, shown_.xChannel));
  }
  if (shown_.kind == ChartData::Kind::Passes) return "minutes since the pass's first beacon";
  if (!TimeAxis()) return "record (reception time, UTC)";
  const QCPRange range = xAxis->range();
  const QString title = QString::fromStdString(TimeAxisTitle(range.lower, range.upper));
  return shown_.axis == ChartData::Axis::OnBoard ? "on-board clock, " + title : title;
}

// Callers test count for 0. On the record axis first and last are ascending rows; on the time axis
// they are the earliest and latest record, whose numbers need not ascend, and only there are the
// times set.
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

std::optional<std::pair<double, double>> TrendChart::TimesInView() const {
  if (!Trend()) return std::nullopt;
  const InView in = RecordsInView();
  if (in.count == 0) return std::nullopt;
  // All in view: none, so that what comes later is in view too.
  if (TimeAxis()) {
    if (in.count == static_cast<long long>(shown_.order->times.size())) return std::nullopt;
    return std::pair{in.firstTime, in.lastTime};
  }
  if (in.first == 1 && in.last == shown_.rowCount) return std::nullopt;
  std::optional<std::pair<double, double>> span;
  // Times need not rise with the row, so each row in view is looked at, not just the two ends. If
  // none has a time the result is empty, as when everything is in view.
  for (int r = in.first; r <= in.last; ++r) {
    const std::optional<double> t = shown_.timeOf(r);
    if (!t) continue;
    span =
        span ? std::pair{std::min(span->first, *t), std::max(span->second, *t)} : std::pair{*t, *t};
  }
  return span;
}

// Against and Passes name the whole of what they hold, whatever the zoom. A time axis with no
// record in view still names the axis' own range.
QString TrendChart::RangeText() const {
  if (shown_.kind == ChartData::Kind::Against) {
    return shown_.rowCount == 0 ? QString("no records")
                                : QString("records 1 to %1").arg(shown_.rowCount);
  }
  if (shown_.kind == ChartData::Kind::Passes) {
    if (shown_.passes.empty()) return "no passes";
    const auto& times = shown_.order->times;
    return QString::fromStdString(
        TimeRangeText(times[shown_.passes.front().first], times[shown_.passes.back().last]));
  }
  const InView in = RecordsInView();
  if (!TimeAxis()) {
    return in.count == 0 ? QString("no records")
                         : QString("records %1 to %2").arg(in.first).arg(in.last);
  }
  const QCPRange range = xAxis->range();
  return QString::fromStdString(in.count == 0 ? TimeRangeText(range.lower, range.upper)
                                              : TimeRangeText(in.firstTime, in.lastTime));
}

}  // namespace vormak
