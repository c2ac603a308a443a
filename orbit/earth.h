#pragma once

#include <array>

namespace vormak {

using Vec3 = std::array<double, 3>;

// A place on the WGS-84 ellipsoid: degrees (north and east positive,
// longitude -180 to 180) and kilometres above it.
struct Geodetic {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
};

// Where a station sees the satellite: degrees above the horizon, degrees
// from north through east, kilometres.
struct LookAngles {
  double elevation = 0;
  double azimuth = 0;
  double range = 0;
};

// A UTC time in milliseconds since 1970 as a Julian date (UT1 taken as UTC).
double JulianDateOfMillis(double millis);

// A TEME position (km) turned with the Earth by Greenwich mean sidereal time
// (IAU 1982) into the Earth-fixed frame, polar motion left out.
Vec3 EarthFixed(const Vec3& teme, double julianDate);
Geodetic GeodeticOf(const Vec3& earthFixed);
Vec3 EarthFixedOf(const Geodetic& place);

// The Sun's direction (a unit vector in the equatorial frame of date) and
// distance (km), from the Astronomical Almanac's low-precision formula.
struct SunPosition {
  Vec3 direction{};
  double distance = 0;
};
SunPosition SunAt(double julianDate);

// Whether a satellite at `position` (km, the Sun's frame) is out of Earth's
// umbra, a cone of Earth's radius 6378.137 km and the Sun's 696,000 km:
// penumbra counts as sunlit.
bool Sunlit(const Vec3& position, const SunPosition& sun);

// The satellite at `satellite` seen from `station` (both Earth-fixed, km).
LookAngles LookFrom(const Geodetic& station, const Vec3& satellite);

}  // namespace vormak
