// Earth's shadow on the time axis: light bands behind the series over the
// spans the satellite spent in eclipse, found from its orbit for the span in
// view, between records too.

#include "ui/chart/trend_chart.h"

namespace vormak {
namespace {

const QColor kShadow(0, 0, 0, 30);

}  // namespace

void TrendChart::UpdateEclipses() {
  eclipses_.clear();
  const bool wanted = orbit_ != nullptr && Trend() && shown_.axis == ChartData::Axis::Time &&
                      shown_.order != nullptr && !shown_.order->times.empty();
  if (wanted) {
    const QCPRange range = xAxis->range();
    const double pixels = std::max(1, axisRect()->width());
    eclipses_ = EclipseSpans(*orbit_, range.lower, range.upper, range.size() / pixels);
  }
  while (shadows_.size() < eclipses_.size()) {
    auto* band = new QCPItemRect(this);
    band->setLayer("grid");  // behind the series
    band->setPen(Qt::NoPen);
    band->setBrush(kShadow);
    band->setSelectable(false);
    band->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    band->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    shadows_.push_back(band);
  }
  for (std::size_t i = 0; i < shadows_.size(); ++i) {
    QCPItemRect* band = shadows_[i];
    band->setVisible(i < eclipses_.size());
    if (i >= eclipses_.size()) continue;
    band->topLeft->setCoords(eclipses_[i].from, 0);
    band->bottomRight->setCoords(eclipses_[i].to, 1);
  }
  if (eclipseKey_ == nullptr) {
    eclipseKey_ = addGraph();
    eclipseKey_->setName("Eclipse");
    eclipseKey_->setPen(Qt::NoPen);
    eclipseKey_->setBrush(kShadow);
    eclipseKey_->setSelectable(QCP::stNone);
    eclipseKey_->removeFromLegend();
  }
  const bool keyed = legend->hasItemWithPlottable(eclipseKey_);
  if (!eclipses_.empty() && !keyed) {
    eclipseKey_->addToLegend(legend);
    PlaceLegend(true);
  } else if (eclipses_.empty() && keyed) {
    eclipseKey_->removeFromLegend(legend);
    PlaceLegend(legend->itemCount() > 0);
  }
}

}  // namespace vormak
