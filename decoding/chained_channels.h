/*
 * Puts two channel sets behind one ExtraChannels interface: a call about one channel goes to the
 * set that holds its index, while an evaluation runs both sets, each on its own stretch of the
 * output.
 */
#pragma once

#include <vector>

#include "decoding/extra_channels.h"

namespace vormak {

// Two sets of extra channels as one, the second's numbered after the
// first's (the orbit's after the derived ones). Either may be null.
class ChainedChannels : public ExtraChannels {
 public:
  // Keeps the bare pointers without owning them, so both sets must outlive this object.
  ChainedChannels(const ExtraChannels* first, const ExtraChannels* second)
      : first_(first), second_(second) {}

  int Count() const override { return FirstCount() + (second_ != nullptr ? second_->Count() : 0); }
  const std::string& Caption(int i) const override { return Part(i)->Caption(Index(i)); }
  const std::string& Unit(int i) const override { return Part(i)->Unit(Index(i)); }
  const std::string& Key(int i) const override { return Part(i)->Key(Index(i)); }
  const std::string& Problem(int i) const override { return Part(i)->Problem(Index(i)); }
  std::string_view Group(int i) const override { return Part(i)->Group(Index(i)); }
  std::optional<std::string> ValueName(int i, double value) const override {
    return Part(i)->ValueName(Index(i), value);
  }
  void Evaluate(const BeaconDecoder& decoder, int first, int count,
                std::span<double> out) const override {
    // All the first set's values come before the second's: 3 channels over 100 records split at
    // 300. Widened before multiplying, so a large table can't overflow int.
    const auto split = static_cast<std::size_t>(FirstCount()) * static_cast<std::size_t>(count);
    if (first_ != nullptr) first_->Evaluate(decoder, first, count, out.subspan(0, split));
    if (second_ != nullptr) second_->Evaluate(decoder, first, count, out.subspan(split));
  }
  void EvaluateBeacon(const BeaconBytes& bytes, std::optional<std::int64_t> rxMillis,
                      std::span<double> out) const override {
    // One value a channel here, so the split is the first set's count itself.
    const auto split = static_cast<std::size_t>(FirstCount());
    if (first_ != nullptr) first_->EvaluateBeacon(bytes, rxMillis, out.subspan(0, split));
    if (second_ != nullptr) second_->EvaluateBeacon(bytes, rxMillis, out.subspan(split));
  }

 private:
  int FirstCount() const { return first_ != nullptr ? first_->Count() : 0; }
  // Needs 0 <= i < Count(): a larger i picks second_ even when it is null.
  const ExtraChannels* Part(int i) const { return i < FirstCount() ? first_ : second_; }
  // With 3 channels in the first set, 5 becomes the second's 2.
  int Index(int i) const { return i < FirstCount() ? i : i - FirstCount(); }

  const ExtraChannels* first_;
  const ExtraChannels* second_;
};

}  // namespace vormak
