// vormak-cli with the mission archive, started as a user starts it: adding
// files, reading ranges back, --info, and nothing lost or doubled when it is
// killed, the disk fills, or the database goes away.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "archive/archive.h"
#include "archive/sqlite_store.h"
#include "input/live_session.h"
#include "input/open_files.h"
#include "tests/child_process.h"
#include "tests/test_kiss_server.h"
#include "tests/test_postgres.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChildProcess;

// vormak-cli with the environment it needs here: the database's password.
std::unique_ptr<ChildProcess> Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VORMAK_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = {"LC_ALL=C"};
  if (const char* password = std::getenv("PGPASSWORD")) {
    env.push_back(std::string("PGPASSWORD=") + password);
  }
  return std::make_unique<ChildProcess>(argv, env);
}

Bytes LogOf(int first, int count, std::uint64_t startMillis) {
  return test::NumberedBeaconLog(first, count, startMillis);
}

constexpr std::uint64_t kStart = 1741947561000;  // 2025-03-14 10:19:21 UTC

std::ptrdiff_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

ArchiveSummary SummaryOf(const std::string& name) {
  return Archive::Open(name, ArchiveAccess::Read)->Summary();
}

class ArchiveCli : public testing::Test {
 protected:
  std::string File(const std::string& name, const Bytes& bytes) {
    test::WriteFile(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  std::string File(const std::string& name, const std::string& text) {
    test::WriteFile(dir_ / name, text);
    return (dir_ / name).string();
  }
  test::TempDir dir_;
};

TEST_F(ArchiveCli, AddsEachFileOnceAndSaysWhatItAdded) {
  const std::string archive = (dir_ / "mission.sqlite").string();
  const std::string a = File("a.kss", LogOf(0, 30, kStart));
  const std::string b = File("b.kss", LogOf(20, 30, kStart + 20000));  // ten heard in a too
  auto cli = Cli({"--archive", archive, "--station", "QX9ZZ", a, b});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(), a + ": 30 beacons, 30 new, 0 heard before\n" + b +
                            ": 30 beacons, 20 new, 10 heard before\n");
  cli = Cli({"--archive", archive, "--station", "QX9ZZ", a});
  ASSERT_EQ(cli->Wait(), 0);
  EXPECT_EQ(cli->Err(), a + ": 30 beacons, 0 new, 30 heard before\n");
  const ArchiveSummary s = SummaryOf(archive);
  EXPECT_EQ(s.beacons, 50);
  EXPECT_EQ(s.receptions, 60) << "a's second addition adds no reception";

  // A file that cannot be read: the others are still added, exit 1.
  const std::string c = File("c.kss", LogOf(100, 5, kStart));
  cli = Cli({"--archive", archive, (dir_ / "missing.kss").string(), c});
  EXPECT_EQ(cli->Wait(), 1);
  EXPECT_NE(cli->Err().find("missing.kss"), std::string::npos);
  EXPECT_NE(cli->Err().find(c + ": 5 beacons, 5 new"), std::string::npos);
}

TEST_F(ArchiveCli, KeepsOnlyTheMissionsBeaconsAndCountsTheOthers) {
  const std::string mixed =
      File("mixed.kss",
           test::IdentifiedBeaconLog(
               {{"VORMAK-1", 8000}, {"OTHERSAT", 9000}, {"VORMAK-1", 8100}, {"OTHERSAT", 9100}},
               kStart));
  const std::string noise = File("noise.kss", test::Noise(1 << 20, 7));
  BeaconDecoder noiseTable;
  noiseTable.SetMaxRecords(kLargestTable);
  ASSERT_FALSE(ReadKissFile(noise, noiseTable));
  const int noiseBeacons = noiseTable.RecordCount();
  ASSERT_GT(noiseBeacons, 5) << "the noise holds frames of a beacon's length";
  const std::string archive = (dir_ / "mission.sqlite").string();
  auto cli = Cli({"--archive", archive, "--station", "QX9ZZ", mixed, noise});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  const std::string err = cli->Err();
  EXPECT_TRUE(err.starts_with(mixed + ": 2 beacons, 2 new, 0 heard before\n" + mixed +
                              ": 2 beacons with another identifier (OTHERSAT) were not added\n" +
                              noise + ": 0 beacons, 0 new, 0 heard before\n" + noise + ": " +
                              std::to_string(noiseBeacons) + " beacons with another identifier ("))
      << err;
  EXPECT_EQ(err.find('\x1B'), std::string::npos) << "noise names no control codes";
  EXPECT_EQ(SummaryOf(archive).beacons, 2);
  auto read = Cli({"--archive", archive, "--csv", "-"});
  ASSERT_EQ(read->Wait(), 0);
  EXPECT_EQ(Lines(read->Out()), 3) << "the header and our two beacons";

  // An empty identifier takes every beacon, as before.
  const std::string every = (dir_ / "every.sqlite").string();
  cli = Cli({"--archive", every, "--beacon-id", "", mixed, noise});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(SummaryOf(every).beacons, 4 + noiseBeacons);
}

TEST_F(ArchiveCli, KeepsABeaconHeardByThreeSatnogsStationsAndOursOnce) {
  const Bytes radio = test::SatnogsBeacon('S');
  const std::string hex = test::HexUpper(radio);
  // Newest first, as exports are; the station column names each station.
  const std::string csv =
      File("export.csv",
           std::string("2025-03-14 10:19:24|") + hex + "|9001|Station C\r\n2025-03-14 10:19:22|" +
               hex + "|9002|Station B\r\n2025-03-14 10:19:21|" + hex + "|9003|Station A\r\n");
  // Our own log holds it too, a minute later: the same radio bytes.
  Bytes frame = {0};
  frame.insert(frame.end(), radio.begin(), radio.begin() + 137);
  const std::string log = File("own.kss", test::KissLog({TimeFrame(kStart + 60000), frame}));
  const std::string archive = (dir_ / "mission.sqlite").string();
  // The beacon's identifier is "S".
  auto cli = Cli({"--archive", archive, "--station", "QX9ZZ", "--beacon-id", "S", csv, log});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Err(), csv + ": 3 beacons, 1 new, 2 heard before\n" + log +
                            ": 1 beacon, 0 new, 1 heard before\n");
  cli = Cli({"--archive", archive, "--receptions", "-"});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(cli->Out(),
            "time;station;source;beacon time;\r\n"
            "2025-03-14 10:19:21.000;Station A;9003;2025-03-14 10:19:21.000;\r\n"
            "2025-03-14 10:19:22.000;Station B;9002;2025-03-14 10:19:21.000;\r\n"
            "2025-03-14 10:19:24.000;Station C;9001;2025-03-14 10:19:21.000;\r\n"
            "2025-03-14 10:20:21.000;QX9ZZ;" +
                fs::absolute(log).lexically_normal().string() + ";2025-03-14 10:19:21.000;\r\n");
  cli = Cli({"--archive", archive, "--info"});
  ASSERT_EQ(cli->Wait(), 0);
  EXPECT_TRUE(cli->Out().starts_with("beacons: 1\nreceptions: 4\nmerged receptions: 3\n"))
      << cli->Out();
  EXPECT_NE(cli->Out().find("  QX9ZZ: 1 beacon, 2025-03-14 10:20:21.000 UTC"), std::string::npos);
  // The pass it makes was heard by all four, named in byte order.
  cli = Cli({"--archive", archive, "--beacon-id", "S", "--passes", "-"});
  ASSERT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_NE(cli->Out().find("\r\n1;2025-03-14 10:19:21;2025-03-14 10:19:21;0;1;1;1;"
                            "QX9ZZ,Station A,Station B,Station C;"),
            std::string::npos)
      << cli->Out();
}

TEST_F(ArchiveCli, ReadsARangeAsTheFilesHoldingItWould) {
  // Two days, a beacon an hour.
  const std::string day1 = File("day1.kss", LogOf(0, 24, kStart));
  const std::string day2 = File("day2.kss", LogOf(24, 24, kStart + 24 * 3600 * 1000ull));
  const std::string archive = (dir_ / "mission.sqlite").string();
  ASSERT_EQ(Cli({"--archive", archive, day2, day1})->Wait(), 0);
  auto files = Cli({day2});
  ASSERT_EQ(files->Wait(), 0);
  auto range = Cli({"--archive", archive, "--from", "2025-03-15 10", "--to", "2025-03-16"});
  ASSERT_EQ(range->Wait(), 0) << range->Err();
  EXPECT_EQ(range->Out(), files->Out());
  auto tlm = Cli({"--archive", archive, "--from", "2025-03-15 10", "--record", "2", "--tlm", "-"});
  auto tlmFiles = Cli({"--record", "2", "--tlm", "-", day2});
  ASSERT_EQ(tlm->Wait(), 0);
  ASSERT_EQ(tlmFiles->Wait(), 0);
  EXPECT_EQ(tlm->Out(), tlmFiles->Out());
  // Beside the archive, named after it, as beside a file read.
  ASSERT_EQ(Cli({"--archive", archive, "--from", "2025-03-15 10", "--write-csv"})->Wait(), 0);
  EXPECT_EQ(test::ReadFile(dir_ / "mission.csv"), files->Out());
}

TEST_F(ArchiveCli, RefusesWhatIsNoArchiveAndLeavesItAsItWas) {
  const std::string text = File("notes.txt", std::string("not a database\n"));
  // A SQLite file whose pages were damaged.
  const std::string damaged = (dir_ / "damaged.sqlite").string();
  ASSERT_EQ(Cli({"--archive", damaged, File("a.kss", LogOf(0, 2000, kStart))})->Wait(), 0);
  {
    auto store = SqliteStore::Open(damaged, ArchiveAccess::Write);
    store->Checkpoint();
  }
  std::string bytes = test::ReadFile(damaged);
  for (std::size_t at = 4096 * 2; at < bytes.size(); at += 977) bytes[at] = '\x5a';
  test::WriteFile(damaged, bytes);
  const std::string log = File("b.kss", LogOf(5000, 3000, kStart));
  struct Case {
    std::string archive;
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {text, {log}, "not an archive"},
      {text, {"--info"}, "not an archive"},
      {damaged, {log}, "malformed"},
      {(dir_ / "none.sqlite").string(), {"--info"}, "no such archive"},
  };
  for (const Case& c : cases) {
    const std::string before = fs::exists(c.archive) ? test::ReadFile(c.archive) : "";
    std::vector<std::string> args = {"--archive", c.archive};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto cli = Cli(args);
    EXPECT_EQ(cli->Wait(), 1) << c.archive;
    EXPECT_TRUE(cli->Err().starts_with(c.archive + ": ")) << cli->Err();
    EXPECT_NE(cli->Err().find(c.reason), std::string::npos) << cli->Err();
    EXPECT_EQ(Lines(cli->Err()), 1) << cli->Err();
    if (fs::exists(c.archive)) {
      EXPECT_EQ(test::ReadFile(c.archive), before) << c.archive;
    }
    EXPECT_FALSE(fs::exists(c.archive + "-wal") && c.archive == text);
  }
  EXPECT_FALSE(fs::exists(dir_ / "none.sqlite")) << "reading makes no archive";
}

// Every file of a folder with its bytes: sidecar files count too.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = test::ReadFile(entry.path());
  }
  return files;
}

TEST_F(ArchiveCli, ReadingOrAddingToAnotherProgramsFileChangesNoByteOfIt) {
  const fs::path folder = dir_ / "theirs";
  fs::create_directory(folder);
  const std::string contacts = (folder / "contacts.db").string();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(contacts.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE contacts (call TEXT, grid TEXT);"
                           "INSERT INTO contacts VALUES ('QX9ZZ', 'JN58'), ('QX1AA', 'IO91');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string notes = (folder / "notes.txt").string();
  test::WriteFile(notes, std::string("not a database\n"));
  const std::string log = File("a.kss", LogOf(0, 3, kStart));
  const auto before = FolderBytes(folder);
  ASSERT_EQ(before.size(), 2u);
  const std::vector<std::vector<std::string>> uses = {
      {"--csv", "-"}, {"--info"}, {"--receptions", "-"},       {"--from", "2025", "--csv", "-"},
      {"--tlm", "-"}, {log},      {"--station", "QX9ZZ", log},
  };
  for (const std::string& name : {contacts, notes}) {
    for (const auto& use : uses) {
      std::vector<std::string> args = {"--archive", name};
      args.insert(args.end(), use.begin(), use.end());
      auto cli = Cli(args);
      EXPECT_EQ(cli->Wait(), 1) << testing::PrintToString(args);
      EXPECT_NE(cli->Err().find("not an archive"), std::string::npos) << cli->Err();
      EXPECT_EQ(FolderBytes(folder), before) << testing::PrintToString(args);
    }
  }
}

TEST_F(ArchiveCli, KeepsPasswordsOffTheCommandLine) {
  const std::vector<std::vector<std::string>> usage = {
      {"--archive", "postgresql://op:s3cret@db.example/mission", "a.kss"},
      {"--archive", "postgres://db.example/mission?password=s3cret", "--info"},
      {"--station", "QX9ZZ", "a.kss"},
      {"--archive", "m.sqlite", "--from", "2025-13"},
      {"--archive", "m.sqlite", "--info", "--csv", "-"},
      {"--archive", "postgresql://db.example/mission", "--write-csv"},
      {"--archive", "m.sqlite", "--csv", "-", "a.kss"},
      {"--archive", "m.sqlite", "--from", "2025", "a.kss"},
  };
  for (const auto& args : usage) {
    auto cli = Cli(args);
    EXPECT_EQ(cli->Wait(), 2) << testing::PrintToString(args);
    EXPECT_EQ(cli->Err().find("s3cret"), std::string::npos) << cli->Err();
  }
}

// Killed at random moments while adding: every file that it said it added
// is there, nothing else, and the archive is sound.
TEST_F(ArchiveCli, KilledWhileAddingKeepsExactlyTheFilesItFinished) {
  const std::string small1 = File("1.kss", LogOf(0, 3000, kStart));
  const std::string large = File("2.kss", LogOf(100000, 50000, kStart + 4000000));
  const std::string small2 = File("3.kss", LogOf(500000, 3000, kStart + 200000000));
  const std::vector<std::pair<std::string, std::int64_t>> beacons = {
      {small1, 3000}, {large, 50000}, {small2, 3000}};
  // How long an addition takes undisturbed.
  const std::string whole = (dir_ / "whole.sqlite").string();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Cli({"--archive", whole, small1, large, small2})->Wait(), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  const ArchiveSummary expected = SummaryOf(whole);

  std::mt19937 random(20261213);
  for (int round = 0; round < 20; ++round) {
    const std::string archive = (dir_ / ("killed" + std::to_string(round) + ".sqlite")).string();
    auto cli = Cli({"--archive", archive, small1, large, small2});
    std::this_thread::sleep_for(
        std::chrono::milliseconds(random() % static_cast<unsigned>(took.count() + 1)));
    cli->Signal(SIGKILL);
    cli->Wait();
    // The files it said it added, and the one after them, which may have
    // been committed just before the kill and not yet reported.
    std::int64_t finished = 0, next = 0;
    for (const auto& [file, count] : beacons) {
      if (cli->Err().find(file + ": ") != std::string::npos) {
        finished += count;
      } else if (next == 0) {
        next = count;
      }
    }
    if (!fs::exists(archive)) {
      EXPECT_EQ(finished, 0);
      continue;
    }
    {
      auto store = SqliteStore::Open(archive, ArchiveAccess::Read);
      EXPECT_EQ(store->IntegrityCheck(), "ok") << "round " << round;
    }
    std::int64_t held = 0;
    try {
      held = SummaryOf(archive).beacons;
    } catch (const ArchiveError&) {
      held = 0;  // killed before its schema was there
    }
    EXPECT_TRUE(held == finished || held == finished + next)
        << "round " << round << ": holds " << held << "; " << cli->Err();
    ASSERT_EQ(Cli({"--archive", archive, small1, large, small2})->Wait(), 0);
    const ArchiveSummary again = SummaryOf(archive);
    EXPECT_EQ(again.beacons, expected.beacons) << "round " << round;
    EXPECT_EQ(again.receptions, expected.receptions) << "round " << round;
  }
}

TEST_F(ArchiveCli, AFullDiskFailsClearlyAndLeavesTheArchiveAsBeforeThatFile) {
  const std::string name = (dir_ / "full.sqlite").string();
  ASSERT_EQ(Cli({"--archive", name, File("a.kss", LogOf(0, 1000, kStart))})->Wait(), 0);
  auto archive = Archive::Open(name, ArchiveAccess::Create);
  auto& store = dynamic_cast<SqliteStore&>(archive->Store());
  store.SetMaxPageCount(60);  // a few pages more than it holds
  const ArchiveSummary before = archive->Summary();
  try {
    Archive::Writer writer(*archive);
    for (int i = 0; i < 20000; ++i) {
      writer.Add(
          {BeaconBytes::FromRaw(std::vector<std::uint8_t>(117, static_cast<std::uint8_t>(i))),
           static_cast<std::int64_t>(kStart) + std::int64_t{i} * 1000000, "QX9ZZ", "b.kss"});
    }
    writer.Commit();
    ADD_FAILURE() << "the archive grew past its limit";
  } catch (const ArchiveError& error) {
    EXPECT_NE(std::string(error.what()).find("full"), std::string::npos) << error.what();
  }
  const ArchiveSummary after = archive->Summary();
  EXPECT_EQ(after.beacons, before.beacons);
  EXPECT_EQ(after.receptions, before.receptions);
  EXPECT_EQ(store.IntegrityCheck(), "ok");
}

// A live session killed outright loses at most its last second; its
// recording brings those beacons back without doubling any.
TEST_F(ArchiveCli, ALiveSessionKilledLosesAtMostItsLastSecond) {
  test::TestKissServer server;
  const std::string archive = (dir_ / "live.sqlite").string();
  const std::string recording = (dir_ / "pass.kss").string();
  auto cli = Cli({"--connect", "127.0.0.1:" + std::to_string(server.Port()), "--archive", archive,
                  "--record", recording, "--station", "QX9ZZ"});
  std::optional<test::ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  // Beacons without time frames: the session stamps them with its clock.
  int sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
  std::vector<std::chrono::steady_clock::time_point> when;
  while (std::chrono::steady_clock::now() < deadline) {
    test::FrameBuilder beacon = test::MissionBeacon();
    beacon.Set(56, {0, 0, static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)});
    client->Send(test::KissLog({beacon.bytes()}));
    when.push_back(std::chrono::steady_clock::now());
    ++sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto killed = std::chrono::steady_clock::now();
  cli->Signal(SIGKILL);
  cli->Wait();
  const int olderThanASecond =
      static_cast<int>(std::count_if(when.begin(), when.end(), [&](auto t) {
        return killed - t > std::chrono::milliseconds(1100);
      }));
  const std::int64_t kept = SummaryOf(archive).beacons;
  EXPECT_GE(kept, olderThanASecond) << "sent " << sent;
  EXPECT_LE(kept, sent);
  auto add = Cli({"--archive", archive, "--station", "QX9ZZ", recording});
  ASSERT_EQ(add->Wait(), 0) << add->Err();
  EXPECT_EQ(SummaryOf(archive).beacons, sent) << "every beacon once";
}

// The same archive in PostgreSQL, with the database going away.
class ArchiveCliPostgres : public ArchiveCli {
 protected:
  test::TestPostgres server_;
};

TEST_F(ArchiveCliPostgres, ADatabaseThatGoesAwayLeavesTheArchiveAsBeforeThatFile) {
  const std::string archive = server_.NewDatabase();
  const std::string small = File("a.kss", LogOf(0, 500, kStart));
  ASSERT_EQ(Cli({"--archive", archive, small})->Wait(), 0);
  const std::string large = File("b.kss", LogOf(1000, 200000, kStart + 1000000));
  auto cli = Cli({"--archive", archive, large});
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  server_.Stop();
  EXPECT_EQ(cli->Wait(), 1);
  EXPECT_TRUE(cli->Err().starts_with(archive + ": ")) << cli->Err();
  server_.Start();
  EXPECT_EQ(SummaryOf(archive).beacons, 500);

  // Refused logins and servers not there: one line each.
  ::setenv("PGPASSWORD", "wrong", 1);
  auto refused = Cli({"--archive", archive, "--info"});
  EXPECT_EQ(refused->Wait(), 1);
  EXPECT_NE(refused->Err().find("password authentication failed"), std::string::npos)
      << refused->Err();
  ::setenv("PGPASSWORD", server_.Password().c_str(), 1);
  auto away = Cli({"--archive",
                   "postgresql://vormak@127.0.0.1:" + std::to_string(test::FreePort()) + "/none",
                   "--info"});
  EXPECT_EQ(away->Wait(), 1);
  EXPECT_EQ(Lines(away->Err()), 1) << away->Err();
}

TEST_F(ArchiveCliPostgres, ALiveSessionWaitsForTheDatabaseAndAddsWhatItMissed) {
  const std::string archive = server_.NewDatabase();
  test::TestKissServer kiss;
  auto cli = Cli({"--connect", "127.0.0.1:" + std::to_string(kiss.Port()), "--archive", archive,
                  "--station", "QX9ZZ", "--csv", (dir_ / "rows.csv").string()});
  std::optional<test::ServerClient> client = kiss.Accept();
  ASSERT_TRUE(client);
  int sent = 0;
  const auto send = [&](int count) {
    for (int i = 0; i < count; ++i, ++sent) {
      test::FrameBuilder beacon = test::MissionBeacon();
      beacon.Set(56, {0, 0, static_cast<std::uint8_t>(sent >> 8), static_cast<std::uint8_t>(sent)});
      client->Send(test::KissLog({beacon.bytes()}));
    }
  };
  send(10);
  ASSERT_TRUE(test::WaitUntil([&] {
    try {
      return SummaryOf(archive).beacons == 10;
    } catch (const ArchiveError&) {
      return false;
    }
  }));
  server_.Stop();
  send(15);
  ASSERT_TRUE(test::WaitUntil([&] {
    return cli->Err().find("cannot be written") != std::string::npos;
  })) << cli->Err();
  server_.Start();
  ASSERT_TRUE(test::WaitUntil([&] { return cli->Err().find("written again") != std::string::npos; },
                              std::chrono::seconds(40)))
      << cli->Err();
  send(5);
  ASSERT_TRUE(test::WaitUntil([&] { return SummaryOf(archive).beacons == 30; })) << cli->Err();
  cli->Signal(SIGTERM);
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
}

}  // namespace
}  // namespace vormak
