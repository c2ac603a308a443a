/*
 * Turns the decoded record under a selector into the texts a window shows. The selector's position
 * is clamped first, then the record is fetched, or the empty one when the position lies past the
 * table, and ShowRecord applies it. That step replaces a box's text or tool tip just where the
 * display rule returns one, so the boxes also depend on the records shown before.
 */
#include "decoding/record_view.h"

#include <algorithm>

namespace vormak {

bool RecordSelector::SetMaximum(int maximum) {
  // Set before MoveTo, which clamps against it: from position 120, a maximum of 50 gives position
  // 50 and true.
  maximum_ = std::max(maximum, 0);
  const int before = position_;
  MoveTo(position_);
  return position_ != before;
}

void RecordSelector::MoveTo(int position) {
  position_ = std::clamp(position, 1, std::max(maximum_, 1));
}

std::string RecordSelector::PositionText() const {
  std::string text = "#";
  text += std::to_string(position_);
  text += " / ";
  text += std::to_string(maximum_);
  return text;
}

void RecordView::ClearTexts() {
  for (ValueBox& box : boxes_) box.text.clear();
}

void RecordView::ShowPosition(const BeaconDecoder& decoder) {
  FollowTable(decoder);
  ShowRecord(CurrentRecord(decoder));
}

void RecordView::ShowPositionAt(const BeaconDecoder& decoder, int records) {
  selector_.SetMaximum(records);
  const int position = selector_.Position();
  // The position is 1 even for zero records, so the test against `records` is what picks the empty
  // record then.
  ShowRecord(position >= 1 && position <= records && position <= decoder.RecordCount()
                 ? decoder.Record(position)
                 : EmptyRecord());
}

void RecordView::MoveTo(int position, const BeaconDecoder& decoder) {
  selector_.MoveTo(position);
  ShowRecord(CurrentRecord(decoder));
}

BeaconRecord RecordView::CurrentRecord(const BeaconDecoder& decoder) const {
  const int position = selector_.Position();
  if (position < 1 || position > decoder.RecordCount()) return EmptyRecord();
  return decoder.Record(position);
}

void RecordView::ShowRecord(const BeaconRecord& record) {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    RenderedValue rendered =
        RenderValue(ch, record.Values[static_cast<std::size_t>(ch)], separator_);
    ValueBox& box = boxes_[static_cast<std::size_t>(ch)];
    if (rendered.text) box.text = std::move(*rendered.text);
    if (rendered.toolTip) box.toolTip = std::move(*rendered.toolTip);
  }
  auto label = [this](RecordLabel which) -> std::string& {
    return labels_[static_cast<std::size_t>(which)];
  };
  // Nineteen characters hold "YYYY-MM-DD HH:MM:SS"; anything after the seconds is cut, and a
  // shorter text stays whole.
  label(RecordLabel::RxTime) = record.RxTime.substr(0, 19);
  label(RecordLabel::BeaconId) = record.BeaconId;
  label(RecordLabel::ObcTime) = std::string("OBC Time: ").append(record.ObcTime);
  label(RecordLabel::LastResetTime) = std::string("Last Reset Time: ").append(record.LastResetTime);
  label(RecordLabel::LastCmdTime) = std::string("Last Cmd Time: ").append(record.LastCmdTime);
}

}  // namespace vormak
