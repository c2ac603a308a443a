/*
 * Picks the element set that applies to a moment and runs its model to a position, sunlight and
 * look angles. OrbitOf filters a file's sets down to one satellite and builds the Orbit, whose
 * constructor sorts them and makes a model for each. Sets and models share their index, so neither
 * may be reordered alone.
 */
#include "orbit/orbit.h"

#include <algorithm>
#include <set>

namespace vormak {

Orbit::Orbit(std::vector<ElementSet> sets) : sets_(std::move(sets)) {
  // Stable, so of sets with equal epochs the later in the file stays last, and IndexFor picks that
  // one.
  std::stable_sort(sets_.begin(), sets_.end(), [](const ElementSet& a, const ElementSet& b) {
    return a.epochJulian < b.epochJulian;
  });
  models_.reserve(sets_.size());
  for (const ElementSet& set : sets_) models_.emplace_back(set.elements);
}

std::size_t Orbit::IndexFor(std::int64_t millis) const {
  // The first set whose epoch lies after the moment; the one before it.
  const auto after =
      std::upper_bound(sets_.begin(), sets_.end(), millis,
                       [](std::int64_t t, const ElementSet& set) { return t < set.epochMillis; });
  // With epochs at 100, 200 and 300, a moment of 200 gives index 1 and one of 50 gives 0.
  return after == sets_.begin() ? 0 : static_cast<std::size_t>(after - sets_.begin() - 1);
}

std::optional<OrbitPoint> Orbit::At(std::int64_t millis,
                                    const std::optional<Geodetic>& station) const {
  const std::size_t i = IndexFor(millis);
  const double julian = JulianDateOfMillis(static_cast<double>(millis));
  const double minutes = (julian - sets_[i].epochJulian) * 1440.0;
  const std::optional<TemeState> state = models_[i].Propagate(minutes);
  if (!state) return std::nullopt;
  const Vec3 fixed = EarthFixed(state->r, julian);
  OrbitPoint point;
  point.where = GeodeticOf(fixed);
  // The Sun's direction does not turn with the Earth, so the test takes the TEME position, not the
  // fixed one.
  point.sunlit = Sunlit(state->r, SunAt(julian));
  if (station) point.look = LookFrom(*station, fixed);
  return point;
}

OrbitReading OrbitOf(const TleFile& file, const std::string& fileName,
                     std::optional<std::int64_t> norad) {
  OrbitReading reading;
  std::vector<ElementSet> sets;
  std::set<std::int64_t> numbers;
  for (const ElementSet& set : file.sets) {
    numbers.insert(set.norad);
    if (!norad || set.norad == *norad) sets.push_back(set);
  }
  if (!norad && numbers.size() > 1) {
    std::string listed;
    for (const std::int64_t n : numbers) listed += (listed.empty() ? "" : ", ") + std::to_string(n);
    reading.error = fileName + " holds the sets of several satellites (" + listed +
                    "): give the one meant with its NORAD number";
    return reading;
  }
  if (sets.empty()) {
    reading.error =
        fileName + (norad ? " holds no element set of satellite " + std::to_string(*norad)
                          : " holds no element set");
    return reading;
  }
  // At least one set is certain here, which At, SetFor and Norad rely on: they index without a
  // check.
  reading.orbit.emplace(std::move(sets));
  return reading;
}

}  // namespace vormak
