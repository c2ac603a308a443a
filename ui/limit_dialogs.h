#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "decoding/channel_limits.h"

class QLabel;
class QTableWidget;

namespace vormak {

// A channel's value as its box shows it, with the unit: "6.52 V".
QString ValueWithUnit(int channel, double value, char decimalSeparator);

// View > "Alarms": every alarm raised and cleared in the table; choosing
// one (a double-click or Enter) moves the selector to its record.
class AlarmsDialog : public QDialog {
  Q_OBJECT

 public:
  AlarmsDialog(const std::vector<AlarmEvent>& events, const BeaconDecoder& decoder,
               char decimalSeparator, std::function<void(int record)> choose,
               QWidget* parent = nullptr);
  QTableWidget* Table() const { return table_; }

 private:
  QTableWidget* table_;
};

// Edit > "Channel Limits": the 43 channels with their two bands and N,
// each editable; OK saves the rows that changed. `save` sets one channel's
// limits (none: cleared) and says why not, if it could not.
class LimitsDialog : public QDialog {
  Q_OBJECT

 public:
  using Save =
      std::function<std::optional<std::string>(int channel, const std::optional<ChannelLimits>&)>;
  LimitsDialog(const LimitSet& limits, Save save, QWidget* parent = nullptr);
  QTableWidget* Table() const { return table_; }

  void accept() override;

 private:
  // A row's limits as typed, or why they are none.
  std::optional<ChannelLimits> RowLimits(int row, std::string& why) const;

  QTableWidget* table_;
  QLabel* problem_;
  Save save_;
  std::vector<std::string> shown_;  // each row's line as it was shown
};

}  // namespace vormak
