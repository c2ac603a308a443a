#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbit/earth.h"
#include "orbit/sgp4.h"
#include "orbit/tle.h"

namespace vormak {

// Where the satellite was at a moment, and, with a station, how it saw it.
struct OrbitPoint {
  Geodetic where;
  bool sunlit = true;
  std::optional<LookAngles> look;
};

// One satellite's element sets, a history of many epochs or one: for a
// moment, the set whose epoch is the latest at or before it; before the
// first epoch, the first set.
class Orbit {
 public:
  explicit Orbit(std::vector<ElementSet> sets);
  // None where the set's model fails there (decay).
  std::optional<OrbitPoint> At(std::int64_t millis, const std::optional<Geodetic>& station) const;
  const ElementSet& SetFor(std::int64_t millis) const { return sets_[IndexFor(millis)]; }
  std::int64_t Norad() const { return sets_.front().norad; }
  const std::vector<ElementSet>& Sets() const { return sets_; }

 private:
  std::size_t IndexFor(std::int64_t millis) const;
  std::vector<ElementSet> sets_;  // by epoch
  std::vector<Sgp4> models_;
};

// The orbit of a file's sets: those of `norad` when given (the others left
// aside); without it the file must hold one satellite's sets. None, with the
// reason, when no set is left or several satellites are there.
struct OrbitReading {
  std::optional<Orbit> orbit;
  std::string error;
};
OrbitReading OrbitOf(const TleFile& file, const std::string& fileName,
                     std::optional<std::int64_t> norad);

}  // namespace vormak
