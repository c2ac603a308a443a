/*
 * Works out where a satellite is over the Earth, whether the Sun reaches it and how a station sees
 * it. A Julian date turns a TEME position into an Earth-fixed one for the geodetic place and the
 * look angles, while the shadow test takes the unturned position. The functions share constants
 * only and keep no state; angles are degrees in the structs and radians inside.
 */
#include "orbit/earth.h"

#include <cmath>

#include "orbit/sgp4.h"

namespace vormak {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kWgs84A = 6378.137;  // km
constexpr double kWgs84F = 1.0 / 298.257223563;
constexpr double kWgs84E2 = kWgs84F * (2.0 - kWgs84F);
constexpr double kEarthRadius = 6378.137;  // km, for the shadow
constexpr double kSunRadius = 696000.0;    // km
constexpr double kAu = 149597870.7;        // km

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// 1970-01-01 00:00 is 2440587.5, since Julian days begin at noon: 43,200,000 ms gives 2440588.0.
double JulianDateOfMillis(double millis) { return 2440587.5 + millis / 86400000.0; }

Vec3 EarthFixed(const Vec3& teme, double julianDate) {
  const double gmst = Sgp4::SiderealTime(julianDate);
  const double c = std::cos(gmst), s = std::sin(gmst);
  // Turns the axes eastward by the sidereal angle: at 90 degrees a point on the TEME y axis comes
  // out on the x axis, at longitude 0.
  return {c * teme[0] + s * teme[1], -s * teme[0] + c * teme[1], teme[2]};
}

Geodetic GeodeticOf(const Vec3& r) {
  const double p = std::hypot(r[0], r[1]);
  Geodetic g;
  g.longitude = std::atan2(r[1], r[0]) / kDeg;
  // Latitude by iteration from the geocentric one; a few steps reach
  // far below a millimetre for any orbit.
  double lat = std::atan2(r[2], p * (1.0 - kWgs84E2));
  double n = kWgs84A;
  for (int i = 0; i < 10; ++i) {
    const double sinLat = std::sin(lat);
    n = kWgs84A / std::sqrt(1.0 - kWgs84E2 * sinLat * sinLat);
    const double next = std::atan2(r[2] + n * kWgs84E2 * sinLat, p);
    if (std::fabs(next - lat) < 1e-14) {
      lat = next;
      break;
    }
    lat = next;
  }
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  // The loop's n belongs to the latitude before the last step, so it is taken anew for the height.
  n = kWgs84A / std::sqrt(1.0 - kWgs84E2 * sinLat * sinLat);
  // Near the poles the height is better taken from z.
  g.altitude = std::fabs(cosLat) > 1e-3 ? p / cosLat - n : r[2] / sinLat - n * (1.0 - kWgs84E2);
  g.latitude = lat / kDeg;
  return g;
}

Vec3 EarthFixedOf(const Geodetic& place) {
  const double lat = place.latitude * kDeg, lon = place.longitude * kDeg;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double n = kWgs84A / std::sqrt(1.0 - kWgs84E2 * sinLat * sinLat);
  // The z term is shortened by the flattening: at a pole and height 0 it gives about 6356.75 km,
  // not 6378.137.
  return {(n + place.altitude) * cosLat * std::cos(lon),
          (n + place.altitude) * cosLat * std::sin(lon),
          (n * (1.0 - kWgs84E2) + place.altitude) * sinLat};
}

SunPosition SunAt(double julianDate) {
  // Days since 2000-01-01 12:00; negative before it, which the sines and cosines below take as
  // well.
  const double n = julianDate - 2451545.0;
  const double l = std::fmod(280.460 + 0.9856474 * n, 360.0) * kDeg;
  const double g = std::fmod(357.528 + 0.9856003 * n, 360.0) * kDeg;
  const double lambda = l + (1.915 * std::sin(g) + 0.020 * std::sin(2.0 * g)) * kDeg;
  const double epsilon = (23.439 - 0.0000004 * n) * kDeg;
  SunPosition sun;
  sun.direction = {std::cos(lambda), std::cos(epsilon) * std::sin(lambda),
                   std::sin(epsilon) * std::sin(lambda)};
  sun.distance = (1.00014 - 0.01671 * std::cos(g) - 0.00014 * std::cos(2.0 * g)) * kAu;
  return sun;
}

bool Sunlit(const Vec3& r, const SunPosition& sun) {
  // How far behind the Earth along the shadow's axis, and off it.
  const double along = -Dot(r, sun.direction);
  if (along <= 0.0) return true;
  const Vec3 off = {r[0] + along * sun.direction[0], r[1] + along * sun.direction[1],
                    r[2] + along * sun.direction[2]};
  const double offAxis = std::sqrt(Dot(off, off));
  // The cone narrows away from the Sun: at one au its tip lies about 1.38 million km behind the
  // Earth, and 7,000 km behind it the umbra's radius is about 6,346 km.
  const double sinHalf = (kSunRadius - kEarthRadius) / sun.distance;
  const double apex = kEarthRadius / sinHalf;  // the umbra's tip behind the Earth
  if (along >= apex) return true;
  const double umbra = (apex - along) * std::tan(std::asin(sinHalf));
  return offAxis >= umbra;
}

LookAngles LookFrom(const Geodetic& station, const Vec3& satellite) {
  const Vec3 site = EarthFixedOf(station);
  const Vec3 d = {satellite[0] - site[0], satellite[1] - site[1], satellite[2] - site[2]};
  const double lat = station.latitude * kDeg, lon = station.longitude * kDeg;
  const double sinLat = std::sin(lat), cosLat = std::cos(lat);
  const double sinLon = std::sin(lon), cosLon = std::cos(lon);
  // South, east and up at the station.
  const double south = sinLat * cosLon * d[0] + sinLat * sinLon * d[1] - cosLat * d[2];
  const double east = -sinLon * d[0] + cosLon * d[1];
  const double up = cosLat * cosLon * d[0] + cosLat * sinLon * d[1] + sinLat * d[2];
  LookAngles look;
  look.range = std::sqrt(Dot(d, d));
  look.elevation = std::asin(up / look.range) / kDeg;
  // South negated is north, so the angle runs from north through east; due west comes as -90 and
  // becomes 270.
  double azimuth = std::atan2(east, -south) / kDeg;
  if (azimuth < 0) azimuth += 360.0;
  look.azimuth = azimuth;
  return look;
}

}  // namespace vormak
