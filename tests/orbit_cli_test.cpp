// vormak-cli --tle --ephemeris against Debian's python3-sgp4 (positions put
// through the same Earth rotation, the umbra's cone) and python3-ephem (an
// independent implementation: the station's look angles).

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <sstream>
#include <tuple>

#include "tests/child_process.h"
#include "tests/test_kiss_server.h"
#include "tests/test_satnogs_db.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::ChildProcess;

// Splits text into lines and lines into cells. A separator at the end of a line opens no further
// cell, so "a;;b;" gives "a", "" and "b", and the header that ends in "range;" gives 8 cells, not
// 9.
std::vector<std::vector<std::string>> Rows(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The program ends its lines with \r\n and getline removes just the \n; the \r left over would
    // become a cell of its own after the last semicolon.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, separator);) {
      // Empty cells between semicolons are kept, since a missing value must not shift the columns
      // after it. Between blanks they are dropped, so a run of blanks counts as one separator.
      if (!cell.empty() || separator == ';') fields.push_back(cell);
    }
    rows.push_back(fields);
  }
  return rows;
}

// Runs a program to its end and returns its standard output. A status other than 0 fails the test
// with the program's error text but does not end it, so callers check the number of rows before
// they index into them.
std::string RunProgram(const std::vector<std::string>& argv, int& status) {
  // The C locale keeps messages and decimal points the same on whatever machine runs the test.
  ChildProcess child(argv, {"LC_ALL=C"});
  status = child.Wait(std::chrono::seconds(60));
  EXPECT_EQ(status, 0) << child.Err();
  return child.Out();
}

TEST(OrbitCli, PositionsLookAnglesAndSunlightAgreeWithBothOracles) {
  struct Case {
    const char* tle;
    const char* from;
    const char* to;
    // The same instant as "from", in seconds since 1970, because the reference script takes its
    // start in that form. The two must be changed together.
    std::int64_t unix;
    // Counts the minutes with both ends included: 12:00 to 15:19 is 199 minutes and so 200 rows.
    int steps;
    double ephemDegrees, ephemKm;  // how close the independent implementation comes
  };
  // Near Earth over two orbits (eclipses in them), a 12-hour resonant
  // Molniya and a 24-hour resonant geostationary satellite, days from their
  // epochs. python3-ephem's deep-space model is the older one of Spacetrack
  // Report #3: far out it comes within tens of kilometres, not metres.
  const Case cases[] = {
      {"iss.tle", "2025-03-14 12:00:00", "2025-03-14 15:19:00", 1741953600, 200, 0.01, 0.1},
      {"molniya.tle", "2006-06-26 00:00:00", "2006-06-26 02:29:00", 1151280000, 150, 0.1, 30},
      {"italsat.tle", "2006-06-28 06:00:00", "2006-06-28 07:39:00", 1151474400, 100, 0.1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tle);
    const std::string tle = test::DataPath(std::string("tests/data/orbit/") + c.tle).string();
    int status = 0;
    const std::string ours =
        RunProgram({VORMAK_CLI, "--tle", tle, "--ephemeris", "-", "--from", c.from, "--to", c.to,
                    "--step", "60", "--lat", "52.5", "--lon", "13.4", "--alt", "40"},
                   status);
    const auto rows = Rows(ours, ';');
    // The header takes one row, so there must be at least steps + 1 rows for the loop below to
    // index.
    ASSERT_GT(rows.size(), static_cast<std::size_t>(c.steps));
    // Compared in the raw text, because Rows would hide the last semicolon and the \r\n.
    EXPECT_EQ(ours.substr(0, ours.find('\n') + 1),
              "time;latitude;longitude;altitude;sunlit;elevation;azimuth;range;\r\n");
    const std::string reference =
        RunProgram({"/usr/bin/python3", test::DataPath("tests/orbit_reference.py").string(), tle,
                    std::to_string(c.unix), "60", std::to_string(c.steps), "52.5", "13.4", "40"},
                   status);
    const auto expected = Rows(reference, ' ');
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.steps));
    int sunlitChanges = 0;
    for (int k = 0; k < c.steps; ++k) {
      // Our output has a header row and the reference has none, so step k is row k + 1 here and
      // row k there.
      const auto& row = rows[static_cast<std::size_t>(k) + 1];
      const auto& e = expected[static_cast<std::size_t>(k)];
      ASSERT_EQ(row.size(), 8u) << k;
      // The reference's columns: 1 to 3 hold the position, 4 the sunlight, 5 to 7 elevation,
      // azimuth and range from python3-sgp4's position, and 8 to 10 the same three from
      // python3-ephem.
      ASSERT_EQ(e.size(), 11u) << k;
      const auto at = [](const std::vector<std::string>& r, std::size_t i) {
        return std::stod(r[i]);
      };
      EXPECT_NEAR(at(row, 1), at(e, 1), 0.0002) << row[0];
      double dlon = std::fabs(at(row, 2) - at(e, 2));
      // Longitudes on either side of 180° are close though their numbers are not: 179.99995 and
      // -179.99995 differ by 359.9999, which becomes 0.0001 here.
      dlon = std::min(dlon, 360 - dlon);
      EXPECT_LT(dlon, 0.0002) << row[0];
      EXPECT_NEAR(at(row, 3), at(e, 3), 0.005) << row[0];
      // Sunlight is yes or no in both outputs, so it is compared as text without a tolerance; one
      // minute on the wrong side of the shadow's edge fails.
      EXPECT_EQ(row[4], e[4] == "1" ? "1.000000" : "0.000000") << row[0];
      // Look angles: from python3-sgp4's position as ours, and as python3-ephem sees it.
      for (const auto& [first, degrees, km] :
           {std::tuple{5u, 0.0002, 0.005}, std::tuple{8u, c.ephemDegrees, c.ephemKm}}) {
        // "first" is the reference column where a group of look angles starts: 5 with tight
        // bounds, then 8 with the bounds set for this case.
        EXPECT_NEAR(at(row, 5), at(e, first), degrees) << row[0];
        double daz = std::fabs(at(row, 6) - at(e, first + 1));
        // Azimuth wraps at north in the same way: 359.99 and 0.01 are 0.02 apart, not 359.98.
        daz = std::min(daz, 360 - daz);
        EXPECT_LT(daz, degrees) << row[0];
        EXPECT_NEAR(at(row, 7), at(e, first + 2), km) << row[0];
      }
      // Counts the changes in the reference, not in our output, so the check below is about the
      // test's span and not about the program.
      if (k > 0 && e[4] != expected[static_cast<std::size_t>(k) - 1][4]) ++sunlitChanges;
    }
    if (std::string(c.tle) == "iss.tle") {
      // Going into the shadow and coming out make two changes. Without them the sunlight
      // comparison would pass for a program that answers 1 every time.
      EXPECT_GE(sunlitChanges, 2) << "the span holds an eclipse";
    }
  }
}

TEST(OrbitCli, StepsFromFromToToInclusiveOrAnHourAndWithoutAStation) {
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  int status = 0;
  std::string out =
      RunProgram({VORMAK_CLI, "--tle", tle, "--ephemeris", "-", "--from", "2025-03-14 12:00:00",
                  "--to", "2025-03-14 12:01:30", "--step", "30"},
                 status);
  const auto rows = Rows(out, ';');
  // Steps at 0, 30, 60 and 90 seconds make four rows, and the header is the fifth.
  ASSERT_EQ(rows.size(), 5u);
  // Without a station the three look-angle columns are left out altogether, not written empty.
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"time", "latitude", "longitude", "altitude", "sunlit"}));
  EXPECT_EQ(rows[4][0], "2025-03-14 12:01:30");
  EXPECT_EQ(rows[1][1], "51.485991");
  out = RunProgram({VORMAK_CLI, "--tle", tle, "--ephemeris", "-", "--from", "2025-03-14 12:00:00"},
                   status);
  // Without --to and --step the span is 60 minutes in steps of one: 61 rows and the header.
  EXPECT_EQ(Rows(out, ';').size(), 62u) << "an hour of minutes, both ends";
}

// "2025-03-14 12:05:49" as seconds since 1970.
double Seconds(const std::string& text) {
  // strptime fills in just the fields its format names, so the others have to start at zero.
  std::tm tm{};
  strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  // timegm takes the fields as UTC; mktime would apply the machine's time zone and shift the
  // result.
  return static_cast<double>(timegm(&tm));
}

TEST(OrbitCli, NextPassesRiseAndSetAsPython3EphemFindsThem) {
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  int status = 0;
  const std::string ours =
      RunProgram({VORMAK_CLI, "--tle", tle, "--next-passes", "20", "--from", "2025-03-14 12:00",
                  "--lat", "52.5", "--lon", "13.4", "--alt", "40"},
                 status);
  const auto rows = Rows(ours, ';');
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(ours.substr(0, ours.find('\n') + 1),
            "aos;tca;los;max elevation;aos azimuth;los azimuth;duration;\r\n");
  // The reference gets the same start, 2025-03-14 12:00 as 1741953600, and the same station, so
  // pass k of one list is pass k of the other.
  const auto expected =
      Rows(RunProgram({"/usr/bin/python3", test::DataPath("tests/orbit_reference.py").string(), tle,
                       "--passes", "1741953600", "20", "52.5", "13.4", "40"},
                      status),
           ' ');
  ASSERT_EQ(expected.size(), 20u);
  for (std::size_t k = 0; k < 20; ++k) {
    const auto& row = rows[k + 1];
    const auto& e = expected[k];
    // Fields 0 to 2 are rise, highest point and set. Ours are dates and the reference's are
    // seconds, hence the conversion; 10 seconds of difference are allowed.
    for (std::size_t field = 0; field < 3; ++field) {
      EXPECT_NEAR(Seconds(row[field]), std::stod(e[field]), 10) << row[0] << " field " << field;
    }
    EXPECT_NEAR(std::stod(row[3]), std::stod(e[3]), 0.1) << row[0];
    // The duration must agree exactly with the times printed in its own row, with no tolerance for
    // rounding between them.
    EXPECT_EQ(std::stoll(row[6]), std::llround(Seconds(row[2]) - Seconds(row[0])));
  }
}

TEST(OrbitCli, PassesAboveALeastElevationRiseAndSetThere) {
  // python3-ephem takes no horizon above 0 for a satellite: python3-sgp4's
  // positions are looked at a second before and after each rise and set.
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  int status = 0;
  const auto rows =
      Rows(RunProgram({VORMAK_CLI, "--tle", tle, "--next-passes", "6", "--from", "2025-03-14 12:00",
                       "--min-elevation", "10", "--lat", "52.5", "--lon", "13.4"},
                      status),
           ';');
  ASSERT_EQ(rows.size(), 7u);
  std::string times;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    // Fields 0 and 2 are the rise and the set; the highest point between them is skipped.
    for (const std::size_t field : {0u, 2u}) {
      const double t = Seconds(rows[k][field]);
      // Each pass adds four times in a fixed order: before the rise, after it, before the set,
      // after it. The last loop relies on this order.
      for (const double d : {-1.0, 1.0})
        times += (times.empty() ? "" : ",") + std::to_string(t + d);
    }
    EXPECT_GE(std::stod(rows[k][3]), 10.0);
  }
  // The station's altitude is given as 0 because the command above has no --alt.
  const auto looks =
      Rows(RunProgram({"/usr/bin/python3", test::DataPath("tests/orbit_reference.py").string(), tle,
                       "--at", times, "52.5", "13.4", "0"},
                      status),
           ' ');
  // Six passes with two crossings and two times at each make 24 rows.
  ASSERT_EQ(looks.size(), 24u);
  for (std::size_t k = 0; k < looks.size(); k += 4) {
    // Rise: below 10 a second before, above a second after; set: the other way.
    EXPECT_LT(std::stod(looks[k][5]), 10.0) << looks[k][0];
    // Column 5 is the elevation. Being below 10 a second before and above it a second after pins
    // the printed rise to within a second of the true crossing.
    EXPECT_GT(std::stod(looks[k + 1][5]), 10.0) << looks[k + 1][0];
    EXPECT_GT(std::stod(looks[k + 2][5]), 10.0) << looks[k + 2][0];
    EXPECT_LT(std::stod(looks[k + 3][5]), 10.0) << looks[k + 3][0];
  }
}

TEST(OrbitCli, SaysWhatTheElementSetsLack) {
  const test::TempDir dir;
  const std::string good = test::ReadFile(test::DataPath("tests/data/orbit/iss.tle"));
  const std::string molniya = test::ReadFile(test::DataPath("tests/data/orbit/molniya.tle"));
  std::string broken = good;
  // Turning the 5 of 51.6400 into a 6 raises the sum of the line's digits by one, so the last
  // digit, the sum modulo 10, no longer matches.
  broken[broken.find("51.6400")] = '6';  // line 2's checksum no longer holds
  // The sound Molniya set follows the broken one. It is then the single satellite in the file, so
  // the command needs no --norad.
  test::WriteFile(dir / "broken.tle", broken + molniya);
  ChildProcess cli({VORMAK_CLI, "--tle", (dir / "broken.tle").string(), "--ephemeris", "-",
                    "--from", "2006-06-26", "--step", "3600"},
                   {"LC_ALL=C"});
  EXPECT_EQ(cli.Wait(), 0) << cli.Err();
  EXPECT_EQ(cli.Err(), (dir / "broken.tle").string() + " line 3: line 2 fails its checksum\n");
  test::WriteFile(dir / "two.tle", good + molniya);
  ChildProcess two({VORMAK_CLI, "--tle", (dir / "two.tle").string(), "--ephemeris", "-"},
                   {"LC_ALL=C"});
  EXPECT_EQ(two.Wait(), 2);
  // The numbers are listed in ascending order, though the file has 25544 first.
  EXPECT_EQ(two.Err(), "vormak-cli: " + (dir / "two.tle").string() +
                           " holds the sets of several satellites (8195, 25544): give the one "
                           "meant with its NORAD number\nTry 'vormak-cli --help'.\n");
  ChildProcess chosen({VORMAK_CLI, "--tle", (dir / "two.tle").string(), "--norad", "8195",
                       "--ephemeris", "-", "--from", "2006-06-26", "--step", "3600"},
                      {"LC_ALL=C"});
  EXPECT_EQ(chosen.Wait(), 0) << chosen.Err();
  ChildProcess none(
      {VORMAK_CLI, "--tle", (dir / "two.tle").string(), "--norad", "1", "--ephemeris", "-"},
      {"LC_ALL=C"});
  EXPECT_EQ(none.Wait(), 2);
  // An unknown number is an error with status 2; the program must not fall back to a satellite the
  // file does hold.
  EXPECT_TRUE(none.Err().find("holds no element set of satellite 1") != std::string::npos);
}

TEST(OrbitCli, UpdateTleAppendsANewEpochOnceAndRefusesWhatIsNoSetOfTheSatellite) {
  const std::string iss = test::ReadFile(test::DataPath("tests/data/orbit/iss.tle"));
  const std::string molniya = test::ReadFile(test::DataPath("tests/data/orbit/molniya.tle"));
  std::string broken = iss;
  broken[broken.find("51.6400")] = '6';
  nlohmann::json sets;
  sets["25544"] = iss;
  sets["8195"] = molniya;
  // The keys are the numbers asked for and the values the answers. 99 gets a set with a bad
  // checksum, 7 gets the set of satellite 8195, and 12345, which is not listed, gets an answer
  // without a set.
  sets["99"] = broken;
  sets["7"] = molniya;
  nlohmann::json config;
  config["sets"] = sets;
  const test::TestCelestrak celestrak(config);
  const test::TempDir dir;
  const std::string file = (dir / "history.tle").string();
  test::WriteFile(file, molniya);  // another satellite's set is left as it is
  // {N} in the address is replaced by the --norad number. The child has ended when this returns;
  // the Wait calls below fetch its status again.
  const auto update = [&](const std::string& norad) {
    auto cli = std::make_unique<ChildProcess>(
        std::vector<std::string>{VORMAK_CLI, "--update-tle", file, "--norad", norad, "--tle-url",
                                 celestrak.Url() + "/NORAD/elements/gp.php?CATNR={N}&FORMAT=TLE"},
        std::vector<std::string>{"LC_ALL=C"});
    cli->Wait();
    return cli;
  };
  auto cli = update("25544");
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(), file + ": the set of 2025-03-14 12:00:00 UTC added\n");
  // The new set goes after what the file held, so the other satellite's set must still be there
  // byte for byte.
  EXPECT_EQ(test::ReadFile(file), molniya + iss);
  cli = update("25544");
  // A set that is there already counts as success, so running the update again and again is no
  // error.
  EXPECT_EQ(cli->Wait(), 0);
  EXPECT_EQ(cli->Err(), file + ": the set of 2025-03-14 12:00:00 UTC is there already\n");
  EXPECT_EQ(test::ReadFile(file), molniya + iss) << "the same epoch is not added again";
  const std::pair<const char*, std::string> refused[] = {
      {"99", file + " is unchanged: the answer line 3: line 2 fails its checksum\n"},
      {"7", file + " is unchanged: the answer names satellite 8195, not 7\n"},
      {"12345", file + " is unchanged: the answer holds no element set (\"No GP data found\")\n"},
  };
  for (const auto& [norad, said] : refused) {
    cli = update(norad);
    // Status 1 means the fetch or its answer was no good; a faulty command line gives 2 in the
    // tests around this one.
    EXPECT_EQ(cli->Wait(), 1) << norad;
    EXPECT_EQ(cli->Err(), said);
  }
  EXPECT_EQ(test::ReadFile(file), molniya + iss);
  ChildProcess down({VORMAK_CLI, "--update-tle", file, "--norad", "25544", "--tle-url",
                     "http://127.0.0.1:" + std::to_string(test::FreePort()) + "/gp.php?CATNR={N}"},
                    {"LC_ALL=C"});
  EXPECT_EQ(down.Wait(), 1);
  // Compared by its beginning, since the port differs from run to run and the rest of the message
  // is not fixed here.
  EXPECT_TRUE(down.Err().starts_with("cannot fetch the current set from http://127.0.0.1:"))
      << down.Err();
  EXPECT_EQ(test::ReadFile(file), molniya + iss) << "unchanged";
}

TEST(OrbitCli, RecordsGetTheOrbitAsChannelsInTheTableAndTheReport) {
  const test::TempDir dir;
  // A beacon before any reception time, then three a minute apart from 12:00.
  test::Bytes log = test::KissLog({test::MissionBeacon().bytes()});
  for (int i = 0; i < 3; ++i) {
    // Times are in milliseconds: 1741953600000 is 12:00:00, and a step of 60000 puts the next two
    // beacons at 12:01 and 12:02.
    const test::Bytes one = test::NumberedBeaconLog(i, 1, 1741953600000 + std::uint64_t(i) * 60000);
    log.insert(log.end(), one.begin(), one.end());
  }
  test::WriteFile(dir / "pass.kss", log);
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  const std::vector<std::string> station = {"--lat", "52.5", "--lon", "13.4"};
  int status = 0;
  std::vector<std::string> args = {VORMAK_CLI, "--tle", tle,
                                   "--csv",    "-",     (dir / "pass.kss").string()};
  // Position 3 is just after the program, --tle and its file, so the station's options land
  // between two options and do not split a pair.
  args.insert(args.begin() + 3, station.begin(), station.end());
  const auto table = Rows(RunProgram(args, status), ';');
  ASSERT_EQ(table.size(), 5u);
  // With a station the orbit adds seven columns, and they are the last ones in the table.
  const std::vector<std::string> header(table[0].end() - 7, table[0].end());
  EXPECT_EQ(header, (std::vector<std::string>{"Latitude", "Longitude", "Altitude", "Sunlit",
                                              "Elevation", "Azimuth", "Range"}));
  const std::vector<std::string> untimed(table[1].end() - 7, table[1].end());
  EXPECT_EQ(untimed, std::vector<std::string>(7, "")) << "no reception time, no orbit";
  args = {VORMAK_CLI,
          "--tle",
          tle,
          "--ephemeris",
          "-",
          "--from",
          "2025-03-14 12:00:00",
          "--to",
          "2025-03-14 12:02:00"};
  args.insert(args.end(), station.begin(), station.end());
  const auto ephemeris = Rows(RunProgram(args, status), ';');
  // From 12:00 to 12:02 in the default steps of a minute gives three rows and the header, one for
  // each timed beacon.
  ASSERT_EQ(ephemeris.size(), 4u);
  for (std::size_t r = 0; r < 3; ++r) {
    // Skips the header and the record without a time; the ephemeris skips its header and its time
    // column in the same way, with r + 1 and k + 1.
    const auto& row = table[r + 2];
    for (std::size_t k = 0; k < 7; ++k) {
      // Two decimals as every column of the table.
      char two[32];
      std::snprintf(two, sizeof two, "%.2f", std::stod(ephemeris[r + 1][k + 1]));
      EXPECT_EQ(row[row.size() - 7 + k], two) << header[k] << " of record " << r + 2;
    }
  }
  args = {VORMAK_CLI, "--tle", tle, "--tlm", "-", "--record", "2", (dir / "pass.kss").string()};
  const std::string report = RunProgram(args, status);
  // Record 2 is the one received at 12:00:00, where the ephemeris gives 51.485991, which rounds to
  // 51.49.
  EXPECT_NE(report.find("\r\nOrbit:\r\nLatitude                        51.49     deg\r\n"),
            std::string::npos)
      << report;
  // The report writes the sunlight as a word, where the table has a number.
  EXPECT_NE(report.find("\r\nSunlit                          Sunlit\r\n"), std::string::npos);
  EXPECT_EQ(report.find("Elevation"), std::string::npos) << "no station, no look angles";
}

TEST(OrbitCli, DerivedChannelsAndLimitsNameTheOrbitsChannelsByKey) {
  const test::TempDir dir;
  test::Bytes log = test::KissLog({test::MissionBeacon().bytes()});
  const test::Bytes timed = test::NumberedBeaconLog(0, 2, 1741953600000);
  log.insert(log.end(), timed.begin(), timed.end());
  test::WriteFile(dir / "pass.kss", log);
  test::WriteFile(dir / "derived.ini", std::string("Lit Volt (V) = sunlit ? battery_volt : -1\n"
                                                   "Height (m) = altitude * 1000\n"));
  test::WriteFile(dir / "limits.ini", std::string("altitude = warning 500..600\n"));
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  int status = 0;
  const auto table =
      Rows(RunProgram({VORMAK_CLI, "--tle", tle, "--derived", (dir / "derived.ini").string(),
                       "--csv", "-", (dir / "pass.kss").string()},
                      status),
           ';');
  ASSERT_EQ(table.size(), 4u);
  // Derived after the 43, the orbit's after them.
  const std::size_t lit = table[0].size() - 6;
  // Without a station the orbit has four columns. With the two derived ones before them that makes
  // six, so "lit" is six from the end, Latitude is lit + 2 and Altitude is lit + 4.
  EXPECT_EQ(table[0][lit], "Lit Volt");
  EXPECT_EQ(table[0][lit + 2], "Latitude");
  // A missing operand leaves the derived cell empty. Treating it as 0 would choose the other
  // branch and print -1.
  EXPECT_EQ(table[1][lit], "") << "no reception time: no sunlit, and no answer on it";
  EXPECT_EQ(table[1][lit + 1], "");
  EXPECT_EQ(table[2][lit], table[2][9]) << "sunlit: the battery's volts";
  // Altitude is printed in kilometres with two decimals, so rounding alone can put it 5 metres off
  // the height computed from the full value; 10 leaves room for that.
  EXPECT_NEAR(std::stod(table[2][lit + 1]), std::stod(table[2][lit + 4]) * 1000, 10);
  ChildProcess alarms({VORMAK_CLI, "--tle", tle, "--limits", (dir / "limits.ini").string(),
                       "--alarms", "-", (dir / "pass.kss").string()},
                      {"LC_ALL=C"});
  ASSERT_EQ(alarms.Wait(), 0) << alarms.Err();
  const auto rows = Rows(alarms.Out(), ';');
  // Both timed records lie below 500 km, yet one row follows the header: an alarm is written when
  // it is raised, not again for the next record. The record without a time has no altitude and
  // raises none.
  ASSERT_EQ(rows.size(), 2u) << alarms.Out();
  EXPECT_EQ(rows[1][1], "2") << "raised at the first record with a time";
  EXPECT_EQ(rows[1][3], "Altitude");
  EXPECT_EQ(rows[1][6], "low");
}

TEST(OrbitCli, SaysWhatAnOrbitsCommandLineLacks) {
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--ephemeris", "-"}, "--ephemeris needs --tle FILE"},
      {{"--tle", tle}, "no input file given"},
      {{"--tle", tle, "--next-passes", "3"},
       "--next-passes needs the station's position: --lat DEG and --lon DEG"},
      {{"--tle", tle, "--next-passes", "0", "--lat", "1", "--lon", "2"},
       "--next-passes needs a number of passes from 1 to 100000, not \"0\""},
      {{"--tle", tle, "--ephemeris", "-", "--min-elevation", "10"},
       "--min-elevation goes with --next-passes"},
      {{"--tle", tle, "--ephemeris", "-", "--step", "0"},
       "--step needs a number of seconds above 0, not \"0\""},
      {{"--tle", tle, "--ephemeris", "-", "--lat", "52"},
       "the station's position needs --lat and --lon (and --alt, if at all)"},
      {{"--tle", tle, "--ephemeris", "-", "pass.kss"},
       "--ephemeris writes where the satellite was, and nothing else"},
      {{"--update-tle", "sets.tle"},
       "--update-tle needs --norad N, the satellite's catalogue number"},
      {{"--tle-url", "https://celestrak.org/x"}, "--tle-url goes with --update-tle"},
  };
  for (const auto& [args, problem] : cases) {
    std::vector<std::string> argv = {VORMAK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess cli(argv, {"LC_ALL=C"});
    // A command line that makes no sense ends with status 2 and one sentence on what is missing or
    // wrong, followed by the hint to --help.
    EXPECT_EQ(cli.Wait(), 2) << problem;
    EXPECT_EQ(cli.Err(), "vormak-cli: " + std::string(problem) + "\nTry 'vormak-cli --help'.\n");
  }
}

}  // namespace
}  // namespace vormak
