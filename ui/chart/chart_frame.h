#pragma once

#include <QObject>
#include <memory>

#include "orbit/orbit.h"
#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_data.h"

class QCheckBox;
class QGroupBox;
class QWidget;

namespace vormak {

class TrendChart;

// The chart frame: its caption names the channel, the trend chart draws it
// and "B" chooses bars or a line.
class ChartFrame : public QObject {
  Q_OBJECT

 public:
  explicit ChartFrame(QWidget* form);

  QGroupBox* Frame() const { return chartBox_; }
  TrendChart* Chart() const { return chart_; }
  QCheckBox* StyleBox() const { return barsBox_; }
  bool Bars() const;

  // The frame's caption and the chart's name for screen readers.
  void NameChannel(const QString& caption, const QString& captionWithUnit);
  // "Battery Volt (V) against reception time, 2025-03-14 10:19:21 to
  // 2025-03-15 08:45:02 UTC, 25 records": what the chart shows, in words.
  QString Description() const;

  // A record's tool tip: its number, date and time, and the value as its
  // box shows it, with the unit.
  QString DescribeRecord(const BeaconDecoder& decoder, int record, char decimalSeparator) const;
  // How many records the time axis leaves off, if any.
  QString UntimedNote() const;

  // The chart's channels over the whole table, `channel` the selected one
  // and first, in the chosen style and along the chosen axis.
  void Draw(const BeaconDecoder& decoder, int channel);
  // The chart's channels, the selected one first.
  const std::vector<int>& Channels() const { return channels_; }
  // Adds a channel to the chart or takes it off; why not, if not.
  std::string ToggleChannel(int channel);
  // The chart's channels as given (a set), the first the selected one;
  // why not, if they do not fit.
  std::string SetChannels(std::vector<int> channels);
  // The chart's kind: a trend (the default), the selected channel against
  // another, or over the last passes in view.
  ChartData::Kind Kind() const { return kind_; }
  void ShowTrend() { kind_ = ChartData::Kind::Trend; }
  // Why not, if not (the selected channel itself).
  std::string PlotAgainst(int xChannel);
  void ComparePasses(std::size_t count, std::uint64_t table);

  // The set shown, while its channels are; empty otherwise.
  void NameSet(std::string name) {
    setName_ = std::move(name);
    setChannels_ = channels_;
  }
  // What a saved picture is titled, and named after.
  QString Title() const;
  QString FileName() const;
  void SetAxis(ChartData::Axis axis) { axis_ = axis; }
  // The limits the chart shows the channel against; not owned.
  void SetLimits(const LimitSet* limits) { limits_ = limits; }
  // Earth's shadow shaded on the time axis, from the orbit (null: none).
  void SetOrbit(const Orbit* orbit);
  // The channels it names, the derived ones after the 43.
  void SetChannelTable(const ChannelTable& table) { table_ = table; }
  const ChannelTable& Table() const { return table_; }
  // Along reception times or the records, drawn again; false when it was so.
  bool SwitchAxis(ChartData::Axis axis, const BeaconDecoder& decoder, int channel);
  ChartData::Axis Axis() const { return axis_; }
  // The table's records in time order, worked out once for a table.
  std::shared_ptr<const TimeOrder> Order(const BeaconDecoder& decoder);

 signals:
  void StyleClicked();

 private:
  QGroupBox* chartBox_ = nullptr;
  TrendChart* chart_ = nullptr;
  QCheckBox* barsBox_ = nullptr;
  QString channel_;  // its caption and unit
  std::vector<int> channels_{0};
  std::string setName_;
  ChartData::Kind kind_ = ChartData::Kind::Trend;
  int against_ = 0;
  std::size_t passes_ = kDefaultComparedPasses;
  std::optional<std::pair<double, double>> passesView_;
  std::uint64_t passesTable_ = 0;
  std::vector<int> setChannels_;
  ChartData::Axis axis_ = ChartData::Axis::Records;
  const LimitSet* limits_ = nullptr;
  ChannelTable table_;
  std::shared_ptr<const TimeOrder> order_;  // worked out once for a table
};

}  // namespace vormak
