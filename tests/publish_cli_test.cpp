// vormak-cli --publish against an InfluxDB server of the test's own: what
// arrives is read back through its query API.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "archive/archive.h"
#include "archive/archive_outputs.h"
#include "decoding/channel_catalogue.h"
#include "decoding/number_format.h"
#include "input/live_session.h"
#include "publish/line_protocol.h"
#include "tests/child_process.h"
#include "tests/test_influx.h"
#include "tests/test_kiss_server.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChildProcess;
using test::TestInflux;
using test::WaitUntil;

constexpr std::uint64_t kStart = 1741947561000;  // 2025-03-14 10:19:21 UTC

class PublishCli : public testing::Test {
 protected:
  // vormak-cli with a home of its own, so its default spool is the test's.
  std::unique_ptr<ChildProcess> Cli(const std::vector<std::string>& args,
                                    const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {VORMAK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = {"LC_ALL=C", "HOME=" + dir_.path().string()};
    environment.insert(environment.end(), env.begin(), env.end());
    return std::make_unique<ChildProcess>(argv, environment);
  }
  std::string File(const std::string& name, const Bytes& bytes) {
    test::WriteFile(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  std::string File(const std::string& name, const std::string& text) {
    test::WriteFile(dir_ / name, text);
    return (dir_ / name).string();
  }
  // Rows of a query, each by column name.
  std::vector<std::map<std::string, std::string>> Rows(const TestInflux& influx,
                                                       const std::string& db,
                                                       const std::string& query) {
    const auto cells = test::CsvCells(influx.Query(db, query));
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t r = 1; r < cells.size(); ++r) {
      std::map<std::string, std::string> row;
      for (std::size_t c = 0; c < cells[0].size() && c < cells[r].size(); ++c) {
        row[cells[0][c]] = cells[r][c];
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  test::TempDir dir_;
};

Bytes LogOf(int first, int count, std::uint64_t startMillis) {
  return test::NumberedBeaconLog(first, count, startMillis);
}

TEST_F(PublishCli, PublishesEveryBeaconWithTheValuesTheCsvExportWrites) {
  TestInflux influx;
  influx.CreateDatabase("mission");
  const std::vector<std::string> samples = {test::DataPath("samples/pass-kiss.kss").string(),
                                            test::DataPath("samples/pass-satnogs.csv").string()};
  auto cli =
      Cli({"--publish", influx.WriteUrl("mission"), "--station", "QX9ZZ", samples[0], samples[1]});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Out(), "") << "the points are the output";
  EXPECT_EQ(cli->Err(), "published 12 points\n");
  EXPECT_EQ(influx.Points("mission"), 12u);

  for (const auto& [sample, station] :
       std::vector<std::pair<std::string, std::string>>{{samples[0], "QX9ZZ"}, {samples[1], ""}}) {
    auto csv = Cli({"--csv", "-", sample});
    ASSERT_EQ(csv->Wait(), 0);
    const std::string name = fs::path(sample).filename().string();
    std::map<std::string, std::vector<std::string>> expected;  // by time
    std::istringstream lines(csv->Out());
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::vector<std::string> cells;
      std::istringstream fields(line);
      for (std::string cell; std::getline(fields, cell, ';');) cells.push_back(cell);
      expected[cells[0]] = cells;
    }
    const auto rows = Rows(influx, "mission", "SELECT * FROM vormak1 WHERE source='" + name + "'");
    ASSERT_EQ(rows.size(), expected.size()) << name;
    for (const auto& row : rows) {
      const std::string time = MillisText(std::stoll(row.at("time"))).substr(0, 19);
      ASSERT_TRUE(expected.count(time)) << time;
      const std::vector<std::string>& cells = expected[time];
      for (int ch = 0; ch < kChannelCount; ++ch) {
        EXPECT_EQ(FormatTwoDecimals(std::stod(row.at(FieldKey(ch))), '.'),
                  cells[static_cast<std::size_t>(ch + 1)])
            << name << " " << time << " " << FieldKey(ch);
      }
      if (!station.empty()) {
        EXPECT_EQ(row.at("station"), station);
      }
      EXPECT_FALSE(row.at("station").empty());
      EXPECT_FALSE(row.at("obc_time").empty());
    }
  }
  // A SatNOGS export names its stations.
  const auto stations = Rows(influx, "mission", "SHOW TAG VALUES FROM vormak1 WITH KEY = station");
  EXPECT_GE(stations.size(), 2u);
}

TEST_F(PublishCli, PublishesOnlyTheMissionsBeaconsAndCountsTheOthers) {
  TestInflux influx;
  influx.CreateDatabase("m");
  const std::string mixed =
      File("mixed.kss",
           test::IdentifiedBeaconLog(
               {{"VORMAK-1", 8000}, {"OTHERSAT", 9000}, {"VORMAK-1", 8100}, {"OTHERSAT", 9100}},
               kStart));
  const std::string noise = File("noise.kss", test::Noise(1 << 20, 7));
  auto cli = Cli({"--publish", influx.WriteUrl("m"), mixed, noise});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_NE(cli->Err().find(mixed + ": 2 beacons with another identifier (OTHERSAT) were not "
                                    "published\n"),
            std::string::npos)
      << cli->Err();
  EXPECT_NE(cli->Err().find(noise + ": "), std::string::npos) << cli->Err();
  EXPECT_TRUE(cli->Err().ends_with("published 2 points\n")) << cli->Err();
  EXPECT_EQ(influx.Points("m"), 2u);
  const auto rows = Rows(influx, "m", "SELECT battery_volt FROM vormak1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("battery_volt"), "8");
  EXPECT_EQ(rows[1].at("battery_volt"), "8.1");
}

TEST_F(PublishCli, SaysWhenTheDatabaseIsMissingAndCreatesItOnlyWhenAsked) {
  TestInflux influx;
  const std::string log = File("pass.kss", LogOf(1, 3, kStart));
  const std::string spool = (dir_ / "points.spool").string();
  auto cli = Cli({"--publish", influx.WriteUrl("nothere"), "--spool", spool, log});
  EXPECT_EQ(cli->Wait(), 1);
  EXPECT_NE(cli->Err().find("nothere: database not found (--create-db creates it)"),
            std::string::npos)
      << cli->Err();
  EXPECT_NE(cli->Err().find("3 waiting in the spool"), std::string::npos) << cli->Err();
  cli = Cli({"--publish", influx.WriteUrl("nothere"), "--spool", spool, "--create-db", log});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_NE(cli->Err().find("3 points from before are sent first"), std::string::npos);
  EXPECT_NE(cli->Err().find("created the database nothere"), std::string::npos);
  EXPECT_EQ(influx.Points("nothere"), 3u) << "the same points twice are one";
}

TEST_F(PublishCli, SplitsABodyTooLargeForTheServerAndLosesNothing) {
  // One point is about 1.6 KB: a batch of 5000 is far past 64 KB.
  TestInflux influx(64 << 10);
  influx.CreateDatabase("m");
  const std::string log = File("big.kss", LogOf(1, 6000, kStart));
  auto cli = Cli({"--publish", influx.WriteUrl("m"), log});
  ASSERT_EQ(cli->Wait(std::chrono::seconds(120)), 0) << cli->Err();
  EXPECT_EQ(cli->Err(), "published 6000 points\n");
  EXPECT_EQ(influx.Points("m"), 6000u);
}

TEST_F(PublishCli, EscapesAwkwardStationAndSourceNames) {
  TestInflux influx;
  influx.CreateDatabase("m");
  // (station, file name)
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Station A", "pass one.kss"}, {"a,b=c", "x,y=z.kss"},     {"quote\"d", "it's.kss"},
      {"ends\\", "back\\slash.kss"}, {"Zürich ÖE1", "über.kss"},
  };
  int n = 0;
  for (const auto& [station, file] : names) {
    // Each at its own millisecond, as its binary time frame gives it.
    const std::uint64_t millis = kStart + static_cast<std::uint64_t>(n) * 1000 + 7;
    const std::string log = File(file, LogOf(n, 1, millis));
    auto cli = Cli({"--publish", influx.WriteUrl("m"), "--station", station, log});
    ASSERT_EQ(cli->Wait(), 0) << station << ": " << cli->Err();
    const auto rows = Rows(influx, "m",
                           "SELECT station, source, obc_time FROM vormak1 WHERE time = " +
                               std::to_string(millis) + "ms");
    ASSERT_EQ(rows.size(), 1u) << station;
    // A trailing backslash is kept apart from the separator by a space.
    EXPECT_EQ(rows[0].at("station"), station.ends_with('\\') ? station + " " : station);
    EXPECT_EQ(rows[0].at("source"), file);
    ++n;
  }
}

TEST_F(PublishCli, AFileLargerThanTheSpoolIsPublishedWholeAndDropsFailTheRun) {
  // 3000 points of about a kilobyte each through a spool of 64 KB.
  const std::string log = File("big.kss", LogOf(1, 3000, kStart));
  {
    TestInflux influx;
    influx.CreateDatabase("m");
    auto cli = Cli({"--publish", influx.WriteUrl("m"), "--spool-max", "64K", log});
    ASSERT_EQ(cli->Wait(), 0) << cli->Err();
    EXPECT_EQ(influx.Points("m"), 3000u);
    EXPECT_EQ(cli->Err().find("dropped"), std::string::npos) << cli->Err();
  }
  // With the server away the spool fills: what it drops is said, and the run fails.
  auto influx = std::make_unique<TestInflux>();
  influx->CreateDatabase("m");
  influx->Stop();
  fs::remove(dir_ / ".cache/vormak-cli/publish.spool");
  auto cli = Cli({"--publish", influx->WriteUrl("m"), "--spool-max", "64K", log});
  EXPECT_TRUE(WaitUntil([&] { return cli->Err().find("dropped") != std::string::npos; }))
      << cli->Err();
  cli->Signal(SIGTERM);
  EXPECT_EQ(cli->Wait(), 1) << cli->Err();
  EXPECT_NE(cli->Err().find("dropped by the full spool"), std::string::npos) << cli->Err();
}

TEST_F(PublishCli, KeepsPointsWhileTheServerIsAwayAndSendsThemNextTime) {
  auto influx = std::make_unique<TestInflux>();
  influx->CreateDatabase("m");
  influx->Stop();
  const std::string first = File("first.kss", LogOf(1, 4, kStart));
  auto cli = Cli({"--publish", influx->WriteUrl("m"), first});
  EXPECT_TRUE(WaitUntil([&] {
    return cli->Err().find("trying again in 1 s") != std::string::npos;
  })) << cli->Err();
  cli->Signal(SIGTERM);
  EXPECT_EQ(cli->Wait(), 0) << "a stop keeps the points for the next run: " << cli->Err();
  EXPECT_NE(cli->Err().find("published 0 points, 4 waiting in the spool"), std::string::npos)
      << cli->Err();

  influx->Start();
  const std::string second = File("second.kss", LogOf(5, 2, kStart + 10000));
  cli = Cli({"--publish", influx->WriteUrl("m"), second});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_TRUE(cli->Err().starts_with((dir_ / ".cache/vormak-cli/publish.spool").string() +
                                     ": 4 points from before are sent first\n"))
      << cli->Err();
  EXPECT_EQ(influx->Points("m"), 6u);
}

TEST_F(PublishCli, ALiveSessionLosesNothingWhileTheServerRestarts) {
  TestInflux influx;
  influx.CreateDatabase("m");
  test::TestKissServer kiss;
  const std::string recording = (dir_ / "pass.kss").string();
  auto cli = Cli({"--connect", "127.0.0.1:" + std::to_string(kiss.Port()), "--record", recording,
                  "--publish", influx.WriteUrl("m"), "--station", "QX9ZZ"});
  std::optional<test::ServerClient> client = kiss.Accept();
  ASSERT_TRUE(client);
  const auto send = [&](int first, int count) {
    for (int n = first; n < first + count; ++n) {
      client->Send(LogOf(n, 1, kStart + static_cast<std::uint64_t>(n) * 1000));
    }
  };
  send(0, 5);
  ASSERT_TRUE(WaitUntil([&] { return influx.Points("m") == 5; }));
  influx.Stop();
  send(5, 5);
  EXPECT_TRUE(WaitUntil([&] { return cli->Err().find("cannot publish") != std::string::npos; }));
  influx.Start();
  EXPECT_TRUE(WaitUntil([&] { return influx.Points("m") == 10; }, std::chrono::seconds(30)))
      << influx.Points("m") << cli->Err();
  cli->Signal(SIGTERM);
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(influx.Points("m"), 10u);
  const auto rows = Rows(influx, "m", "SELECT count(battery_volt) FROM vormak1 GROUP BY source");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("tags"), "source=127.0.0.1:" + std::to_string(kiss.Port()));
  EXPECT_TRUE(fs::exists(recording + ".spool")) << "the spool beside the recording";
}

TEST_F(PublishCli, ASingleConnectionEndsOnlyOnceItsPointsAreTaken) {
  TestInflux influx;
  influx.CreateDatabase("m");
  test::TestKissServer kiss;
  auto cli = Cli({"--connect", "127.0.0.1:" + std::to_string(kiss.Port()), "--once", "--publish",
                  influx.WriteUrl("m"), "--spool", (dir_ / "s.spool").string()});
  std::optional<test::ServerClient> client = kiss.Accept();
  ASSERT_TRUE(client);
  client->Send(LogOf(1, 3, kStart));
  client->Close();
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(influx.Points("m"), 3u);
  EXPECT_NE(cli->Err().find("published 3 points\n"), std::string::npos) << cli->Err();
}

TEST_F(PublishCli, PublishesEachArchivedBeaconOnceWithTheStationsThatHeardIt) {
  TestInflux influx;
  influx.CreateDatabase("m");
  const Bytes radio = test::SatnogsBeacon('S');
  const std::string hex = test::HexUpper(radio);
  const std::string csv =
      File("export.csv",
           std::string("2025-03-14 10:19:24|") + hex + "|9001|Station C\r\n2025-03-14 10:19:22|" +
               hex + "|9002|Station B\r\n2025-03-14 10:19:21|" + hex + "|9003|Station A\r\n");
  const std::string archive = (dir_ / "mission.sqlite").string();
  auto cli = Cli({"--archive", archive, "--beacon-id", "S", csv});  // the beacon's identifier
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  cli = Cli({"--archive", archive, "--beacon-id", "S", "--publish", influx.WriteUrl("m")});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  const auto rows = Rows(influx, "m", "SELECT station, stations FROM vormak1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("station"), "Station A");
  EXPECT_EQ(rows[0].at("stations"), "3");
  EXPECT_EQ(rows[0].at("time"), "1741947561000");
  EXPECT_TRUE(fs::exists(archive + ".spool"));
}

TEST_F(PublishCli, ReportsPointsTheServerRejectsOnceAndGoesOn) {
  TestInflux influx;
  influx.CreateDatabase("m");
  // Battery Volt as a text in the beacons' shard: our floats conflict with it.
  ASSERT_EQ(influx.Write("m", "vormak1,source=x,station=y battery_volt=\"high\" " +
                                  std::to_string(kStart * 1000000) + "\n"),
            204);
  const std::string log = File("pass.kss", LogOf(1, 4, kStart));
  auto cli = Cli({"--publish", influx.WriteUrl("m"), log});
  EXPECT_EQ(cli->Wait(), 1) << "points were lost: " << cli->Err();
  EXPECT_NE(cli->Err().find("the server rejected 4 points: partial write: field type conflict"),
            std::string::npos)
      << cli->Err();
  EXPECT_NE(cli->Err().find("published 0 points, 4 rejected by the server\n"), std::string::npos)
      << cli->Err();
  cli = Cli({"--publish", influx.WriteUrl("m"),
             File("later.kss", LogOf(1, 2, kStart + 30ULL * 86400000))});
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err().find("points from before"), std::string::npos)
      << "a rejected batch is not sent again: " << cli->Err();
  EXPECT_EQ(influx.Points("m"), 2u) << "a month later, in a shard of its own";
}

TEST_F(PublishCli, TakesCredentialsFromTheEnvironmentOnly) {
  TestInflux influx(0, true);
  influx.CreateDatabase("m");
  const std::string log = File("pass.kss", LogOf(1, 3, kStart));
  auto cli = Cli({"--publish", influx.WriteUrl("m"), log});
  EXPECT_EQ(cli->Wait(), 1);
  EXPECT_NE(cli->Err().find("the server refused the credentials"), std::string::npos) << cli->Err();
  EXPECT_NE(cli->Err().find("3 waiting in the spool"), std::string::npos) << cli->Err();
  cli = Cli({"--publish", influx.WriteUrl("m"), log},
            {"INFLUX_USERNAME=admin", "INFLUX_PASSWORD=" + TestInflux::Password()});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(influx.Points("m"), 3u);
  EXPECT_EQ(cli->Err().find(TestInflux::Password()), std::string::npos);
}

// Every query of the example dashboard, as Grafana would send it for the
// whole mission and every station.
std::vector<std::string> DashboardQueries() {
  ChildProcess python(
      {"/usr/bin/python3", "-c",
       "import json, sys\n"
       "d = json.load(open(sys.argv[1]))\n"
       "for v in d['templating']['list']: print(v['query'])\n"
       "for p in d['panels']:\n"
       "  for t in p['targets']: print(t['query'])\n",
       test::DataPath("packaging/examples/vormak-grafana-dashboard.json").string()});
  EXPECT_EQ(python.Wait(), 0) << "the dashboard is no JSON: " << python.Err();
  std::vector<std::string> queries;
  std::istringstream lines(python.Out());
  for (std::string line; std::getline(lines, line);) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"$timeFilter", "time > 0"}, {"$__interval", "1h"}, {"^$station$", "^.*$"}}) {
      for (std::size_t at; (at = line.find(from)) != std::string::npos;)
        line.replace(at, from.size(), to);
    }
    queries.push_back(line);
  }
  return queries;
}

TEST_F(PublishCli, TheExampleDashboardAsksOnlyForFieldsThePublisherWrites) {
  TestInflux influx;
  influx.CreateDatabase("m");
  auto cli =
      Cli({"--publish", influx.WriteUrl("m"), test::DataPath("samples/pass-kiss.kss").string()});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  std::set<std::string> written;
  for (const auto& row : Rows(influx, "m", "SHOW FIELD KEYS FROM vormak1")) {
    written.insert(row.at("fieldKey"));
  }
  EXPECT_EQ(written.size(), 43u + 6u + 3u) << "channels, value names, clock texts";
  const std::vector<std::string> queries = DashboardQueries();
  ASSERT_EQ(queries.size(), 5u) << "the station list and four panels";
  // Modes and states are codes: a mean of them means nothing, the last one does.
  std::set<std::string> codes;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const std::string_view caption = Channel(ch).caption;
    if (!Channel(ch).valueNames.empty() || caption.find("Mode") != std::string_view::npos ||
        caption.find("Status") != std::string_view::npos) {
      codes.insert(FieldKey(ch));
    }
  }
  std::set<std::string> asked;
  for (const std::string& query : queries) {
    for (const std::string function : {"mean", "last"}) {
      const std::string call = function + "(\"";
      for (std::size_t at = 0; (at = query.find(call, at)) != std::string::npos;) {
        at += call.size();
        const std::string field = query.substr(at, query.find('"', at) - at);
        EXPECT_TRUE(written.count(field)) << field << " is no field the publisher writes";
        EXPECT_EQ(function == "last", codes.count(field) == 1) << function << " of " << field;
        asked.insert(field);
      }
    }
    EXPECT_GE(Rows(influx, "m", query).size(), 1u) << query;
  }
  EXPECT_GE(asked.size(), 30u) << "power, temperatures, radio and attitude";
}

TEST_F(PublishCli, RefusesUnusableUrlsAndCredentialsOnTheCommandLine) {
  const std::string log = File("pass.kss", LogOf(1, 1, kStart));
  const std::vector<std::vector<std::string>> bad = {
      {"--publish", "http://op:s3cret@127.0.0.1:1/write?db=m", log},
      {"--publish", "http://127.0.0.1:1/write?db=m&p=s3cret", log},
      {"--publish", "ftp://127.0.0.1/write?db=m", log},
      {"--publish", "http://127.0.0.1:1/write", log},
      {"--spool", "x.spool", log},
      {"--create-db", log},
      {"--publish", "http://127.0.0.1:1/write?db=m", "--spool-max", "lots", log},
  };
  for (const auto& args : bad) {
    auto cli = Cli(args);
    EXPECT_EQ(cli->Wait(), 2) << args[1];
    EXPECT_EQ(cli->Err().find("s3cret"), std::string::npos) << cli->Err();
  }
}

}  // namespace
}  // namespace vormak
