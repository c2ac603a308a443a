// The orbit from element sets: SGP4 against the published verification set
// Debian's python3-sgp4 ships, and the element sets' reading.

#include "orbit/eclipses.h"
#include "orbit/orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "orbit/sgp4.h"
#include "orbit/tle.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

const std::string kVerification = "/usr/lib/python3/dist-packages/sgp4/";

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Expected {
  double minutes;
  std::array<double, 3> r, v;
};

TEST(Sgp4, MatchesTheVerificationSetWithinAMetreAndAMillimetreASecond) {
  // SGP4-VER.TLE: each set with its start, stop and step (minutes) after
  // column 69; tcppver.out: "NORAD xx", then a line per time.
  const std::vector<std::string> tle = Lines(kVerification + "SGP4-VER.TLE");
  const std::vector<std::string> out = Lines(kVerification + "tcppver.out");
  ASSERT_FALSE(tle.empty()) << "python3-sgp4 is not installed (scripts/deps installs it)";
  std::map<long, std::vector<Expected>> expected;
  long current = -1;
  for (const std::string& line : out) {
    if (line.find("xx") != std::string::npos) {
      current = std::stol(line);
      continue;
    }
    std::istringstream fields(line);
    Expected e{};
    fields >> e.minutes >> e.r[0] >> e.r[1] >> e.r[2] >> e.v[0] >> e.v[1] >> e.v[2];
    expected[current].push_back(e);
  }
  std::vector<int> errors;
  std::size_t compared = 0;
  double worstR = 0, worstV = 0;
  for (std::size_t i = 0; i + 1 < tle.size(); ++i) {
    if (!tle[i].starts_with("1 ")) continue;
    const TleReading reading = ReadTwoLines(tle[i], tle[i + 1].substr(0, 69), false);
    ASSERT_TRUE(reading.set) << tle[i] << ": " << reading.error;
    const Sgp4 model(reading.set->elements);
    const std::vector<Expected>& lines = expected[static_cast<long>(reading.set->norad)];
    ASSERT_FALSE(lines.empty()) << reading.set->norad;
    if (model.InitError() != Sgp4::Error::None) {
      errors.push_back(static_cast<int>(model.InitError()));
      continue;
    }
    // The listed times; where the model fails after the last line, it says so.
    for (const Expected& e : lines) {
      Sgp4::Error error{};
      const std::optional<TemeState> state = model.Propagate(e.minutes, &error);
      ASSERT_TRUE(state) << reading.set->norad << " at " << e.minutes << ": "
                         << static_cast<int>(error);
      for (std::size_t k = 0; k < 3; ++k) {
        worstR = std::max(worstR, std::fabs(state->r[k] - e.r[k]));
        worstV = std::max(worstV, std::fabs(state->v[k] - e.v[k]));
        EXPECT_NEAR(state->r[k], e.r[k], 1e-3) << reading.set->norad << " at " << e.minutes;
        EXPECT_NEAR(state->v[k], e.v[k], 1e-6) << reading.set->norad << " at " << e.minutes;
      }
      ++compared;
    }
    std::istringstream span(tle[i + 1].substr(69));
    double start = 0, stop = 0, step = 0;
    span >> start >> stop >> step;
    const double next = lines.back().minutes + step;
    if (next <= stop + 1e-6 || lines.back().minutes < stop) {
      Sgp4::Error error{};
      const double at = std::min(next, stop);
      if (!model.Propagate(at, &error)) errors.push_back(static_cast<int>(error));
    }
  }
  EXPECT_GT(compared, 500u);
  // As the verification's own run lists them.
  EXPECT_EQ(errors, (std::vector<int>{1, 1, 6, 6, 4, 3, 6}));
  std::cout << "compared " << compared << " states; worst " << worstR * 1000 << " m, "
            << worstV * 1e6 << " mm/s\n";
}

// The ISS set of the tests' data with another epoch day, its checksum made right.
std::string IssAt(const std::string& day) {
  std::string line1 = "1 25544U 98067A   " + day + "  .00016717  00000-0  30448-3 0  999";
  line1 += static_cast<char>('0' + TleChecksum(line1 + "0"));
  return line1 + "\n2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 11112\n";
}

TEST(ElementSets, ReadNameLinesAndNameTheLinesThatCannotBeRead) {
  const std::string text =
      "0 ISS (ZARYA)\n" + IssAt("25073.50000000") + "\r\nISS\n" + IssAt("25074.50000000") +
      "1 25544U 98067A   25075.50000000  .00016717  00000-0  30448-3 0  9990\n"
      "garbage\n"
      "2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 11112\n";
  const TleFile file = ReadTleText(text, "iss.tle");
  ASSERT_EQ(file.sets.size(), 2u);
  EXPECT_EQ(file.sets[0].name, "ISS (ZARYA)");
  EXPECT_EQ(file.sets[1].name, "ISS");
  EXPECT_EQ(file.sets[0].norad, 25544);
  EXPECT_EQ(file.sets[0].epochMillis, 1741953600000) << "2025-03-14 12:00 UTC";
  EXPECT_EQ(file.problems,
            (std::vector<std::string>{"iss.tle line 8: a line 1 without its line 2",
                                      "iss.tle line 10: a line 2 without its line 1"}));

  const std::pair<std::string, std::string> bad[] = {
      {IssAt("25073.50000000").substr(0, 60), "line 1 of a set is not a TLE line 1"},
      {"1 25544U 98067A   25073.5000000x  .00016717  00000-0  30448-3 0  9990",
       "line 1 fails its checksum"},
  };
  for (const auto& [line1, why] : bad) {
    const TleReading reading = ReadTwoLines(
        line1, "2 25544  51.6400 208.9163 0006317  69.9862  25.2906 15.49560532 11112");
    EXPECT_FALSE(reading.set) << line1;
    EXPECT_EQ(reading.error, why) << line1;
  }
}

TEST(ElementSets, TheLatestEpochAtOrBeforeAMomentHoldsAndTheFirstBeforeAll) {
  const TleFile file = ReadTleText(
      IssAt("25075.00000000") + IssAt("25073.00000000") + IssAt("25074.00000000"), "history.tle");
  const OrbitReading reading = OrbitOf(file, "history.tle", std::nullopt);
  ASSERT_TRUE(reading.orbit) << reading.error;
  const std::int64_t day14 = 1741910400000;  // 2025-03-14 00:00 UTC, epoch day 73
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {day14 - 1, day14},  // before the first epoch: the first set
      {day14, day14},
      {day14 + 86399999, day14},
      {day14 + 86400000, day14 + 86400000},
      {day14 + 10 * 86400000LL, day14 + 2 * 86400000LL},
  };
  for (const auto& [moment, epoch] : cases) {
    EXPECT_EQ(reading.orbit->SetFor(moment).epochMillis, epoch) << moment;
  }
  EXPECT_TRUE(reading.orbit->At(day14 + 3600000, std::nullopt));
}

TEST(Eclipses, SpansEndWhereTheSunlightChangesToTheSecond) {
  const TleFile file =
      ReadTleText(test::ReadFile(test::DataPath("tests/data/orbit/iss.tle")), "iss.tle");
  const Orbit orbit(file.sets);
  const double from = 1741953600;  // 2025-03-14 12:00 UTC, three hours: two orbits
  const std::vector<TimeSpan> spans = EclipseSpans(orbit, from, from + 3 * 3600, 1);
  ASSERT_EQ(spans.size(), 2u);
  const auto lit = [&](double t) { return orbit.At(std::llround(t * 1000), std::nullopt)->sunlit; };
  for (const TimeSpan& span : spans) {
    EXPECT_GT(span.to - span.from, 25 * 60) << "a low orbit's shadow lasts about half an hour";
    EXPECT_LT(span.to - span.from, 40 * 60);
    EXPECT_TRUE(lit(span.from - 1.5));
    EXPECT_FALSE(lit(span.from + 1.5));
    EXPECT_FALSE(lit(span.to - 1.5));
    EXPECT_TRUE(lit(span.to + 1.5));
  }
  // Coarser, as a chart of a day asks: the same shadows, to their pixel.
  const std::vector<TimeSpan> coarse = EclipseSpans(orbit, from, from + 3 * 3600, 60);
  ASSERT_EQ(coarse.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(coarse[i].from, spans[i].from, 60);
    EXPECT_NEAR(coarse[i].to, spans[i].to, 60);
  }
  EXPECT_TRUE(EclipseSpans(orbit, from, from, 1).empty());
}

}  // namespace
}  // namespace vormak
