/*
 * Serves orbit values as channels, for a range of table records or for a single beacon. Both ways
 * end in ValuesAt; table records pass through Keep, which stores the values from record 1 to the
 * highest asked for and extends that run as needed. The store belongs to one table at a time and
 * is guarded by the mutex.
 */
#include "orbit/orbit_channels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace vormak {
namespace {

struct Described {
  std::string caption, unit, key;
};
// The order is a contract: ValuesAt writes by these positions, kSunlit is one of them, and the
// station's three come last because Count cuts them off without a station.
const Described kOrbitChannels[] = {
    {"Latitude", "deg", "latitude"},   {"Longitude", "deg", "longitude"},
    {"Altitude", "km", "altitude"},    {"Sunlit", "", "sunlit"},
    {"Elevation", "deg", "elevation"}, {"Azimuth", "deg", "azimuth"},
    {"Range", "km", "range"},
};
const std::string kNoProblem;
constexpr int kSharedFrom = 20000;  // records: fewer are not worth a thread

}  // namespace

// The orbit is held by reference and must outlive this object.
OrbitChannels::OrbitChannels(const Orbit& orbit, std::optional<Geodetic> station)
    : orbit_(orbit), station_(station) {}

const std::string& OrbitChannels::Caption(int i) const {
  return kOrbitChannels[static_cast<std::size_t>(i)].caption;
}
const std::string& OrbitChannels::Unit(int i) const {
  return kOrbitChannels[static_cast<std::size_t>(i)].unit;
}
const std::string& OrbitChannels::Key(int i) const {
  return kOrbitChannels[static_cast<std::size_t>(i)].key;
}
const std::string& OrbitChannels::Problem(int /*i*/) const { return kNoProblem; }

std::optional<std::string> OrbitChannels::ValueName(int i, double value) const {
  // NaN is unequal to 0 and would otherwise be named Sunlit.
  if (i != kSunlit || std::isnan(value)) return std::nullopt;
  return value != 0 ? "Sunlit" : "Eclipse";
}

void OrbitChannels::ValuesAt(std::optional<std::int64_t> millis, double* out,
                             std::size_t stride) const {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  const std::optional<OrbitPoint> point = millis ? orbit_.At(*millis, station_) : std::nullopt;
  const int count = Count();
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i) * stride] = none;
  if (!point) return;
  out[0] = point->where.latitude;
  out[stride] = point->where.longitude;
  out[2 * stride] = point->where.altitude;
  out[3 * stride] = point->sunlit ? 1.0 : 0.0;
  if (station_ && point->look) {
    out[4 * stride] = point->look->elevation;
    out[5 * stride] = point->look->azimuth;
    out[6 * stride] = point->look->range;
  }
}

// The caller must hold the mutex.
void OrbitChannels::Keep(const BeaconDecoder& decoder, int upTo) const {
  constexpr std::size_t kValues = 7;
  if (decoder.TableId() != keptTable_) {
    keptTable_ = decoder.TableId();
    kept_.clear();
  }
  // 70 kept values are 10 records, so a call up to 15 computes only 11 to 15.
  const auto have = static_cast<int>(kept_.size() / kValues);
  if (upTo <= have) return;
  // Sized before the second thread starts: both write through data(), which must not move
  // meanwhile.
  kept_.resize(static_cast<std::size_t>(upTo) * kValues);
  const auto run = [&](int from, int to) {
    for (int r = from; r <= to; ++r) {
      ValuesAt(decoder.RxMillis(r), kept_.data() + static_cast<std::size_t>(r - 1) * kValues, 1);
    }
  };
  const int first = have + 1;
  if (upTo - first + 1 < kSharedFrom) {
    run(first, upTo);
    return;
  }
  // From 1 to 20000 the middle is 10000; the halves share no element, so the writes need no lock
  // between them.
  const int middle = first + (upTo - first) / 2;
  std::thread other([&] { run(middle + 1, upTo); });
  run(first, middle);
  other.join();
}

void OrbitChannels::Evaluate(const BeaconDecoder& decoder, int first, int count,
                             std::span<double> out) const {
  constexpr std::size_t kValues = 7;
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  std::fill(out.begin(), out.end(), none);
  const int last = std::min(first + count - 1, decoder.RecordCount());
  if (first < 1 || last < first) return;
  // Held through the copy as well, since another call may resize or clear the store.
  const std::lock_guard lock(mutex_);
  Keep(decoder, last);
  const auto stride = static_cast<std::size_t>(count);
  for (int r = first; r <= last; ++r) {
    const double* values = kept_.data() + static_cast<std::size_t>(r - 1) * kValues;
    const auto k = static_cast<std::size_t>(r - first);
    // One channel after another, `count` places each: with a count of 100, channel 2 of the sixth
    // record goes to out[205].
    for (int i = 0; i < Count(); ++i) out[static_cast<std::size_t>(i) * stride + k] = values[i];
  }
}

void OrbitChannels::EvaluateBeacon(const BeaconBytes& /*bytes*/,
                                   std::optional<std::int64_t> rxMillis,
                                   std::span<double> out) const {
  // A lone beacon has no place in the store, so it is computed afresh and needs no lock.
  ValuesAt(rxMillis, out.data(), 1);
}

}  // namespace vormak
