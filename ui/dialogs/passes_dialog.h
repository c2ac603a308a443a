#pragma once

#include <QDialog>
#include <functional>

#include "decoding/channel_table.h"
#include "orbit/orbit.h"
#include "telemetry/pass_list.h"

class QLabel;
class QTableWidget;

namespace vormak {

// Where the orbit and the station are known: the next pass above the list,
// and each pass's greatest elevation.
struct PassSky {
  const Orbit* orbit = nullptr;
  std::optional<Geodetic> station;
  double now = 0;  // seconds since 1970
};

// View > "Passes…": every pass of the table with its times, beacons,
// stations, alarms and the selected channel's least, mean and greatest
// value; choosing one (a double-click or Enter) shows it.
class PassesDialog : public QDialog {
  Q_OBJECT

 public:
  using Choose = std::function<void(const PassFigures& pass)>;
  PassesDialog(Choose choose, QWidget* parent = nullptr);
  // The passes again (ranges of `channel`, the only one asked for).
  void Show(const PassList& list, const ChannelTable& table, int channel, char decimalSeparator,
            const PassSky& sky = PassSky());
  QTableWidget* Table() const { return table_; }

 private:
  Choose choose_;
  QTableWidget* table_;
  QLabel* note_;
  QLabel* next_;
  std::vector<PassFigures> passes_;
};

// "12:05" of a pass ten minutes long and more, "1:02:03" past an hour.
QString DurationText(std::int64_t seconds);

}  // namespace vormak
