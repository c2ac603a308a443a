#include "orbit/pass_prediction.h"

#include <charconv>
#include <cmath>

#include "decoding/reception_time.h"

namespace vormak {
namespace {

// Coarse enough to be quick, fine enough that no pass of a low orbit above
// a few degrees falls between two looks.
constexpr double kStepSeconds = 20;

class Sky {
 public:
  Sky(const Orbit& orbit, const Geodetic& station) : orbit_(orbit), station_(station) {}
  // The look from the station at a moment; none where the model fails.
  std::optional<LookAngles> At(double seconds) const {
    const auto point = orbit_.At(std::llround(seconds * 1000.0), station_);
    if (!point || !point->look) return std::nullopt;
    return point->look;
  }

 private:
  const Orbit& orbit_;
  const Geodetic& station_;
};

// Where the elevation crosses `level` between `below` and `above` (either
// order), to a hundredth of a second.
double Crossing(const Sky& sky, double below, double above, double level) {
  while (std::fabs(above - below) > 0.01) {
    const double middle = 0.5 * (below + above);
    const auto look = sky.At(middle);
    if (look && look->elevation >= level) {
      above = middle;
    } else {
      below = middle;
    }
  }
  return 0.5 * (below + above);
}

// Where the elevation is greatest between `lo` and `hi`, one hump between
// them, by golden sections to `precision` seconds.
double Highest(const Sky& sky, double lo, double hi, double precision) {
  constexpr double kGolden = 0.6180339887498949;
  while (hi - lo > precision) {
    const double a = hi - kGolden * (hi - lo), b = lo + kGolden * (hi - lo);
    const auto la = sky.At(a), lb = sky.At(b);
    if (!la || !lb) break;
    if (la->elevation < lb->elevation) {
      lo = a;
    } else {
      hi = b;
    }
  }
  return 0.5 * (lo + hi);
}

std::string Degrees(double value) {
  char text[32];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::string UtcSecond(double seconds) {
  return FormatUnixSecondsUtc(static_cast<std::int64_t>(std::llround(seconds)));
}

}  // namespace

PassSearch NextPasses(const Orbit& orbit, const Geodetic& station, double fromSeconds, int count,
                      double minElevation, double horizonDays) {
  PassSearch search;
  const Sky sky(orbit, station);
  const double end = fromSeconds + horizonDays * 86400.0;
  double t = fromSeconds;
  std::optional<LookAngles> look = sky.At(t);
  if (!look) {
    search.stopped = "the element set's model fails at " + UtcSecond(t);
    return search;
  }
  bool up = look->elevation >= minElevation;
  while (static_cast<int>(search.passes.size()) < count) {
    // Up to the next rise, past the rest of a pass under way.
    double last = t;
    for (;;) {
      last = t;
      t += kStepSeconds;
      if (t > end) {
        search.stopped =
            "no further pass within " + std::to_string(static_cast<int>(horizonDays)) + " days";
        return search;
      }
      look = sky.At(t);
      if (!look) {
        search.stopped = "the element set's model fails at " + UtcSecond(t);
        return search;
      }
      const bool nowUp = look->elevation >= minElevation;
      const bool rose = !up && nowUp;
      up = nowUp;
      if (rose) break;
    }
    PredictedPass pass;
    pass.aos = Crossing(sky, last, t, minElevation);
    // Through the pass to its set, the highest look kept.
    double best = t;
    double bestElevation = look->elevation;
    while (up) {
      last = t;
      t += kStepSeconds;
      look = sky.At(t);
      if (!look) {
        search.stopped = "the element set's model fails at " + UtcSecond(t);
        return search;
      }
      up = look->elevation >= minElevation;
      if (up && look->elevation > bestElevation) {
        best = t;
        bestElevation = look->elevation;
      }
    }
    pass.los = Crossing(sky, t, last, minElevation);
    pass.tca = Highest(sky, std::max(pass.aos, best - kStepSeconds),
                       std::min(pass.los, best + kStepSeconds), 0.01);
    if (const auto top = sky.At(pass.tca)) pass.maxElevation = top->elevation;
    if (const auto rise = sky.At(pass.aos)) pass.aosAzimuth = rise->azimuth;
    if (const auto set = sky.At(pass.los)) pass.losAzimuth = set->azimuth;
    search.passes.push_back(pass);
  }
  return search;
}

std::optional<Culmination> GreatestElevation(const Orbit& orbit, const Geodetic& station,
                                             double from, double to) {
  const Sky sky(orbit, station);
  if (to < from) std::swap(from, to);
  const double step = std::max(10.0, (to - from) / 500);
  std::optional<Culmination> best;
  for (double t = from;; t = std::min(t + step, to)) {
    if (const auto look = sky.At(t); look && (!best || look->elevation > best->elevation)) {
      best = Culmination{look->elevation, t};
    }
    if (t >= to) break;
  }
  if (!best) return best;
  // Around the best look, inside the span.
  const double when =
      Highest(sky, std::max(from, best->when - step), std::min(to, best->when + step), 0.1);
  if (const auto top = sky.At(when); top && top->elevation >= best->elevation) {
    best = Culmination{top->elevation, when};
  }
  return best;
}

void AppendPassPredictionHeader(std::string& out) {
  out += "aos;tca;los;max elevation;aos azimuth;los azimuth;duration;\r\n";
}

void AppendPassPredictionRow(std::string& out, const PredictedPass& pass) {
  out += UtcSecond(pass.aos) + ';' + UtcSecond(pass.tca) + ';' + UtcSecond(pass.los) + ';' +
         Degrees(pass.maxElevation) + ';' + Degrees(pass.aosAzimuth) + ';' +
         Degrees(pass.losAzimuth) + ';' +
         std::to_string(std::llround(pass.los) - std::llround(pass.aos)) + ";\r\n";
}

}  // namespace vormak
