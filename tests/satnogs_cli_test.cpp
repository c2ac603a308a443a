// vormak-cli and the SatNOGS network, against our stand-in for SatNOGS DB
// on 127.0.0.1: fetching the mission's frames into the archive page by
// page, the server's answers, and runs killed part way.

#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "archive/archive.h"
#include "archive/archive_outputs.h"
#include "input/live_session.h"
#include "input/open_files.h"
#include "tests/child_process.h"
#include "tests/test_kiss_server.h"
#include "tests/test_satnogs_db.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using nlohmann::json;
using test::Bytes;
using test::ChildProcess;
using test::TestSatnogsDb;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef01234567";
constexpr int kNorad = 99999;

// A 144-byte beacon as SatNOGS DB holds it: identifier `id`, numbered `n`.
Bytes DbBeacon(int n, std::string_view id = "VORMAK-1") {
  Bytes frame = test::SatnogsBeacon();
  for (std::size_t i = 0; i < 8; ++i) {
    frame[20 + i] = i < id.size() ? static_cast<std::uint8_t>(id[i]) : 0;
  }
  frame[40] = static_cast<std::uint8_t>(n >> 8);
  frame[41] = static_cast<std::uint8_t>(n);
  return frame;
}

json Result(const std::string& frame, const std::string& timestamp, const std::string& observer,
            std::optional<long> observation, const std::string& app = "SatNOGS") {
  return {
      {"frame", frame},        {"timestamp", timestamp},
      {"observer", observer},  {"observation_id", observation ? json(*observation) : json(nullptr)},
      {"station_id", 1402},    {"app_source", app},
      {"norad_cat_id", kNorad}};
}

constexpr std::int64_t k20250314 = 1741910400;  // 2025-03-14 00:00:00 UTC

// Each beacon: its number (bytes 41 and 42) and every reception, "time station source".
std::vector<std::string> Beacons(const std::string& archive) {
  std::vector<std::string> out;
  Archive::Open(archive, ArchiveAccess::Read)
      ->ForEachBeacon({}, true, [&](const ArchivedBeacon& b) {
        // Frame byte 41 is frame position 42.
        std::string text = std::to_string(b.bytes[42] * 256 + b.bytes[43]) + ":";
        for (const ArchivedReception& r : b.receptions) {
          text += " " + MillisText(r.millis) + " " + r.station + " " + r.source;
        }
        out.push_back(text);
      });
  return out;
}

class SatnogsFetch : public testing::Test {
 protected:
  std::unique_ptr<ChildProcess> Cli(const std::vector<std::string>& args,
                                    const std::string& token = kToken) {
    std::vector<std::string> argv = {VORMAK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"LC_ALL=C", "HOME=" + (dir_ / "home").string()};
    if (!token.empty()) env.push_back("SATNOGS_DB_TOKEN=" + token);
    return std::make_unique<ChildProcess>(argv, env);
  }
  std::vector<std::string> Fetch(const TestSatnogsDb& db, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "--archive",    archive_, "--fetch-satnogs", "--norad", std::to_string(kNorad),
        "--satnogs-db", db.Url()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  test::TempDir dir_;
  std::string archive_ = (dir_ / "mission.sqlite").string();
};

// Three pages: 60 frames of a day, newest first as the server gives them.
json ThreePages() {
  json results = json::array();
  for (int i = 0; i < 50; ++i) {
    // Beacons 0 to 39 heard by one station, 30 to 49 by another 0.5 s later.
    const std::int64_t t = k20250314 + 36000 + i * 60;
    if (i < 40) {
      results.push_back(
          Result(test::HexUpper(DbBeacon(i)), test::ApiTime(t), "KB9JHU-EM69uf", 9000 + i));
    }
    if (i >= 30) {
      std::string hex = test::HexUpper(DbBeacon(i));
      std::transform(hex.begin(), hex.end(), hex.begin(), ::tolower);
      hex.insert(10, " ");  // either case, blanks between bytes
      std::string when = test::ApiTime(t);
      when.replace(19, 1, ".500000+00:00");
      results.push_back(Result(hex, when, "DL1XYZ-JO62", std::nullopt, "gr-satellites"));
    }
  }
  // Not the mission's: another identifier, a frame of another length, no hex.
  results.push_back(Result(test::HexUpper(DbBeacon(1, "OTHERSAT")),
                           test::ApiTime(k20250314 + 40000), "KB9JHU-EM69uf", 1));
  results.push_back(Result("C0FFEE", test::ApiTime(k20250314 + 40001), "KB9JHU-EM69uf", 2));
  results.push_back(Result("not hex at all", test::ApiTime(k20250314 + 40002), "KB9JHU-EM69uf", 3));
  // Outside the range asked for.
  results.push_back(
      Result(test::HexUpper(DbBeacon(999)), test::ApiTime(k20250314 - 1), "KB9JHU-EM69uf", 4));
  return {{"token", kToken}, {"telemetry", results}};
}

TEST_F(SatnogsFetch, AddsEveryFrameOfTheRangeOnceAndAgainAddsNothing) {
  const TestSatnogsDb db(ThreePages());
  auto cli = Cli(Fetch(db, {"--from", "2025-03-14", "--to", "2025-03-14"}));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(),
            "3 frames were not VORMAK-1 beacons\n"
            "fetched 63 frames: 50 beacons new, 60 receptions added, 3 not VORMAK-1\n");
  const std::vector<std::string> beacons = Beacons(archive_);
  ASSERT_EQ(beacons.size(), 50u);
  EXPECT_EQ(beacons[0], "0: 2025-03-14 10:00:00.000 KB9JHU-EM69uf 9000");
  EXPECT_EQ(beacons[35],
            "35: 2025-03-14 10:35:00.000 KB9JHU-EM69uf 9035 2025-03-14 10:35:00.500 DL1XYZ-JO62 "
            "gr-satellites");
  EXPECT_EQ(beacons[49], "49: 2025-03-14 10:49:00.500 DL1XYZ-JO62 gr-satellites");

  // What was asked: the range, the token in its header only, pages followed
  // as the server's next said.
  const std::vector<json> requests = db.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["path"],
            "/api/telemetry/?satellite=99999&start=2025-03-14T00:00:00Z&end=2025-03-14T23:59:59Z");
  for (const json& r : requests) {
    EXPECT_EQ(r["authorization"], std::string("Token ") + kToken);
    EXPECT_EQ(r["accept"], "application/json");
    EXPECT_EQ(r["connection"], 1) << "one connection kept open";
  }
  EXPECT_TRUE(requests[1]["query"].contains("cursor"));
  const std::string stored = test::ReadFile(archive_);
  EXPECT_EQ(stored.find(kToken), std::string::npos) << "the token is in no file of ours";

  cli = Cli(Fetch(db, {"--from", "2025-03-14", "--to", "2025-03-14"}));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(),
            "3 frames were not VORMAK-1 beacons\n"
            "fetched 63 frames: 0 beacons new, 0 receptions added, 3 not VORMAK-1\n");
  EXPECT_EQ(Beacons(archive_), beacons);
}

TEST_F(SatnogsFetch, TakesABareListWithItsNextPageInTheLinkHeader) {
  json config = ThreePages();
  config["bare_array"] = true;
  const TestSatnogsDb db(config);
  auto cli = Cli(Fetch(db, {"--from", "2025-03-14", "--to", "2025-03-14"}));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(Beacons(archive_).size(), 50u);
  EXPECT_EQ(db.Requests().size(), 3u);
}

TEST_F(SatnogsFetch, SharedExportsFramesComeInAsTheExportWouldBringThem) {
  // The frames of a real export, as the API would serve them.
  const std::string text =
      test::ReadFile(test::DataPath("../shared/samples/satnogs-current-export.csv"));
  json results = json::array();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // timestamp|frame|observation id|station
    std::vector<std::string> columns;
    for (std::size_t at = 0;;) {
      const std::size_t bar = line.find('|', at);
      columns.push_back(line.substr(at, bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    ASSERT_EQ(columns.size(), 4u) << line;
    std::string when = columns[0];
    when[10] = 'T';
    results.push_back(Result(columns[1], when + "Z", columns[3], std::nullopt));
  }
  const TestSatnogsDb db({{"token", kToken}, {"telemetry", results}});
  const std::string exportArchive = (dir_ / "export.sqlite").string();
  auto added = Cli({"--archive", exportArchive, "--beacon-id", "",
                    test::DataPath("../shared/samples/satnogs-current-export.csv").string()});
  ASSERT_EQ(added->Wait(), 0) << added->Err();
  auto cli = Cli(Fetch(db, {"--beacon-id", "", "--from", "2024-12-10", "--to", "2024-12-10"}));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  std::vector<std::string> fetched, read;
  for (std::string b : Beacons(archive_)) fetched.push_back(b.substr(b.find(':')));
  for (std::string b : Beacons(exportArchive)) read.push_back(b.substr(b.find(':')));
  ASSERT_EQ(fetched.size(), 10u);
  for (std::size_t i = 0; i < fetched.size(); ++i) {
    // The same times and station; the source is the export's path there.
    EXPECT_EQ(fetched[i].substr(0, 38), read[i].substr(0, 38));
  }
}

TEST_F(SatnogsFetch, WaitsAndAsksAgainAsTheServerSaysAndStopsWhereItCannotGoOn) {
  struct Case {
    json answers;
    int exit;
    std::string said;  // in stderr
    std::size_t beacons;
  };
  const Case cases[] = {
      {json::array({429, 429}), 0,
       "SatNOGS DB asks to wait 1 s before the next request (too many requests)\n"
       "SatNOGS DB asks to wait 1 s before the next request (too many requests)\n",
       50},
      {json::array({500, 500}), 0,
       "SatNOGS DB answered 500: Server Error; trying again in 2 s\n"
       "SatNOGS DB answered 500: Server Error; trying again in 4 s\n",
       50},
      {json::array({401}), 1,
       "SatNOGS DB refused the token: Invalid token.\n"
       "fetched 0 frames; 2025-03-14 to 2025-03-14 23:59 not fetched\n",
       0},
      {json::array({403}), 1,
       "SatNOGS DB refused the token: You do not have permission to perform this action.\n", 0},
      {json::array({400}), 1, "SatNOGS DB refused the request: Invalid date range.\n", 0},
      {json::array({"garbage"}), 1,
       "SatNOGS DB answered something that is not its telemetry list: no JSON\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.dump());
    json config = ThreePages();
    config["answers"] = c.answers;
    const TestSatnogsDb db(config);
    std::filesystem::remove(archive_);
    auto cli = Cli(Fetch(db, {"--from", "2025-03-14", "--to", "2025-03-14"}));
    ASSERT_EQ(cli->Wait(std::chrono::seconds(60)), c.exit) << cli->Err();
    EXPECT_TRUE(cli->Err().starts_with(c.said)) << cli->Err();
    EXPECT_EQ(Beacons(archive_).size(), c.beacons);
  }
}

TEST_F(SatnogsFetch, StopsAfterThreeMoreTriesKeepingThePagesAddedAndSaysHowFarItGot) {
  json config = ThreePages();
  config["page_size"] = 30;
  config["fail_after"] = 1;
  const TestSatnogsDb db(config);
  auto cli = Cli(Fetch(db, {"--from", "2025-03-14 08", "--to", "2025-03-14"}));
  ASSERT_EQ(cli->Wait(std::chrono::seconds(60)), 1) << cli->Err();
  // The newest 30 frames: the three that are no beacon, then 10:49:00.5
  // back to 10:31.
  EXPECT_EQ(cli->Err(),
            "SatNOGS DB answered 500: Server Error; trying again in 2 s\n"
            "SatNOGS DB answered 500: Server Error; trying again in 4 s\n"
            "SatNOGS DB answered 500: Server Error; trying again in 8 s\n"
            "SatNOGS DB answered 500: Server Error\n"
            "3 frames were not VORMAK-1 beacons\n"
            "fetched 30 frames from 2025-03-14 10:31 to 2025-03-14 23:59; 2025-03-14 08:00 to "
            "2025-03-14 10:31 not fetched\n");
  EXPECT_EQ(db.Requests().size(), 5u);
  EXPECT_EQ(Beacons(archive_).size(), 19u) << "the page added stays";
}

TEST_F(SatnogsFetch, WithoutFromGoesOnFromTheLastCompleteFetchLessAnHour) {
  const std::int64_t now = std::time(nullptr);
  json results = json::array();
  // Ten days back to now, a beacon every six hours, none on the seven days'
  // edge: the run reads the clock a moment after the test.
  for (int i = 0; i < 40; ++i) {
    results.push_back(Result(test::HexUpper(DbBeacon(i)),
                             test::ApiTime(now - 10 * 86400 + i * 6 * 3600 + 3 * 3600), "KB9JHU",
                             i));
  }
  const TestSatnogsDb db({{"token", kToken}, {"telemetry", results}});
  auto cli = Cli(Fetch(db));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(Beacons(archive_).size(), 28u) << "the last seven days";
  cli = Cli(Fetch(db));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  const std::vector<json> requests = db.Requests();
  ASSERT_GE(requests.size(), 3u);
  const auto seconds = [](const json& request, const char* field) {
    std::tm tm{};
    strptime(request["query"][field].get<std::string>().c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return static_cast<std::int64_t>(timegm(&tm));
  };
  EXPECT_NEAR(static_cast<double>(seconds(requests[0], "start")),
              static_cast<double>(now - 7 * 86400), 5);
  const json& second = requests.back();
  EXPECT_EQ(seconds(second, "start"), seconds(requests[0], "end") - 3600)
      << "from where the first ended, less an hour";
  EXPECT_NEAR(static_cast<double>(seconds(second, "end")), static_cast<double>(std::time(nullptr)),
              5);
}

TEST_F(SatnogsFetch, AFetchKilledAtAnyMomentIsCompletedByTheNextOneExactlyOnce) {
  json config = ThreePages();
  config["page_size"] = 5;
  config["page_delay"] = 0.02;
  const TestSatnogsDb db(config);
  std::mt19937 random(20270103);
  const std::vector<std::string> args = Fetch(db, {"--from", "2025-03-14", "--to", "2025-03-14"});
  for (int run = 0; run < 4; ++run) {
    std::filesystem::remove(archive_);
    // Killed once or twice somewhere in its thirteen pages, then run to the end.
    for (int kill = 0; kill < 1 + run % 2; ++kill) {
      auto cli = Cli(args);
      std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 250));
      cli->Signal(SIGKILL);
      cli->Wait();
    }
    const std::size_t before = db.Requests().size();
    auto cli = Cli(args);
    ASSERT_EQ(cli->Wait(), 0) << cli->Err();
    const std::vector<std::string> beacons = Beacons(archive_);
    ASSERT_EQ(beacons.size(), 50u);
    std::size_t receptions = 0;
    for (const std::string& b : beacons)
      receptions += static_cast<std::size_t>(std::count(b.begin(), b.end(), '.'));
    EXPECT_EQ(receptions, 60u) << "every reception once";
    const std::vector<json> requests = db.Requests();
    const std::string end = requests[before]["query"]["end"];
    if (end != "2025-03-14T23:59:59Z") {
      EXPECT_LT(end, "2025-03-14T23:59:59Z") << "on from where the killed one got to";
    }
  }
}

TEST_F(SatnogsFetch, SaysWhatAFetchsCommandLineLacks) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--fetch-satnogs", "--norad", "99999"},
       "--fetch-satnogs needs --archive A, the archive it adds to"},
      {{"--archive", "a.sqlite", "--fetch-satnogs"},
       "--fetch-satnogs needs --norad N, the satellite's catalogue number"},
      {{"--archive", "a.sqlite", "--fetch-satnogs", "--norad", "ISS"},
       "--norad needs the satellite's catalogue number, not \"ISS\""},
      {{"--archive", "a.sqlite", "--fetch-satnogs", "--norad", "1", "--satnogs-db",
        "ftp://db.example"},
       "--satnogs-db needs an http:// or https:// URL without a user or password"},
      {{"--archive", "a.sqlite", "--fetch-satnogs", "--norad", "1", "--satnogs-db",
        "https://me:secret@db.example"},
       "--satnogs-db needs an http:// or https:// URL without a user or password"},
      {{"--archive", "a.sqlite", "--fetch-satnogs", "--norad", "1", "pass.kss"},
       "--fetch-satnogs adds from SatNOGS DB: give no FILE or --connect"},
      {{"--archive", "a.sqlite", "--fetch-satnogs", "--norad", "1", "--csv", "-"},
       "--fetch-satnogs adds to the archive, and nothing else"},
      {{"--norad", "1", "pass.kss"}, "--norad goes with --fetch-satnogs, --sids or --tle"},
      {{"--satnogs-db", "https://db.example", "pass.kss"},
       "--satnogs-db goes with --fetch-satnogs"},
  };
  for (const auto& [args, problem] : cases) {
    auto cli = Cli(args);
    EXPECT_EQ(cli->Wait(), 2) << problem;
    EXPECT_EQ(cli->Err(), "vormak-cli: " + std::string(problem) + "\nTry 'vormak-cli --help'.\n");
  }
}

TEST_F(SatnogsFetch, ATokenIsNeededAndNeverTakenFromTheCommandLine) {
  const TestSatnogsDb db(ThreePages());
  auto cli = Cli(Fetch(db, {"--from", "2025-03-14"}), "");
  EXPECT_EQ(cli->Wait(), 2);
  EXPECT_EQ(cli->Err(),
            "vormak-cli: no SatNOGS DB API token: set SATNOGS_DB_TOKEN, or put it on the first "
            "line of " +
                (dir_ / "home").string() +
                "/.config/vormak-decoder/satnogs-db-token\n"
                "Try 'vormak-cli --help'.\n");
  EXPECT_TRUE(db.Requests().empty()) << "no request without a token";
  std::filesystem::create_directories(dir_ / "home/.config/vormak-decoder");
  test::WriteFile(dir_ / "home/.config/vormak-decoder/satnogs-db-token",
                  std::string(kToken) + "\n");
  cli = Cli(Fetch(db, {"--from", "2025-03-14", "--to", "2025-03-14"}), "");
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(Beacons(archive_).size(), 50u);
  cli = Cli(Fetch(db, {"--from", "2025-03-14", "--to", "2025-03-14"}), "wrong");
  EXPECT_EQ(cli->Wait(), 1) << "the environment's token before the file's";
  EXPECT_EQ(cli->Err().find(kToken), std::string::npos);
}

// Forwarding with SIDS: what each submission says, the delivery rules and
// the spool across runs.
class SidsForward : public SatnogsFetch {
 protected:
  std::vector<std::string> Forward(const std::string& url, std::vector<std::string> more) {
    std::vector<std::string> args = {"--sids",       url,
                                     "--station",    "DL1ABC/p",
                                     "--lat",        "52.5",
                                     "--lon",        "-13.4049541",
                                     "--norad",      std::to_string(kNorad),
                                     "--sids-spool", (dir_ / "sids.spool").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // A log of `count` mission beacons a second apart from 2025-03-14
  // 10:19:21.250, numbered from `first`, each holding bytes KISS escapes;
  // their radio frames in `frames`.
  std::string Log(const std::string& name, int first, int count,
                  std::vector<Bytes>* frames = nullptr) {
    Bytes log;
    for (int i = 0; i < count; ++i) {
      test::FrameBuilder beacon = test::MissionBeacon();
      beacon.Set(56, {0, 0, static_cast<std::uint8_t>((first + i) >> 8),
                      static_cast<std::uint8_t>(first + i), 0xC0, 0xDB});
      const Bytes frames2 = test::KissLog(
          {TimeFrame(1741947561250 + static_cast<std::uint64_t>(i) * 1000), beacon.bytes()});
      log.insert(log.end(), frames2.begin(), frames2.end());
      if (frames != nullptr) frames->push_back(beacon.Radio());
    }
    test::WriteFile(dir_ / name, log);
    return (dir_ / name).string();
  }
  static std::vector<json> Submissions(const TestSatnogsDb& db) {
    std::vector<json> out;
    for (const json& r : db.Requests()) {
      if (r["method"] == "POST") out.push_back(r);
    }
    return out;
  }
};

TEST_F(SidsForward, SubmitsEachMissionBeaconAsSidsServersTakeIt) {
  const TestSatnogsDb db({{"token", kToken}, {"telemetry", json::array()}});
  std::vector<Bytes> frames;
  const std::string log = Log("pass.kss", 7, 3, &frames);
  const Bytes other = test::IdentifiedBeaconLog({{"OTHERSAT", 7000}}, 1741947600000);
  const Bytes untimed = test::KissLog({test::MissionBeacon().bytes()});
  test::WriteFile(dir_ / "more.kss", test::Concat({untimed, other}));
  auto cli = Cli(Forward(db.Url() + "/api/telemetry/", {log, (dir_ / "more.kss").string()}));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(),
            "1 beacon with another identifier (OTHERSAT) was not forwarded\n"
            "1 beacon without a reception time was not forwarded\n"
            "forwarded 3, refused 0, waiting in the spool 0\n");
  const std::vector<json> sent = Submissions(db);
  ASSERT_EQ(sent.size(), 3u);
  auto version = Cli({"--version"});
  version->Wait();
  std::string versionText = version->Out();
  versionText.pop_back();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const json& form = sent[i]["form"];
    EXPECT_EQ(sent[i]["path"], "/api/telemetry/");
    EXPECT_EQ(sent[i]["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[i]["connection"], 1) << "one connection kept open";
    EXPECT_EQ(form.size(), 8u) << form.dump();
    EXPECT_EQ(form["noradID"], "99999");
    EXPECT_EQ(form["source"], "DL1ABC/p");
    EXPECT_EQ(form["timestamp"], "2025-03-14T10:19:2" + std::to_string(1 + i) + ".250Z");
    EXPECT_EQ(form["frame"], test::HexUpper(frames[i])) << "unescaped, after the command byte";
    EXPECT_EQ(form["locator"], "longLat");
    EXPECT_EQ(form["longitude"], "13.404954W");
    EXPECT_EQ(form["latitude"], "52.5N");
    EXPECT_EQ(form["version"], versionText);
  }
}

TEST_F(SidsForward, DeliversRefusesAndSendsAgainAsTheServerAnswers) {
  // Six beacons: one refused for good, three sent again after 500, 429 and
  // 408, then every one delivered, oldest first.
  const TestSatnogsDb db({{"token", kToken},
                          {"telemetry", json::array()},
                          {"sids_answers", json::array({201, 400, 500, 429, 408, 201})}});
  const std::string log = Log("pass.kss", 0, 6);
  auto cli = Cli(Forward(db.Url() + "/api/telemetry/", {log}));
  ASSERT_EQ(cli->Wait(std::chrono::seconds(60)), 0) << cli->Err();
  EXPECT_EQ(cli->Err(),
            "SIDS server refused a beacon (400): answer 400\n"
            "SIDS server answered 500; sending again in 1 s\n"
            "SIDS server answered 429; sending again in 1 s\n"
            "SIDS server answered 408; sending again in 4 s\n"
            "forwarded 5, refused 1, waiting in the spool 0\n");
  std::vector<std::string> order;
  for (const json& r : Submissions(db)) {
    order.push_back(r["form"]["timestamp"].get<std::string>().substr(17, 2) + ":" +
                    std::to_string(r["status"].get<int>()));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"21:201", "22:400", "23:500", "23:429", "23:408",
                                             "23:201", "24:201", "25:201", "26:201"}));
}

TEST_F(SidsForward, BeaconsLeftInTheSpoolGoFirstWithTheNextRunToThatServer) {
  // No server: the run is stopped, its beacons stay in the spool.
  const int port = test::FreePort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/telemetry/";
  auto cli = Cli(Forward(url, {Log("first.kss", 0, 3)}));
  ASSERT_TRUE(
      test::WaitUntil([&] { return cli->Err().find("cannot be reached") != std::string::npos; }));
  cli->Signal(SIGTERM);
  EXPECT_EQ(cli->Wait(), 1) << cli->Err();
  EXPECT_TRUE(cli->Err().ends_with("forwarded 0, refused 0, waiting in the spool 3\n"))
      << cli->Err();

  // Another server's run leaves them there; the next run to that one sends
  // them before its own.
  const TestSatnogsDb other({{"token", kToken}, {"telemetry", json::array()}});
  cli = Cli(Forward(other.Url() + "/api/telemetry/", {Log("other.kss", 100, 1)}));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(), "forwarded 1, refused 0, waiting in the spool 0\n");
  EXPECT_EQ(Submissions(other).size(), 1u);

  // The server of the first run is up now.
  const TestSatnogsDb db({{"token", kToken}, {"telemetry", json::array()}}, port);
  cli = Cli(Forward(url, {Log("second.kss", 50, 1)}));
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(), "forwarded 4, refused 0, waiting in the spool 0\n");
  std::vector<std::string> numbers;
  for (const json& r : Submissions(db))
    numbers.push_back(r["form"]["frame"].get<std::string>().substr(112, 4));
  EXPECT_EQ(numbers, (std::vector<std::string>{"0000", "0001", "0002", "0032"}));
}

// The reception time and frame of each beacon of a KISS log, as readers hand them on.
class Heard : public FrameSink {
 public:
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin&) override {
    const std::span<const std::uint8_t> radio =
        frame.FrameBuf.Positions(2, static_cast<int>(frame.FrameLen));
    beacons.emplace_back(ReceptionMillis(frame, binaryMillis), Bytes(radio.begin(), radio.end()));
  }
  std::vector<std::pair<std::optional<std::int64_t>, Bytes>> beacons;
};

TEST_F(SidsForward, ForwardsWhatALiveSessionReceivesWithTheTimeItsRecordGets) {
  const TestSatnogsDb db({{"token", kToken}, {"telemetry", json::array()}});
  test::TestKissServer server;
  const std::string recording = (dir_ / "live.kss").string();
  const std::string text =
      test::ReadFile(test::DataPath("../shared/samples/grsat-kiss-server-stream.kss"));
  const Bytes stream(text.begin(), text.end());
  auto cli = Cli(Forward(db.Url() + "/api/telemetry/",
                         {"--connect", "127.0.0.1:" + std::to_string(server.Port()), "--once",
                          "--record", recording, "--beacon-id", "", "--csv", "/dev/null"}));
  std::optional<test::ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  client->Send(stream, 100);
  client->Close();
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  Heard heard;
  ASSERT_FALSE(ReadFileInto(recording, InputFormat::KissLog, heard));
  ASSERT_FALSE(heard.beacons.empty());
  const std::vector<json> sent = Submissions(db);
  ASSERT_EQ(sent.size(), heard.beacons.size());
  EXPECT_TRUE(cli->Err().ends_with("forwarded " + std::to_string(sent.size()) +
                                   ", refused 0, waiting in the spool 0\n"))
      << cli->Err();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const std::int64_t millis = *heard.beacons[i].first;
    std::string when = MillisText(millis);  // "2025-03-14 10:19:21.250"
    when[10] = 'T';
    EXPECT_EQ(sent[i]["form"]["timestamp"], when + "Z");
    EXPECT_EQ(sent[i]["form"]["frame"], test::HexUpper(heard.beacons[i].second));
  }
}

TEST_F(SidsForward, SaysWhatForwardingLacks) {
  const std::string log = Log("pass.kss", 0, 1);
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--sids", "https://db.satnogs.org/api/telemetry/", log},
       "--sids needs --station CALL, --lat DEG, --lon DEG and --norad N"},
      {{"--sids", "https://db.satnogs.org/api/telemetry/", "--station", "X", "--norad", "1", log},
       "--sids needs --lat DEG and --lon DEG"},
      {{"--sids", "https://db.satnogs.org/api/telemetry/", "--station", "X", "--norad", "1",
        "--lat", "91", "--lon", "0", log},
       "--lat needs decimal degrees from -90 to 90, not \"91\""},
      {{"--sids", "https://db.satnogs.org/api/telemetry/", "--station", "X", "--norad", "1",
        "--lat", "0", "--lon", "-180.5", log},
       "--lon needs decimal degrees from -180 to 180, not \"-180.5\""},
      {{"--sids", "https://db.satnogs.org/api/telemetry/", "--station", "X", "--norad", "1",
        "--lat", "0", "--lon", "0"},
       "--sids forwards what --connect receives or FILEs hold: give one"},
      {{"--sids", "https://db.satnogs.org/api/telemetry/", "--station", "X", "--norad", "1",
        "--lat", "0", "--lon", "0", "export.csv"},
       "--sids forwards KISS logs: export.csv is a SatNOGS export, whose frames came from the "
       "network"},
      {{"--sids", "db.satnogs.org", log},
       "--sids needs an http:// or https:// URL without a user or password"},
      {{"--lat", "10", log}, "--lat, --lon and --alt go with --sids or --tle"},
  };
  for (const auto& [args, problem] : cases) {
    auto cli = Cli(args);
    EXPECT_EQ(cli->Wait(), 2) << problem;
    EXPECT_EQ(cli->Err(), "vormak-cli: " + std::string(problem) + "\nTry 'vormak-cli --help'.\n");
  }
}

}  // namespace
}  // namespace vormak
