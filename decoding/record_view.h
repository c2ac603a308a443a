#pragma once

#include <array>
#include <string>

#include "decoding/beacon_decoder.h"

namespace vormak {

// What one value box of the channel grid shows.
struct ValueBox {
  std::string text;
  std::string toolTip;
};

// The labels under the channel grid that describe the shown record.
enum class RecordLabel { RxTime, BeaconId, ObcTime, LastResetTime, LastCmdTime };
inline constexpr int kRecordLabelCount = 5;

// The record selector: minimum 1, maximum the record count. It never points
// outside the table; with an empty table it stands at 1 of 0.
class RecordSelector {
 public:
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }
  // Returns true when the new maximum pulled the position down.
  bool SetMaximum(int maximum);
  void MoveTo(int position);
  // "#3 / 120"
  std::string PositionText() const;

 private:
  int position_ = 1;
  int maximum_ = 0;
};

// The record view without widgets: the texts and tool tips of the 43 value
// boxes, the five record labels and the selector, as the window shows them.
// Texts persist from record to record exactly as the display rules leave
// them, so this object, not the record, is what the report prints.
class RecordView {
 public:
  explicit RecordView(char decimalSeparator = '.') : separator_(decimalSeparator) {}

  char DecimalSeparator() const { return separator_; }
  const ValueBox& Box(int channel) const { return boxes_[static_cast<std::size_t>(channel)]; }
  const std::string& Label(RecordLabel label) const {
    return labels_[static_cast<std::size_t>(label)];
  }
  const RecordSelector& Selector() const { return selector_; }

  // What an open command does before reading: value texts are emptied,
  // tool tips stay.
  void ClearTexts();

  // Sets the selector's maximum to the table's size; true when that pulled
  // the position down.
  bool FollowTable(const BeaconDecoder& decoder) {
    return selector_.SetMaximum(decoder.RecordCount());
  }
  // FollowTable, then shows the record under the selector.
  void ShowPosition(const BeaconDecoder& decoder);
  // ShowPosition as it was when the table held only its first `records`
  // records: a table read into a place of its own is shown file by file
  // once it is the window's.
  void ShowPositionAt(const BeaconDecoder& decoder, int records);
  // Moves the selector (held within the table) and shows that record.
  void MoveTo(int position, const BeaconDecoder& decoder);

  // The record under the selector; the empty record while the table is
  // empty, never one left in memory by an earlier load.
  BeaconRecord CurrentRecord(const BeaconDecoder& decoder) const;

  // Applies every channel's display rule and writes the record labels.
  void ShowRecord(const BeaconRecord& record);

 private:
  char separator_;
  std::array<ValueBox, kChannelCount> boxes_{};
  std::array<std::string, kRecordLabelCount> labels_{};
  RecordSelector selector_;
};

}  // namespace vormak
