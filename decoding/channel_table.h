#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decoding/beacon_decoder.h"
#include "decoding/extra_channels.h"

namespace vormak {

// The 43 channels and the extra ones numbered after them, as everything
// that names a channel or reads its values sees them.
class ChannelTable {
 public:
  ChannelTable() = default;
  explicit ChannelTable(const ExtraChannels* extra) : extra_(extra) {}
  int Count() const { return kChannelCount + ExtraCount(); }
  int ExtraCount() const { return extra_ != nullptr ? extra_->Count() : 0; }
  bool Has(int channel) const { return channel >= 0 && channel < Count(); }
  bool IsExtra(int channel) const { return channel >= kChannelCount; }
  const ExtraChannels* Extra() const { return extra_; }

  std::string_view Caption(int channel) const;
  std::string_view Unit(int channel) const;
  std::string Key(int channel) const;
  // Whole numbers or names only: the raw readings.
  bool WholeNumbers(int channel) const;
  // A channel named by its number or its key; none for neither.
  std::optional<int> Named(std::string_view text) const;

  // One channel's values of records first .. first + values.size() - 1.
  void Values(const BeaconDecoder& decoder, int channel, int first, std::span<double> values) const;
  double Value(const BeaconDecoder& decoder, int record, int channel) const;

 private:
  const ExtraChannels* extra_ = nullptr;
};

}  // namespace vormak
