#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vormak {

// A ring of a land polygon, longitude and latitude in degrees.
struct GeoPoint {
  double lon = 0;
  double lat = 0;
};
using GeoRing = std::vector<GeoPoint>;

// The world's land as the GSHHS shoreline data Debian's python-cartopy-data
// ships (level 1: land against the oceans), read with shapelib.
inline constexpr const char* kCoastlineFile =
    "/usr/share/cartopy/data/shapefiles/gshhs/c/GSHHS_c_L1.shp";

struct Coastlines {
  std::vector<GeoRing> rings;
  std::string error;  // why none were read
};
Coastlines ReadCoastlines(const std::string& path = kCoastlineFile);

// Whether a place lies on land: inside an odd number of rings.
bool OnLand(const Coastlines& land, GeoPoint place);

}  // namespace vormak
