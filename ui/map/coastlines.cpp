/*
 * Reads land outlines from a shapefile into rings and tells whether a place falls inside them.
 * Each part of a shape becomes a ring of its own, and OnLand counts crossings over all rings
 * together, so a hole in a polygon needs no mark. A failed read leaves an error text and no rings,
 * for which OnLand answers false.
 */
#include "ui/map/coastlines.h"

#include <shapefil.h>

#include <memory>

namespace vormak {

Coastlines ReadCoastlines(const std::string& path) {
  Coastlines land;
  const std::unique_ptr<SHPInfo, decltype(&SHPClose)> file(SHPOpen(path.c_str(), "rb"), SHPClose);
  if (!file) {
    land.error = path + " cannot be read (Debian's python-cartopy-data holds it)";
    return land;
  }
  int entities = 0, type = 0;
  SHPGetInfo(file.get(), &entities, &type, nullptr, nullptr);
  for (int i = 0; i < entities; ++i) {
    const std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> shape(
        SHPReadObject(file.get(), i), SHPDestroyObject);
    if (!shape || shape->nVertices == 0) continue;
    for (int part = 0; part < std::max(1, shape->nParts); ++part) {
      // A shape without a part list is one ring of all its vertices. Otherwise a part ends where
      // the next begins: starts 0 and 5 among 9 vertices give 0 to 4 and 5 to 8.
      const int from = shape->nParts > 0 ? shape->panPartStart[part] : 0;
      const int to = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
      GeoRing ring;
      ring.reserve(static_cast<std::size_t>(to - from));
      for (int v = from; v < to; ++v) ring.push_back({shape->padfX[v], shape->padfY[v]});
      if (ring.size() >= 3) land.rings.push_back(std::move(ring));
    }
  }
  if (land.rings.empty()) land.error = path + " holds no land";
  return land;
}

bool OnLand(const Coastlines& land, GeoPoint place) {
  bool inside = false;
  for (const GeoRing& ring : land.rings) {
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const GeoPoint& a = ring[i];
      const GeoPoint& b = ring[j];
      // A line running east from the place flips the answer at each edge it crosses. With > on
      // both ends, a vertex passed through counts once and a level edge not at all, so the
      // division never meets zero.
      if ((a.lat > place.lat) != (b.lat > place.lat) &&
          place.lon < (b.lon - a.lon) * (place.lat - a.lat) / (b.lat - a.lat) + a.lon) {
        inside = !inside;
      }
    }
  }
  return inside;
}

}  // namespace vormak
