#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbit/orbit.h"

namespace vormak {

// A pass over the station: rise and set where the elevation crosses the
// least elevation asked for (no refraction), and the greatest elevation
// between them.
struct PredictedPass {
  double aos = 0;  // seconds since 1970, UTC
  double tca = 0;
  double los = 0;
  double maxElevation = 0;
  double aosAzimuth = 0;
  double losAzimuth = 0;
};

// The next `count` passes that rise after `fromSeconds`; a pass under way
// at `fromSeconds` is not one of them. The search ends after `horizonDays`,
// or where the model fails; `stopped` says why when fewer were found.
struct PassSearch {
  std::vector<PredictedPass> passes;
  std::string stopped;
};
PassSearch NextPasses(const Orbit& orbit, const Geodetic& station, double fromSeconds, int count,
                      double minElevation, double horizonDays = 30);

// The greatest elevation from `from` to `to` (seconds) and when, to the
// second; none where the model fails throughout.
struct Culmination {
  double elevation = 0;
  double when = 0;
};
std::optional<Culmination> GreatestElevation(const Orbit& orbit, const Geodetic& station,
                                             double from, double to);

// "aos;tca;los;max elevation;aos azimuth;los azimuth;duration;" and a row a
// pass: UTC times to the second, degrees with one decimal, the duration in
// seconds.
void AppendPassPredictionHeader(std::string& out);
void AppendPassPredictionRow(std::string& out, const PredictedPass& pass);

}  // namespace vormak
