#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decoding/beacon_decoder.h"

namespace vormak {

// Channels beyond the 43, computed from a record's values and clocks: they
// are numbered from kChannelCount on, and each has a caption, a unit and a
// key as the 43 have. The core names them; what computes them is another
// library's.
class ExtraChannels {
 public:
  virtual ~ExtraChannels() = default;
  virtual int Count() const = 0;
  virtual const std::string& Caption(int i) const = 0;  // i from 0
  virtual const std::string& Unit(int i) const = 0;
  virtual const std::string& Key(int i) const = 0;
  // Why a channel has no values (a line that cannot be used); empty when it
  // has.
  virtual const std::string& Problem(int i) const = 0;
  // The values of records first .. first + count - 1 (from 1), channel after
  // channel: out[i * count + k] is channel i of record first + k. A value
  // that is no finite number is none: NaN.
  virtual void Evaluate(const BeaconDecoder& decoder, int first, int count,
                        std::span<double> out) const = 0;
  // The values of one beacon outside any table (as a live session publishes
  // it): out[i] is channel i.
  virtual void EvaluateBeacon(const BeaconBytes& bytes, std::optional<std::int64_t> rxMillis,
                              std::span<double> out) const = 0;
  // The group a channel is shown in ("Derived", "Orbit"), and a name its
  // value is shown by, where it has one ("Eclipse" for a sunlit of 0).
  virtual std::string_view Group(int /*i*/) const { return "Derived"; }
  virtual std::optional<std::string> ValueName(int /*i*/, double /*value*/) const {
    return std::nullopt;
  }
};

}  // namespace vormak
