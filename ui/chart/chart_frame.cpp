/*
 * Holds what is to be charted (channels, kind of chart, x axis, passes, set name) and turns it
 * into the data a TrendChart draws. ToggleChannel, SetChannels, PlotAgainst and ComparePasses
 * change only that state; Draw then builds the data from the decoder and hands it to the chart.
 * Descriptions and record texts are read from what the chart last drew, so they follow a Draw and
 * not a mere change of state. The time order and the values already drawn are kept from one Draw
 * to the next to save work.
 */
#include "ui/chart/chart_frame.h"

#include <QCheckBox>
#include <QGroupBox>

#include "decoding/number_format.h"
#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/chart_titles.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/form_look.h"
#include "ui/common/qt_text.h"

namespace vormak {

ChartFrame::ChartFrame(QWidget* form) : QObject(form) {
  const QFont plain = WindowFont(kDesignPoints);
  chartBox_ = new QGroupBox(form);
  DrawClassicFrame(chartBox_);
  chartBox_->setObjectName("ChartFrame");
  chartBox_->setGeometry(Geometry(layout::kChartFrame));
  chartBox_->setFont(WindowFont(9.75, true));
  Paint(chartBox_, kFormBackground, kBlack);

  chart_ = new TrendChart(chartBox_);
  chart_->setObjectName("TrendChart");
  chart_->setGeometry(Geometry(layout::kChart));
  chart_->setFont(plain);
  chart_->setToolTip("graphical value");
  chart_->setAccessibleName("Trend chart");

  barsBox_ = new QCheckBox("B", chartBox_);
  barsBox_->setObjectName("BarsCheck");
  barsBox_->setFont(plain);
  // As wide as the platform draws box and caption, ending where the layout ends it.
  QRect checkRect = Geometry(layout::kBarsCheck);
  // The right edge stays and the left one gives way. A layout from 100 to 139 with a box 50 wide
  // starts at 89; one 30 wide leaves it at 100.
  checkRect.setLeft(std::min(checkRect.left(), checkRect.right() - barsBox_->sizeHint().width()));
  barsBox_->setGeometry(checkRect);
  barsBox_->setChecked(true);
  Paint(barsBox_, kFormBackground, kBlack);
  // clicked comes from the user only, so setting the box from code does not announce a change of
  // style.
  connect(barsBox_, &QCheckBox::clicked, this, &ChartFrame::StyleClicked);
  barsBox_->setToolTip("bars or line");
  chart_->SetCornerWidget(barsBox_);
  // Screen readers hear what is in view, also after zooming and panning.
  connect(chart_, &TrendChart::ViewChanged, this,
          [this] { chart_->setAccessibleDescription(Description()); });
}

bool ChartFrame::Bars() const { return barsBox_->isChecked(); }

// Draw does not call this, so it has to be called when the selected channel changes; otherwise the
// frame's title and Description keep naming the former one.
void ChartFrame::NameChannel(const QString& caption, const QString& captionWithUnit) {
  chartBox_->setTitle(captionWithUnit);
  channel_ = captionWithUnit;
  chart_->setAccessibleName("Trend chart of " + caption);
}

namespace {

// "7.812 V", "3 (nominal)": a value as its box shows it, with the unit.
QString ShownValue(const BeaconDecoder& decoder, const ChannelTable& table, int record, int channel,
                   char decimalSeparator) {
  const double value = table.Value(decoder, record, channel);
  const std::string_view unit = table.Unit(channel);
  if (table.IsExtra(channel)) {
    // Two decimals, as its box shows it; none for no value.
    QString text = std::isnan(value) ? QString("no value")
                                     : FromBytes(FormatTwoDecimals(value, decimalSeparator));
    if (!std::isnan(value) && !unit.empty()) text += " " + FromBytes(std::string(unit));
    return text;
  }
  const RenderedValue shown = RenderValue(channel, value, decimalSeparator);
  // A value without a text of its own is written as a plain number; a tool tip, such as the name
  // of a state, follows in brackets.
  QString text = FromBytes(shown.text.value_or(FormatNumber(value, decimalSeparator)));
  if (!unit.empty()) text += " " + FromBytes(std::string(unit));
  if (shown.toolTip) text += " (" + FromBytes(*shown.toolTip) + ")";
  return text;
}

}  // namespace

// Records count from 1, and a number outside the table gives an empty text. The channels and their
// table come from the chart as drawn, so `decoder` should be the one it was drawn from.
QString ChartFrame::DescribeRecord(const BeaconDecoder& decoder, int record,
                                   char decimalSeparator) const {
  if (record < 1 || record > decoder.RecordCount()) return {};
  const ChartData& shown = chart_->Shown();
  const std::string time = decoder.RxTime(record);
  QString text = QString("Record %1\n%2\n").arg(record).arg(FromBytes(time.substr(0, 19)));
  const ChannelTable& table = shown.table;
  const auto named = [&](int channel) {
    return FromBytes(std::string(table.Caption(channel))) + ": " +
           ShownValue(decoder, table, record, channel, decimalSeparator);
  };
  if (shown.kind == ChartData::Kind::Against) {
    // Both coordinates of the point.
    return text + named(shown.channel) + "\n" + named(shown.xChannel);
  }
  if (shown.overlays.empty()) {
    return text + ShownValue(decoder, table, record, shown.channel, decimalSeparator);
  }
  // Every series' value at the record, each named.
  QStringList values;
  values << named(shown.channel);
  for (const ChartSeries& series : shown.overlays) values << named(series.channel);
  return text + values.join("\n");
}

// Empty on the record axis, before a time order is there, and when each record has a time.
QString ChartFrame::UntimedNote() const {
  if (!chart_->TimeAxis() || !chart_->Shown().order) return {};
  const int untimed = chart_->Shown().order->untimed;
  if (untimed == 0) return {};
  if (chart_->Shown().axis == ChartData::Axis::OnBoard) {
    return untimed == 1
               ? QString("1 record has no on-board time that is a date and is not on the axis")
               : QString("%1 records have no on-board time that is a date and are not on the axis")
                     .arg(untimed);
  }
  return untimed == 1 ? QString("1 record has no reception time and is not on the time axis")
                      : QString("%1 records have no reception time and are not on the time axis")
                            .arg(untimed);
}

bool ChartFrame::SwitchAxis(ChartData::Axis axis, const BeaconDecoder& decoder, int channel) {
  if (axis_ == axis) return false;
  // Set before drawing, as Draw builds its data for axis_.
  axis_ = axis;
  Draw(decoder, channel);
  return true;
}

QString ChartFrame::Description() const {
  const ChartData& shown = chart_->Shown();
  if (shown.kind == ChartData::Kind::Against) {
    // All places are filled by one arg() call, so a percent sign within a caption or unit is not
    // taken for a place to fill.
    return QString("%1 against %2, %3, one point per record, lighter the older")
        .arg(channel_, chart_->AxisTitle(), chart_->RangeText());
  }
  if (shown.kind == ChartData::Kind::Passes) {
    return QString("%1 over %2 against %3, %4: %5")
        .arg(channel_,
             shown.passes.size() == 1 ? QString("1 pass")
                                      : QString("%1 passes").arg(shown.passes.size()),
             chart_->AxisTitle(), chart_->RangeText(), chart_->LegendTexts().join(", "));
  }
  const long long count = chart_->RecordsInView().count;
  QString series = channel_;
  if (!shown.overlays.empty()) {
    // Every series and every axis, in words.
    QStringList names = chart_->LegendTexts();
    series = names.join(", ");
  }
  QString text = QString("%1 against %2, %3, %4")
                     .arg(series,
                          shown.axis == ChartData::Axis::OnBoard ? "on-board time"
                          : chart_->TimeAxis()                   ? "reception time"
                                                                 : "record number",
                          chart_->RangeText(),
                          count == 1 ? QString("1 record") : QString("%1 records").arg(count));
  if (!shown.overlays.empty()) {
    static const char* const kSides[] = {"left axis", "right axis", "outer right axis"};
    for (std::size_t a = 0; a < shown.axisTitles.size() && a < 3; ++a) {
      text += QString("; %1: %2").arg(kSides[a], FromBytes(shown.axisTitles[a]));
    }
  }
  return text;
}

// Hands the order held so far to TimeOrderOf and keeps the result. The record axis counts as
// reception time here, which lets passes be compared from it too.
std::shared_ptr<const TimeOrder> ChartFrame::Order(const BeaconDecoder& decoder) {
  order_ = TimeOrderOf(decoder, order_, TimeSourceOf(axis_));
  return order_;
}

// An empty answer means the choice was taken; a refusal leaves the chart's kind as it was. There
// must be a selected channel, as front() is read unchecked.
std::string ChartFrame::PlotAgainst(int xChannel) {
  if (xChannel == channels_.front()) return "a channel against itself says nothing";
  kind_ = ChartData::Kind::Against;
  against_ = xChannel;
  return {};
}

void ChartFrame::ComparePasses(std::size_t count, std::uint64_t table) {
  // The passes of what the trend has in view now; asked again, the same.
  if (kind_ != ChartData::Kind::Passes) passesView_ = chart_->TimesInView();
  kind_ = ChartData::Kind::Passes;
  passes_ = count;
  // Remembered so that Draw can drop the view when another table is loaded.
  passesTable_ = table;
}

QString ChartFrame::Title() const {
  const ChartData& shown = chart_->Shown();
  if (shown.kind == ChartData::Kind::Against) {
    return QString::fromStdString(AgainstTitle(shown.channel, shown.xChannel, table_));
  }
  if (shown.kind == ChartData::Kind::Passes) {
    return QString::fromStdString(PassesTitle(shown.channel, shown.passes.size(), table_));
  }
  // The set's name holds only while the channels are exactly the set's, in the same order; adding
  // one, or selecting another first, brings back a title made from the channels.
  const bool set = !setName_.empty() && channels_ == setChannels_;
  return QString::fromStdString(ChartTitleOf(channels_, set ? setName_ : std::string(), table_));
}

QString ChartFrame::FileName() const {
  const bool set = !setName_.empty() && channels_ == setChannels_;
  return set ? QString::fromStdString(setName_)
             : FromBytes(std::string(table_.Caption(channels_.front())));
}

std::string ChartFrame::ToggleChannel(int channel) {
  // The list that comes back is taken with or without a refusal. The namespace is needed because
  // this method hides the free function of the same name.
  ChannelsChange change = vormak::ToggleChannel(channels_, channel, table_);
  channels_ = std::move(change.channels);
  return change.refusal;
}

// Checks the count and the axes before anything is changed, so a refused list leaves the former
// channels and set name in place.
std::string ChartFrame::SetChannels(std::vector<int> channels) {
  if (channels.empty()) return "no channel";
  if (channels.size() > kMostChartChannels) {
    return "the chart holds " + std::to_string(kMostChartChannels) + " channels at most";
  }
  if (const AxisPlan plan = PlanAxes(channels, table_); !plan.refusal.empty()) return plan.refusal;
  channels_ = std::move(channels);
  // A name given before this call does not outlast it; the new channels need not be a set.
  setName_.clear();
  return {};
}

// Builds the data for the current kind of chart with `channel` as the selected one. The state is
// settled first, since the builders read the channels, kind and passes' view from it.
void ChartFrame::Draw(const BeaconDecoder& decoder, int channel) {
  channels_ = WithSelected(channels_, channel, table_);
  // Selecting the very channel on the x axis would plot it against itself, so the chart goes back
  // to a trend and stays one.
  if (kind_ == ChartData::Kind::Against && against_ == channel) kind_ = ChartData::Kind::Trend;
  // Another table: its last passes.
  if (passesTable_ != decoder.TableId()) passesView_.reset();
  // The values drawn already are not decoded again.
  ChartData drawn = chart_->TakeShown();
  ChartData data =
      kind_ == ChartData::Kind::Against
          ? BuildAgainstData(decoder, channel, against_, limits_, &drawn, table_)
      : kind_ == ChartData::Kind::Passes
          ? BuildPassesData(decoder, channel, passes_, passesView_, Order(decoder), &drawn, table_)
          : BuildChartData(decoder, channels_, Bars(), axis_, order_, limits_, &drawn, table_);
  // The builder may have worked out the time order itself; keeping it spares the next draw that
  // work.
  if (data.order) order_ = data.order;
  // The name goes along only while it still fits the channels; the chart uses it for axis titles
  // that are too long.
  if (!setName_.empty() && channels_ == setChannels_) data.setName = setName_;
  // Bars or line is the trend's choice only.
  barsBox_->setEnabled(kind_ == ChartData::Kind::Trend);
  chart_->Draw(std::move(data));
}

void ChartFrame::SetOrbit(const Orbit* orbit) { chart_->SetOrbit(orbit); }

}  // namespace vormak
