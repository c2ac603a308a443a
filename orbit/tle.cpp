#include "orbit/tle.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vormak {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg2Rad = kPi / 180.0;
constexpr double kMinutesPerDay = 1440.0;
constexpr double kRevPerDayToRadPerMin = 2.0 * kPi / kMinutesPerDay;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A number of a field; a blank field reads as 0 where `blankIsZero`.
bool Number(std::string_view field, double& out, bool blankIsZero = false) {
  std::string text(Trimmed(field));
  if (text.empty()) {
    // A blank field sets `out` to 0 either way, but passes as read only where the caller allows
    // it, as for ndot.
    out = 0;
    return blankIsZero;
  }
  // from_chars takes a leading minus but no leading plus.
  if (text.front() == '+') text.erase(0, 1);
  // ".00001234" and "-.00002182": a leading point is a number here.
  if (text.front() == '.') text.insert(0, "0");
  if (text.size() > 1 && text[0] == '-' && text[1] == '.') text.insert(1, "0");
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used up, so "12.5x" fails. from_chars also reads "inf" and "nan", which
  // the last test turns away.
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// "-11606-4": a sign, five digits after an assumed point, an exponent.
bool AssumedPoint(std::string_view field, double& out) {
  if (field.size() != 8) return false;
  const char sign = field[0];
  // "-11606-4" gives the text "-0.11606" here and the exponent -4 below, so -0.000011606.
  std::string text = std::string(sign == '-' ? "-" : "") + "0." + std::string(field.substr(1, 5));
  for (char& c : text) {
    // Blanks among the five digits count as zeros. The exponent digit has no such allowance, so a
    // wholly blank field fails.
    if (c == ' ') c = '0';
  }
  double mantissa = 0;
  if (sign != ' ' && sign != '+' && sign != '-') return false;
  if (!Number(text, mantissa)) return false;
  const char expSign = field[6];
  const char expDigit = field[7];
  if ((expSign != '-' && expSign != '+' && expSign != ' ') || expDigit < '0' || expDigit > '9') {
    return false;
  }
  const int exponent = (expSign == '-' ? -1 : 1) * (expDigit - '0');
  out = mantissa * std::pow(10.0, exponent);
  return true;
}

// Five characters of catalogue number, the first a letter in the Alpha-5 form.
std::optional<std::int64_t> CatalogueNumber(std::string_view field) {
  const std::string_view text = Trimmed(field);
  if (text.empty()) return std::nullopt;
  std::int64_t lead = 0;
  std::string_view rest = text;
  if (text.size() == 5 && text[0] >= 'A' && text[0] <= 'Z' && text[0] != 'I' && text[0] != 'O') {
    lead = text[0] - 'A' + 10 - (text[0] > 'I' ? 1 : 0) - (text[0] > 'O' ? 1 : 0);
    rest = text.substr(1);
  }
  std::int64_t n = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (error != std::errc() || end != rest.data() + rest.size() || n < 0) return std::nullopt;
  return lead * 10000 + n;
}

}  // namespace

int TleChecksum(std::string_view line) {
  int sum = 0;
  // Stops before index 68, where the checksum digit itself stands.
  for (std::size_t i = 0; i < std::min<std::size_t>(68, line.size()); ++i) {
    if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
    if (line[i] == '-') sum += 1;
  }
  return sum % 10;
}

TleReading ReadTwoLines(std::string_view line1, std::string_view line2, bool checksums) {
  TleReading reading;
  const auto fail = [&reading](std::string why) {
    reading.error = std::move(why);
    return reading;
  };
  for (std::string_view* line : {&line1, &line2}) {
    while (!line->empty() && (line->back() == '\r' || line->back() == ' ')) line->remove_suffix(1);
  }
  // 69 characters are needed after trimming. The fixed columns below rely on it, since substr
  // throws when it starts past the end and index 68 is read directly.
  if (line1.size() < 69 || line1[0] != '1' || line1[1] != ' ') {
    return fail("line 1 of a set is not a TLE line 1");
  }
  if (line2.size() < 69 || line2[0] != '2' || line2[1] != ' ') {
    return fail("line 2 of a set is not a TLE line 2");
  }
  if (checksums && line1[68] - '0' != TleChecksum(line1)) return fail("line 1 fails its checksum");
  if (checksums && line2[68] - '0' != TleChecksum(line2)) return fail("line 2 fails its checksum");
  const std::optional<std::int64_t> norad1 = CatalogueNumber(line1.substr(2, 5));
  const std::optional<std::int64_t> norad2 = CatalogueNumber(line2.substr(2, 5));
  if (!norad1 || !norad2) return fail("no catalogue number");
  if (*norad1 != *norad2) return fail("its two lines name two satellites");

  ElementSet set;
  set.norad = *norad1;
  double year2 = 0, days = 0, ndot = 0, nddot = 0, bstar = 0;
  double incl = 0, node = 0, ecc = 0, argp = 0, mean = 0, motion = 0;
  // Days count from 1.0 at 0h on 1 January, so a leap year's last day runs up to just under 367.
  if (!Number(line1.substr(18, 2), year2) || !Number(line1.substr(20, 12), days) || days < 1 ||
      days >= 367) {
    return fail("line 1 has no epoch");
  }
  if (!Number(line1.substr(33, 10), ndot, true) || !AssumedPoint(line1.substr(44, 8), nddot) ||
      !AssumedPoint(line1.substr(53, 8), bstar)) {
    return fail("line 1 has a field that is no number");
  }
  // Eccentricity has its point assumed before the first digit: "0006703" is 0.0006703.
  std::string eccText = "0." + std::string(line2.substr(26, 7));
  for (char& c : eccText) {
    if (c == ' ') c = '0';
  }
  if (!Number(line2.substr(8, 8), incl) || !Number(line2.substr(17, 8), node) ||
      !Number(eccText, ecc) || !Number(line2.substr(34, 8), argp) ||
      !Number(line2.substr(43, 8), mean) || !Number(line2.substr(52, 11), motion) || motion <= 0) {
    return fail("line 2 has a field that is no number");
  }
  // Two-digit years turn over at 57: 57 is 1957, 56 is 2056.
  const int year = static_cast<int>(year2) + (year2 < 57 ? 2000 : 1900);
  // Julian date of the year's first day at 0h.
  const double jan1 = 367.0 * year - std::floor(7.0 * year * 0.25) + 30 + 1 + 1721013.5;
  // Day 1.0 is the year's start, hence the minus 1. For day 1.5 of 2000, jan1 is 734000 - 3500 +
  // 31 + 1721013.5 = 2451544.5 and the epoch 2451545.0.
  set.epochJulian = jan1 + days - 1.0;
  // 2440587.5 is the Julian date of 1970-01-01 0h. Rounding to whole milliseconds lets
  // AddCurrentSet compare epochs for equality.
  set.epochMillis = std::llround((set.epochJulian - 2440587.5) * 86400000.0);

  MeanElements& e = set.elements;
  e.epoch = set.epochJulian - 2433281.5;
  e.noKozai = motion * kRevPerDayToRadPerMin;
  // Every further "per day" in the unit takes one more division by 1440: one here, two for nddot.
  e.ndot = ndot * kRevPerDayToRadPerMin / kMinutesPerDay;
  e.nddot = nddot * kRevPerDayToRadPerMin / (kMinutesPerDay * kMinutesPerDay);
  e.bstar = bstar;
  e.ecco = ecc;
  e.inclo = incl * kDeg2Rad;
  e.nodeo = node * kDeg2Rad;
  e.argpo = argp * kDeg2Rad;
  e.mo = mean * kDeg2Rad;
  // Anything past column 69 is dropped, so the kept lines can be written back to a file as they
  // are.
  set.line1 = std::string(line1.substr(0, 69));
  set.line2 = std::string(line2.substr(0, 69));
  reading.set = std::move(set);
  return reading;
}

TleFile ReadTleText(std::string_view text, const std::string& fileName) {
  TleFile file;
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The last line may lack its line end; without this break, end + 1 would wrap to 0 and the
    // loop would never finish.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  const auto said = [&](std::size_t index, const std::string& why) {
    file.problems.push_back(fileName + " line " + std::to_string(index + 1) + ": " + why);
  };
  std::string name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // A blank line doesn't clear the name, so a name still reaches its set across one.
    if (Trimmed(line).empty()) continue;
    if (line.starts_with("1 ")) {
      if (i + 1 >= lines.size() || !lines[i + 1].starts_with("2 ")) {
        said(i, "a line 1 without its line 2");
        name.clear();
        continue;
      }
      TleReading reading = ReadTwoLines(line, lines[i + 1]);
      if (reading.set) {
        reading.set->name = name;
        file.sets.push_back(std::move(*reading.set));
      } else {
        const bool second = reading.error.starts_with("line 2");
        said(second ? i + 1 : i, reading.error);
      }
      name.clear();
      ++i;
    } else if (line.starts_with("2 ")) {
      said(i, "a line 2 without its line 1");
      name.clear();
    } else {
      // A name line: "0 ISS (ZARYA)" as space-track writes it, or the name alone.
      std::string_view shown = Trimmed(line);
      if (shown.starts_with("0 ")) shown.remove_prefix(2);
      name = std::string(Trimmed(shown));
    }
  }
  return file;
}

}  // namespace vormak
