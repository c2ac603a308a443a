#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "decoding/channel_table.h"
#include "telemetry/channel_limits.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace vormak {

class FormScaler;

// The frames under the grid, one a group of extra channels ("Derived",
// "Orbit"): a row of option button, value box and unit per channel, three
// to a line as in the grid, the options in the grid's group so that one
// channel is chosen among all. None without extra channels.
class DerivedBoxes : public QObject {
  Q_OBJECT

 public:
  // `options`: the grid's option group; derived channels join it under
  // their numbers.
  DerivedBoxes(QWidget* form, QButtonGroup* options, const ChannelTable& table, int top);

  // The frames, top to bottom; none without extra channels.
  const std::vector<QGroupBox*>& Frames() const { return frames_; }
  // The frames' height in twips, 0 without them.
  int DesignHeight() const;
  QWidget* LastOption() const;
  // Fonts follow the form's scale; a value too long for its box is shown
  // smaller, whole.
  void SetScaler(const FormScaler* scaler) { scaler_ = scaler; }
  void FitValues();

  // The record's values, two decimals, in their limits' colours.
  void Show(const BeaconDecoder& decoder, int record, const LimitSet& limits,
            char decimalSeparator);
  void Clear();
  // The chosen channel's box highlighted (-1 or one of the 43: none here).
  void Highlight(int channel);
  int OutOfLimits() const;

 private:
  struct Row {
    QRadioButton* option;
    QLineEdit* value;
    QLabel* unit;
    LimitCheck check;
    QString text;
  };
  void Paint(int i);
  static int FrameHeight(int channels);
  static constexpr int kFrameGap = 60;  // twips between two frames
  void FitValue(const Row& row);

  ChannelTable table_;
  const FormScaler* scaler_ = nullptr;
  std::vector<QGroupBox*> frames_;
  std::vector<Row> rows_;
  int selected_ = -1;
};

}  // namespace vormak
