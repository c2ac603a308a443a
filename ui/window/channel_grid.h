#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "decoding/channel_catalogue.h"
#include "decoding/record_view.h"
#include "export/csv_export.h"
#include "telemetry/channel_limits.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace vormak {

class FormScaler;

// The "Beacon" frame: one row of option button, value box and unit label
// per channel, and the labels that describe the shown record. It shows
// what the record view holds.
class ChannelGrid : public QObject {
  Q_OBJECT

 public:
  ChannelGrid(QWidget* form, const RecordView& view);

  QGroupBox* Frame() const { return beaconFrame_; }
  QWidget* LastOption() const;  // where Tab leaves the channels
  QButtonGroup* Options() const { return buttons_; }
  void SetScaler(const FormScaler* scaler) { scaler_ = scaler; }

  // The catalogue's captions and units into the grid.
  void WriteCaptions();
  void ClearValues();
  // The value boxes and record labels from the view.
  void ShowView();
  // A value is shown whole: each box again at the form's present scale.
  void FitValues();
  // The chosen channel's box highlighted, its option button checked.
  void Highlight(int channel);
  void CheckOption(int channel);
  // The shown record's channels against their limits: a value out of them
  // in its level's colour with ▲ or ▼ before it, and said in words in its
  // tool tip and accessible description. All in limits: as without limits.
  void ShowLimits(const std::array<LimitCheck, kChannelCount>& checks);
  const LimitCheck& Check(int channel) const { return checks_[static_cast<std::size_t>(channel)]; }

  // Who heard the shown record, as the reception time's tool tip.
  void SetReceptionsNote(const QString& note);

  QString Caption(int channel) const;
  QString Unit(int channel) const;
  // "Battery Volt (V)", or the caption alone without a unit.
  QString CaptionWithUnit(int channel) const;
  ChannelTexts Captions() const;
  ChannelTexts Units() const;

 signals:
  void ChannelClicked(int channel);

 private:
  void FitValueBox(int channel);
  void PaintBox(int channel);
  // "Battery Volt 6.52 V, below critical low 6.8"; empty in limits.
  QString LimitText(int channel) const;

  const RecordView& view_;
  std::array<LimitCheck, kChannelCount> checks_{};
  int selected_ = -1;  // none highlighted yet
  const FormScaler* scaler_ = nullptr;
  QGroupBox* beaconFrame_ = nullptr;
  QButtonGroup* buttons_ = nullptr;
  std::array<QRadioButton*, kChannelCount> channelOptions_{};
  std::array<QLineEdit*, kChannelCount> valueBoxes_{};
  std::array<QLabel*, kChannelCount> unitLabels_{};
  QLabel* obcTime_ = nullptr;
  QLabel* lastResetTime_ = nullptr;
  QLabel* rxTime_ = nullptr;
  QLabel* beaconId_ = nullptr;
  QLabel* lastCmdTime_ = nullptr;
};

}  // namespace vormak
