#pragma once

#include <optional>
#include <string>
#include <vector>

#include "decoding/extra_channels.h"
#include "orbit/orbit.h"

namespace vormak {

// The orbit as channels of every record with a reception time: Latitude,
// Longitude, Altitude and Sunlit, and with a station Elevation, Azimuth
// and Range. A record without a reception time, or where the set's model
// fails, has none of them. The on-board clock is not used.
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

  static constexpr int kSunlit = 3;

 private:
  // The values at a moment into out[i * stride].
  void ValuesAt(std::optional<std::int64_t> millis, double* out, std::size_t stride) const;

  const Orbit& orbit_;
  std::optional<Geodetic> station_;
};

}  // namespace vormak
