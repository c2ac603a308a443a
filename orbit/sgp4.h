#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vormak {

// One element set's mean elements as SGP4 takes them: angles in radians,
// mean motion in radians a minute, the epoch in days since 1949-12-31 0h UTC.
struct MeanElements {
  double epoch = 0;
  double bstar = 0;
  double ndot = 0;   // rad/min²
  double nddot = 0;  // rad/min³
  double ecco = 0;
  double argpo = 0;
  double inclo = 0;
  double mo = 0;
  double noKozai = 0;  // rad/min
  double nodeo = 0;
};

// A position and velocity in the TEME frame, km and km/s.
struct TemeState {
  std::array<double, 3> r{};
  std::array<double, 3> v{};
};

// SGP4 and its deep-space part as Vallado, Crawford, Hujsak and Kelso
// published them ("Revisiting Spacetrack Report #3", AIAA 2006-6753), with
// the WGS-72 constants and the improved operation mode.
class Sgp4 {
 public:
  // Why the model cannot go on, as the paper numbers it: 1 mean
  // eccentricity out of range, 2 mean motion below zero, 3 perturbed
  // eccentricity out of range, 4 semi-latus rectum below zero, 6 decayed.
  enum class Error {
    None = 0,
    Eccentricity = 1,
    MeanMotion = 2,
    Perturbed = 3,
    SemiLatus = 4,
    Decayed = 6
  };

  explicit Sgp4(const MeanElements& elements);
  // The state `minutes` after the epoch; none where the model fails, `error`
  // saying how.
  std::optional<TemeState> Propagate(double minutes, Error* error = nullptr) const;
  // Whether the model failed already at its epoch.
  Error InitError() const { return initError_; }
  // Greenwich sidereal time at the epoch, radians.
  double EpochSiderealTime() const { return s_.gsto; }
  bool DeepSpace() const { return s_.method == 'd'; }

  // Greenwich mean sidereal time (IAU 1982) of a UT1 Julian date, radians.
  static double SiderealTime(double julianDate);

 private:
  struct State {
    // Constants.
    double tumin, mu, radiusearthkm, xke, j2, j3, j4, j3oj2;
    // Elements.
    double bstar, ecco, argpo, inclo, mo, noKozai, nodeo, noUnkozai;
    // Near earth.
    int isimp;
    char method;
    double aycof, con41, cc1, cc4, cc5, d2, d3, d4, delmo, eta, argpdot, omgcof, sinmao, t2cof,
        t3cof, t4cof, t5cof, x1mth2, x7thm1, mdot, nodedot, xlcof, xmcof, nodecf;
    // Deep space.
    int irez;
    double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433, dedt, del1, del2,
        del3, didt, dmdt, dnodt, domdt, e3, ee2, peo, pgho, pho, pinco, plo, se2, se3, sgh2, sgh3,
        sgh4, sh2, sh3, si2, si3, sl2, sl3, sl4, gsto, xfact, xgh2, xgh3, xgh4, xh2, xh3, xi2, xi3,
        xl2, xl3, xl4, xlamo, zmol, zmos, atime, xli, xni;
  };
  // The resonance terms' state after `steps` steps of 720 minutes from the
  // epoch, forward (direction 1) or back (-1), and their rates at a state.
  struct Resonance {
    double xli, xni;
  };
  struct ResonanceCache {
    std::mutex mutex;
    std::vector<Resonance> forward, backward;
  };
  Resonance ResonanceAfter(std::size_t steps, double direction) const;
  void ResonanceRates(double xli, double xni, double atime, double& xndt, double& xldot,
                      double& xnddt) const;
  // The long-period periodics of the deep-space part, at `t`.
  void Periodics(double t, bool init, double& ep, double& inclp, double& nodep, double& argpp,
                 double& mp) const;
  State s_{};
  Error initError_ = Error::None;
  std::shared_ptr<ResonanceCache> cache_ = std::make_shared<ResonanceCache>();
};

}  // namespace vormak
