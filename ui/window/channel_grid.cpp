#include "ui/window/channel_grid.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/common/form_look.h"
#include "ui/common/qt_text.h"
#include "ui/window/fit_text.h"
#include "ui/window/form_scaler.h"

namespace vormak {
namespace {

// This channel's value is written in grey instead of black. The constructor and PaintBox() both
// use it, so that the first repaint doesn't change the colour.
constexpr int kGreyChannel = 14;

}  // namespace

ChannelGrid::ChannelGrid(QWidget* form, const RecordView& view) : QObject(form), view_(view) {
  const QFont plain = WindowFont(kDesignPoints);
  beaconFrame_ = new QGroupBox("Beacon", form);
  DrawClassicFrame(beaconFrame_);
  beaconFrame_->setObjectName("BeaconFrame");
  beaconFrame_->setGeometry(Geometry(layout::kBeaconFrame));
  beaconFrame_->setFont(WindowFont(kDesignPoints, true));
  Paint(beaconFrame_, kFormBackground, kGreyText);

  buttons_ = new QButtonGroup(this);
  for (std::size_t row = 0; row < layout::kGridRows.size(); ++row) {
    const int y = layout::kRowPitch * static_cast<int>(row + 1);
    for (std::size_t column = 0; column < layout::kGridColumns.size(); ++column) {
      const int channel = layout::kGridRows[row][column];
      if (channel < 0) continue;
      const layout::GridColumn& x = layout::kGridColumns[column];
      const auto ch = static_cast<std::size_t>(channel);
      const QString suffix = QString("_%1").arg(channel);
      const ChannelInfo& info = Channel(channel);

      auto* option = new QRadioButton(beaconFrame_);
      option->setObjectName("ChannelOption" + suffix);
      option->setGeometry(Geometry(x.option, y, layout::kOption));
      option->setFont(plain);
      Paint(option, kFormBackground, kBlack);
      buttons_->addButton(option, channel);
      channelOptions_[ch] = option;

      auto* value = new QLineEdit(beaconFrame_);
      value->setObjectName("ChannelValue" + suffix);
      value->setGeometry(Geometry(x.value, y, layout::kValue));
      value->setReadOnly(true);
      value->setFocusPolicy(Qt::ClickFocus);  // read, not typed into: no Tab stop
      value->setAccessibleName(FromBytes(info.caption));
      value->setFont(plain);
      value->setTextMargins(0, 0, 0, 0);
      Paint(value, kFormBackground, channel == kGreyChannel ? kGreyText : kBlack);
      valueBoxes_[ch] = value;

      auto* unit = new QLabel(beaconFrame_);
      unit->setObjectName("ChannelUnit" + suffix);
      unit->setGeometry(Geometry(x.unit, y, layout::kUnit));
      unit->setFont(plain);
      unit->setAccessibleName(FromBytes(info.caption) + (info.unit.empty()
                                                             ? QString(", no unit")
                                                             : ", unit " + FromBytes(info.unit)));
      Paint(unit, kFormBackground, kBlack);
      unitLabels_[ch] = unit;
    }
  }
  connect(buttons_, &QButtonGroup::idClicked, this, &ChannelGrid::ChannelClicked);

  const auto makeLabel = [&](const char* name, const layout::Rect& rect, const QFont& font,
                             const QColor& color) {
    auto* label = new QLabel(beaconFrame_);
    label->setObjectName(name);
    label->setGeometry(Geometry(rect));
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    Paint(label, kFormBackground, color);
    return label;
  };
  const QFont bold = WindowFont(kDesignPoints, true);
  beaconId_ = makeLabel("BeaconId", layout::kBeaconId, bold, kNavyText);
  makeLabel("RxTimeCaption", layout::kRxTimeCaption, plain, kBlack)->setText("RX Time: ");
  rxTime_ = makeLabel("RxTime", layout::kRxTime, bold, kBlack);
  obcTime_ = makeLabel("ObcTime", layout::kObcTime, plain, kBlack);
  lastResetTime_ = makeLabel("LastResetTime", layout::kLastResetTime, plain, kBlack);
  lastCmdTime_ = makeLabel("LastCmdTime", layout::kLastCmdTime, plain, kBlack);
}

QWidget* ChannelGrid::LastOption() const { return channelOptions_[40]; }

void ChannelGrid::WriteCaptions() {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ChannelInfo& info = Channel(ch);
    const auto i = static_cast<std::size_t>(ch);
    channelOptions_[i]->setText(FromBytes(info.caption));
    if (!info.unit.empty()) unitLabels_[i]->setText(FromBytes(info.unit));
  }
}

void ChannelGrid::ClearValues() {
  for (QLineEdit* box : valueBoxes_) box->clear();
}

void ChannelGrid::ShowView() {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    QLineEdit* edit = valueBoxes_[static_cast<std::size_t>(ch)];
    const LimitCheck& check = checks_[static_cast<std::size_t>(ch)];
    // The side a value left, so colour is not the only cue.
    const QString mark = check.level == LimitLevel::InLimits ? QString()
                         : check.side == LimitSide::High     ? QString("\u25B2 ")
                                                             : QString("\u25BC ");
    edit->setText(mark + FromBytes(view_.Box(ch).text));
    edit->setCursorPosition(0);
    FitValueBox(ch);
  }
  rxTime_->setText(FromBytes(view_.Label(RecordLabel::RxTime)));
  beaconId_->setText(FromBytes(view_.Label(RecordLabel::BeaconId)));
  obcTime_->setText(FromBytes(view_.Label(RecordLabel::ObcTime)));
  lastResetTime_->setText(FromBytes(view_.Label(RecordLabel::LastResetTime)));
  lastCmdTime_->setText(FromBytes(view_.Label(RecordLabel::LastCmdTime)));
}

// To be called after the form's scale changes, as the fonts are worked out from the scaler's
// present factor.
void ChannelGrid::FitValues() {
  for (int ch = 0; ch < kChannelCount; ++ch) FitValueBox(ch);
}

void ChannelGrid::FitValueBox(int channel) {
  QLineEdit* edit = valueBoxes_[static_cast<std::size_t>(channel)];
  const double factor = scaler_ != nullptr ? scaler_->Factor() : 1;
  const QFont base = scaler_ != nullptr ? scaler_->ScaledFont(WindowFont(kDesignPoints))
                                        : WindowFont(kDesignPoints);
  vormak::FitValueBox(*edit, base, kSmallestValuePoints * factor,
                      FromBytes(view_.Box(channel).toolTip), LimitText(channel));
}

QString ChannelGrid::LimitText(int channel) const {
  const LimitCheck& check = checks_[static_cast<std::size_t>(channel)];
  if (check.level == LimitLevel::InLimits) return {};
  const QString unit = Unit(channel);
  // Takes the value from the view and not from the box, whose text may begin with a mark.
  return Caption(channel) + " " + FromBytes(view_.Box(channel).text) +
         (unit.isEmpty() ? QString() : " " + unit) + ", " + FromBytes(LimitCheckText(check));
}

void ChannelGrid::ShowLimits(const std::array<LimitCheck, kChannelCount>& checks) {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    // Only level and side count as a change. If a check differs in anything else it is stored
    // without a repaint, and the next FitValueBox() puts it into words.
    const bool changed = checks[i].level != checks_[i].level || checks[i].side != checks_[i].side;
    // Stored before painting, since PaintBox() reads checks_.
    checks_[i] = checks[i];
    if (changed) PaintBox(ch);
  }
}

void ChannelGrid::PaintBox(int channel) {
  PaintValueBox(valueBoxes_[static_cast<std::size_t>(channel)],
                {checks_[static_cast<std::size_t>(channel)].level, channel == selected_,
                 selected_ >= 0, channel == kGreyChannel ? kGreyText : kBlack});
}

void ChannelGrid::Highlight(int channel) {
  selected_ = channel;
  // Every box is painted again, not just the old and new choice, because each one's look also
  // depends on whether anything is chosen. A derived channel counts as chosen although no box here
  // matches it.
  for (int ch = 0; ch < kChannelCount; ++ch) PaintBox(ch);
  CheckOption(channel);
}

void ChannelGrid::CheckOption(int channel) {
  // A derived channel's option is in the group too.
  if (QAbstractButton* option = buttons_->button(channel)) option->setChecked(true);
}

void ChannelGrid::SetReceptionsNote(const QString& note) { rxTime_->setToolTip(note); }

QString ChannelGrid::Caption(int channel) const {
  return channelOptions_[static_cast<std::size_t>(channel)]->text();
}

QString ChannelGrid::Unit(int channel) const {
  return unitLabels_[static_cast<std::size_t>(channel)]->text();
}

QString ChannelGrid::CaptionWithUnit(int channel) const {
  const QString unit = Unit(channel);
  return unit.isEmpty() ? Caption(channel) : Caption(channel) + " (" + unit + ")";
}

// Read from the buttons, so these texts are the ones on screen; before WriteCaptions() they are
// empty.
ChannelTexts ChannelGrid::Captions() const {
  ChannelTexts captions;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    captions[static_cast<std::size_t>(ch)] = ToBytes(Caption(ch));
  }
  return captions;
}

ChannelTexts ChannelGrid::Units() const {
  ChannelTexts units;
  for (int ch = 0; ch < kChannelCount; ++ch)
    units[static_cast<std::size_t>(ch)] = ToBytes(Unit(ch));
  return units;
}

}  // namespace vormak
