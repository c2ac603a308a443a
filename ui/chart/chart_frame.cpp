#include "ui/chart/chart_frame.h"

#include <QCheckBox>
#include <QGroupBox>

#include "decoding/number_format.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/trend_chart.h"
#include "ui/window/form_look.h"
#include "ui/window/qt_text.h"

namespace vormak {

ChartFrame::ChartFrame(QWidget* form) : QObject(form) {
  const QFont plain = WindowFont(kDesignPoints);
  frame1_ = new QGroupBox(form);
  DrawClassicFrame(frame1_);
  frame1_->setObjectName("Frame1");
  frame1_->setGeometry(Geometry(layout::kFrame1));
  frame1_->setFont(WindowFont(9.75, true));
  Paint(frame1_, kFormBackground, kBlack);

  chart_ = new TrendChart(frame1_);
  chart_->setObjectName("MSChart1");
  chart_->setGeometry(Geometry(layout::kChart));
  chart_->setFont(plain);
  chart_->setToolTip("graphical value");
  chart_->setAccessibleName("Trend chart");

  check1_ = new QCheckBox("B", frame1_);
  check1_->setObjectName("Check1");
  check1_->setFont(plain);
  // As wide as the platform draws box and caption, ending where the layout ends it.
  QRect checkRect = Geometry(layout::kCheck1);
  checkRect.setLeft(std::min(checkRect.left(), checkRect.right() - check1_->sizeHint().width()));
  check1_->setGeometry(checkRect);
  check1_->setChecked(true);
  Paint(check1_, kFormBackground, kBlack);
  connect(check1_, &QCheckBox::clicked, this, &ChartFrame::StyleClicked);
  check1_->setToolTip("bars or line");
  chart_->SetCornerWidget(check1_);
  // Screen readers hear what is in view, also after zooming and panning.
  connect(chart_, &TrendChart::ViewChanged, this,
          [this] { chart_->setAccessibleDescription(Description()); });
}

bool ChartFrame::Bars() const { return check1_->isChecked(); }

void ChartFrame::NameChannel(const QString& caption, const QString& captionWithUnit) {
  frame1_->setTitle(captionWithUnit);
  channel_ = captionWithUnit;
  chart_->setAccessibleName("Trend chart of " + caption);
}

QString ChartFrame::DescribeRecord(const BeaconDecoder& decoder, int record,
                                   char decimalSeparator) const {
  if (record < 1 || record > decoder.RecordCount()) return {};
  const int channel = chart_->Shown().channel;
  const double value = decoder.Value(record, channel);
  const RenderedValue shown = RenderValue(channel, value, decimalSeparator);
  QString text = FromBytes(shown.text.value_or(FormatNumber(value, decimalSeparator)));
  if (!Channel(channel).unit.empty()) text += " " + FromBytes(Channel(channel).unit);
  if (shown.toolTip) text += " (" + FromBytes(*shown.toolTip) + ")";
  const std::string time = decoder.RxTime(record);
  return QString("Record %1\n%2\n%3").arg(record).arg(FromBytes(time.substr(0, 19)), text);
}

QString ChartFrame::UntimedNote() const {
  if (!chart_->TimeAxis() || !chart_->Shown().order) return {};
  const int untimed = chart_->Shown().order->untimed;
  if (untimed == 0) return {};
  return untimed == 1 ? QString("1 record has no reception time and is not on the time axis")
                      : QString("%1 records have no reception time and are not on the time axis")
                            .arg(untimed);
}

bool ChartFrame::SwitchAxis(bool time, const BeaconDecoder& decoder, int channel) {
  const ChartData::Axis axis = time ? ChartData::Axis::Time : ChartData::Axis::Records;
  if (axis_ == axis) return false;
  axis_ = axis;
  Draw(decoder, channel);
  return true;
}

QString ChartFrame::Description() const {
  const long long count = chart_->RecordsInView().count;
  return QString("%1 against %2, %3, %4")
      .arg(channel_, chart_->TimeAxis() ? "reception time" : "record number", chart_->RangeText(),
           count == 1 ? QString("1 record") : QString("%1 records").arg(count));
}

std::shared_ptr<const TimeOrder> ChartFrame::Order(const BeaconDecoder& decoder) {
  order_ = TimeOrderOf(decoder, order_);
  return order_;
}

void ChartFrame::Draw(const BeaconDecoder& decoder, int channel) {
  ChartData data = BuildChartData(decoder, channel, Bars(), axis_, order_, limits_);
  if (data.order) order_ = data.order;
  chart_->Draw(std::move(data));
}

}  // namespace vormak
