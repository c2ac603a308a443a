#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "decoding/channel_table.h"
#include "telemetry/channel_limits.h"

class QLabel;
class QTableWidget;

namespace vormak {

// View > "Alarms": every alarm raised and cleared in the table, all its
// columns in view; choosing one (a double-click or Enter) selects its
// channel and moves the selector to its record.
class AlarmsDialog : public QDialog {
  Q_OBJECT

 public:
  AlarmsDialog(const std::vector<AlarmEvent>& events, const BeaconDecoder& decoder,
               char decimalSeparator, std::function<void(int record, int channel)> choose,
               QWidget* parent = nullptr, const ChannelTable& table = ChannelTable());
  QTableWidget* Table() const { return table_; }

 private:
  QTableWidget* table_;
};

// Edit > "Channel Limits": the 43 channels with their two bands and N,
// each editable. Save checks every row first: with a cell it cannot read,
// that cell is marked, the problem named under the table and nothing is
// saved; otherwise `save` gets every row that changed at once and says why
// not, if it could not.
class LimitsDialog : public QDialog {
  Q_OBJECT

 public:
  using Save = std::function<std::optional<std::string>(const std::vector<LimitChange>&)>;
  // Every channel of `channels`, the derived ones after the 43.
  LimitsDialog(const LimitSet& limits, const ChannelTable& channels, Save save,
               QWidget* parent = nullptr);
  QTableWidget* Table() const { return table_; }
  // The cells marked as unreadable, as (row, column).
  std::vector<std::pair<int, int>> MarkedCells() const;

  void accept() override;

 private:
  // A row's limits as typed, or why they are none.
  std::optional<ChannelLimits> RowLimits(int row, std::string& why) const;
  // A row's cells that cannot be read, each with what it should say;
  // both ends of a band whose low lies above its high.
  std::vector<std::pair<int, std::string>> BadCells(int row) const;
  void Mark(int row, int column, const QString& why);
  void ClearMarks();

  ChannelTable channels_;
  QTableWidget* table_;
  QLabel* problem_;
  Save save_;
  std::vector<std::string> shown_;  // each row's line as it was shown
};

}  // namespace vormak
