/*
 * Appends the table's text to a string the caller owns, a semicolon closing each field; header and
 * rows need the same `withStation` for the columns to line up.
 */
#include "orbit/ephemeris.h"

#include <charconv>

#include "decoding/reception_time.h"

namespace vormak {
namespace {

void AppendNumber(std::string& out, double value) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  // A value too long for the buffer leaves its field empty, but the semicolon still goes out and
  // later columns stay in place.
  if (error == std::errc()) out.append(text, end);
  out += ';';
}

}  // namespace

void AppendEphemerisHeader(std::string& out, bool withStation) {
  out += "time;latitude;longitude;altitude;sunlit;";
  if (withStation) out += "elevation;azimuth;range;";
  out += "\r\n";
}

void AppendEphemerisRow(std::string& out, std::int64_t millis,
                        const std::optional<OrbitPoint>& point, bool withStation) {
  // Rounds down before 1970 too: -1 ms gives -1 s, where plain division would give 0.
  out += FormatUnixSecondsUtc(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
  out += ';';
  if (point) {
    AppendNumber(out, point->where.latitude);
    AppendNumber(out, point->where.longitude);
    AppendNumber(out, point->where.altitude);
    AppendNumber(out, point->sunlit ? 1.0 : 0.0);
    if (withStation && point->look) {
      AppendNumber(out, point->look->elevation);
      AppendNumber(out, point->look->azimuth);
      AppendNumber(out, point->look->range);
    }
  } else {
    out += withStation ? ";;;;;;;" : ";;;;";
  }
  out += "\r\n";
}

}  // namespace vormak
