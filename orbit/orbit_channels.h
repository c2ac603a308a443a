#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "decoding/extra_channels.h"
#include "orbit/orbit.h"

namespace vormak {

// The orbit as channels of every record with a reception time: Latitude,
// Longitude, Altitude and Sunlit, and with a station Elevation, Azimuth
// and Range. A record without a reception time, or where the set's model
// fails, has none of them. The on-board clock is not used. A table's
// values are computed when first asked for and kept (its records never
// change), all seven at once: they come from one position.
class OrbitChannels : public ExtraChannels {
 public:
  OrbitChannels(const Orbit& orbit, std::optional<Geodetic> station);

  int Count() const override { return station_ ? 7 : 4; }
  const std::string& Caption(int i) const override;
  const std::string& Unit(int i) const override;
  const std::string& Key(int i) const override;
  const std::string& Problem(int i) const override;
  std::string_view Group(int /*i*/) const override { return "Orbit"; }
  std::optional<std::string> ValueName(int i, double value) const override;
  // Large ranges are shared between two threads.
  void Evaluate(const BeaconDecoder& decoder, int first, int count,
                std::span<double> out) const override;
  void EvaluateBeacon(const BeaconBytes& bytes, std::optional<std::int64_t> rxMillis,
                      std::span<double> out) const override;

  // The orbit changed (a set added): what was kept goes.
  void Forget() const {
    const std::lock_guard lock(mutex_);
    keptTable_ = 0;
    kept_.clear();
  }

  static constexpr int kSunlit = 3;

 private:
  // The values at a moment into out[i * stride].
  void ValuesAt(std::optional<std::int64_t> millis, double* out, std::size_t stride) const;

  // Records 1 .. kept_.size() / 7 of table `keptTable_`, seven values each.
  void Keep(const BeaconDecoder& decoder, int upTo) const;

  const Orbit& orbit_;
  std::optional<Geodetic> station_;
  mutable std::mutex mutex_;
  mutable std::uint64_t keptTable_ = 0;
  mutable std::vector<double> kept_;
};

}  // namespace vormak
