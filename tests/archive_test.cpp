// The mission archive on both engines, through the same tests: the merging
// rule, stations and sources, range reads, the schema's versions, faults.

#include "archive/archive.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "archive/archive_outputs.h"
#include "archive/sqlite_store.h"
#include "decoding/reception_time.h"
#include "export/csv_export.h"
#include "input/kiss_reader.h"
#include "input/live_session.h"
#include "tests/test_postgres.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::Bytes;

// Times in these tests count in milliseconds, so ten minutes, the merging limit, is 600,000.
constexpr std::int64_t kMinute = 60'000;

// The text's time is multiplied by 1000 before `plusMillis` is added, which is how a test places a
// reception between two whole seconds. The parse result is dereferenced unchecked, so `utc` must
// be a valid time.
std::int64_t At(const char* utc, std::int64_t plusMillis = 0) {
  return *ParseUtcText(utc) * 1000 + plusMillis;
}

// A beacon's bytes, told apart by `marker` (its uptime).
BeaconBytes BeaconOf(int marker) {
  test::FrameBuilder frame(138);
  // The marker goes in as a four-byte number, high byte first: 300 becomes 0, 0, 1, 44. Only its
  // low 16 bits are stored, so markers must stay below 65536 to remain distinct; the largest used
  // here is 19999.
  frame.Set(56, {0, 0, static_cast<std::uint8_t>(marker >> 8), static_cast<std::uint8_t>(marker)});
  FrameBuffer buffer;
  buffer.StoreFrame(1, frame.bytes());
  BeaconBytes bytes;
  bytes.CopyFrom(buffer);
  return bytes;
}

// The defaults matter to the merging tests: two calls with the same marker and time and nothing
// else give the very same reception, while naming a station or source makes it a different one.
Reception Heard(int marker, std::optional<std::int64_t> millis, std::string station = "QX9ZZ",
                std::string source = "/logs/pass.kss") {
  return {BeaconOf(marker), millis, std::move(station), std::move(source)};
}

enum class Engine { Sqlite, Postgres };

// Every TEST_P below runs once per engine, chosen by GetParam(). Tests share nothing through the
// fixture: each asks for its own new archive, so counts start from zero.
class ArchiveTest : public testing::TestWithParam<Engine> {
 protected:
  // A new, empty archive of the engine under test.
  std::string NewArchiveName() {
    // For Postgres the name is also a libpq connection string, as the upgrade test passes it
    // straight to PQconnectdb.
    if (GetParam() == Engine::Postgres) return test::SharedPostgres().NewDatabase();
    // The counter is raised first, so a test that opens many archives gets archive1.sqlite,
    // archive2.sqlite and so on, never the same file twice.
    return (dir_ / ("archive" + std::to_string(++files_) + ".sqlite")).string();
  }
  std::unique_ptr<Archive> NewArchive() {
    return Archive::Open(NewArchiveName(), ArchiveAccess::Create);
  }

  // One call is one addition: all its receptions go through a single writer and a single commit,
  // and the counts returned cover that call alone. Tests that need separate additions call it
  // repeatedly.
  static AddCounts Add(Archive& archive, const std::vector<Reception>& receptions) {
    Archive::Writer writer(archive);
    for (const Reception& r : receptions) writer.Add(r);
    return writer.Commit();
  }
  // Each beacon: its uptime marker and its receptions' times (minutes from
  // the first), stations and sources.
  static std::vector<std::string> Beacons(Archive& archive, const ArchiveRange& range = {}) {
    std::vector<std::string> out;
    archive.ForEachBeacon(range, true, [&](const ArchivedBeacon& b) {
      // Channel 5 reads back the uptime that BeaconOf stored at byte 56, so the text starts with
      // the marker.
      std::string text = std::to_string(static_cast<int>(ChannelValue(b.bytes, 5))) + ":";
      for (const ArchivedReception& r : b.receptions) {
        // Dropping 11 characters removes the date and its space: "2025-03-14 10:19:21.123" leaves
        // "10:19:21.123". A reception without a time shows as "-".
        text += " " + (r.millis ? MillisText(r.millis).substr(11) : std::string("-")) + " " +
                r.station + " " + r.source;
      }
      out.push_back(text);
    });
    return out;
  }

  test::TempDir dir_;
  int files_ = 0;
};

// Receptions of equal bytes join one beacon when they lie at most ten minutes apart, the limit
// included. The rule works on neighbours, not on the first reception, so a chain of them can span
// longer than ten minutes.
TEST_P(ArchiveTest, KeepsEachBeaconOnceHoweverOftenHeard) {
  const std::int64_t t0 = At("2025-03-14 10:19:21", 123);
  struct Case {
    const char* name;
    std::vector<Reception> receptions;
    std::vector<std::string> beacons;
  };
  // The last case shows the chain: receptions at 0 and 20 minutes are two beacons until one at 10
  // minutes comes within reach of both. Beacons without a time have no distance to measure, so
  // equal station and source decide instead.
  const Case cases[] = {
      {"9:59 apart: one beacon",
       {Heard(1, t0), Heard(1, t0 + 10 * kMinute - 1000)},
       {"1: 10:19:21.123 QX9ZZ /logs/pass.kss 10:29:20.123 QX9ZZ /logs/pass.kss"}},
      {"exactly 10 minutes apart: one beacon",
       {Heard(1, t0), Heard(1, t0 + 10 * kMinute)},
       {"1: 10:19:21.123 QX9ZZ /logs/pass.kss 10:29:21.123 QX9ZZ /logs/pass.kss"}},
      {"10:01 apart: two",
       {Heard(1, t0), Heard(1, t0 + 10 * kMinute + 1000)},
       {"1: 10:19:21.123 QX9ZZ /logs/pass.kss", "1: 10:29:22.123 QX9ZZ /logs/pass.kss"}},
      {"three stations, one beacon, earliest first",
       {Heard(2, t0 + 900, "B", "obs 7"), Heard(2, t0, "A", "obs 6"), Heard(2, t0 + 400, "C", "")},
       {"2: 10:19:21.123 A obs 6 10:19:21.523 C  10:19:22.023 B obs 7"}},
      {"the same reception twice adds nothing",
       {Heard(3, t0), Heard(3, t0)},
       {"3: 10:19:21.123 QX9ZZ /logs/pass.kss"}},
      {"other bytes are another beacon",
       {Heard(4, t0), Heard(5, t0)},
       {"4: 10:19:21.123 QX9ZZ /logs/pass.kss", "5: 10:19:21.123 QX9ZZ /logs/pass.kss"}},
      {"without time: merged only with the same station and source without time",
       {Heard(6, std::nullopt), Heard(6, std::nullopt), Heard(6, std::nullopt, "B"),
        Heard(6, std::nullopt, "QX9ZZ", "other.kss"), Heard(6, t0)},
       {"6: 10:19:21.123 QX9ZZ /logs/pass.kss", "6: - QX9ZZ /logs/pass.kss",
        "6: - B /logs/pass.kss", "6: - QX9ZZ other.kss"}},
      {"a reception between two beacons makes them one",
       {Heard(7, t0), Heard(7, t0 + 20 * kMinute), Heard(7, t0 + 10 * kMinute, "B")},
       {"7: 10:19:21.123 QX9ZZ /logs/pass.kss 10:29:21.123 B /logs/pass.kss 10:39:21.123 QX9ZZ "
        "/logs/pass.kss"}},
  };
  for (const Case& c : cases) {
    // In every order the files could come in, the same beacons.
    std::vector<std::size_t> order(c.receptions.size());
    // The order must start ascending, since next_permutation steps upward and returns false after
    // the last one; from any other start some orders would be skipped.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // SQLite goes through every order, 120 for the case of five receptions. On Postgres the loop
    // condition ends after the first order, as each one would need another new database.
    do {
      auto archive = NewArchive();
      // Each reception is committed by itself, so merging has to work against what the archive
      // already holds and not just within one addition.
      for (const std::size_t i : order) Add(*archive, {c.receptions[i]});
      // Beacons of the same first time come in the order they were made.
      std::vector<std::string> beacons = Beacons(*archive), expected = c.beacons;
      // Both lists are sorted because the order among beacons of equal or absent first time
      // depends on the permutation.
      std::sort(beacons.begin(), beacons.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(beacons, expected) << c.name;
    } while (std::next_permutation(order.begin(), order.end()) && GetParam() == Engine::Sqlite);
  }
}

TEST_P(ArchiveTest, FindsTheBeaconAReceptionJoinsAmongManyOfTheSameBytes) {
  // The same bytes heard again and again: a chain of receptions 5 minutes
  // apart over ten hours (one beacon), then 30 passes two hours apart (one
  // beacon each); a reception finds the beacon it joins among them all.
  const std::int64_t t0 = At("2025-03-14 00:00:00");
  std::vector<Reception> heard;
  for (int i = 0; i <= 120; ++i) heard.push_back(Heard(8, t0 + i * 5 * kMinute, "A"));
  const std::int64_t chainEnd = t0 + 600 * kMinute;
  std::vector<std::int64_t> passes;
  for (int i = 0; i < 30; ++i) passes.push_back(chainEnd + 60 * kMinute + i * 120 * kMinute);
  for (const std::int64_t p : passes) heard.push_back(Heard(8, p, "A"));
  struct Case {
    const char* name;
    std::int64_t millis;
    bool joins;
  };
  const Case cases[] = {
      {"8 minutes after the chain's last", chainEnd + 8 * kMinute, true},
      {"9 minutes before the chain's first", t0 - 9 * kMinute, true},
      {"in the middle of the chain", t0 + 302 * kMinute, true},
      {"9 minutes before the 15th pass", passes[14] - 9 * kMinute, true},
      {"10 minutes after the last pass", passes.back() + 10 * kMinute, true},
      {"30 minutes after the 20th pass", passes[19] + 30 * kMinute, false},
      {"11 minutes before the chain's first", t0 - 11 * kMinute, false},
  };
  for (const Case& c : cases) {
    for (const bool before : {false, true}) {
      // Added after the others, or first with the others after it.
      std::unique_ptr<Archive> archive = NewArchive();
      std::vector<Reception> first = {Heard(8, c.millis, "B")}, then = heard;
      if (!before) std::swap(first, then);
      Add(*archive, first);
      const AddCounts counts = Add(*archive, then);
      const ArchiveSummary s = archive->Summary();
      EXPECT_EQ(s.beacons, c.joins ? 31 : 32) << c.name << (before ? ", added first" : "");
      EXPECT_EQ(s.receptions, 152) << c.name;
      if (!before) {
        EXPECT_EQ(counts.fresh, c.joins ? 0u : 1u) << c.name;
      }
    }
  }
}

TEST_P(ArchiveTest, CountsWhatIsNewAndWhatWasHeardBeforeAndAddsAFileOnlyOnce) {
  auto archive = NewArchive();
  const std::int64_t t0 = At("2025-03-14 10:19:21");
  std::vector<Reception> file;
  for (int i = 0; i < 40000; ++i)
    file.push_back(Heard(i % 20000, t0 + i * 2000 + (i >= 20000) * 30 * kMinute));
  const AddCounts first = Add(*archive, file);
  EXPECT_EQ(first.beacons, 40000u);
  EXPECT_EQ(first.fresh, 40000u) << "20000 bytes, each heard twice half a day apart";
  EXPECT_EQ(first.receptions, 40000u);
  const ArchiveSummary before = archive->Summary();
  const AddCounts again = Add(*archive, file);
  EXPECT_EQ(again.beacons, 40000u);
  EXPECT_EQ(again.fresh, 0u);
  EXPECT_EQ(again.heardBefore, 40000u);
  EXPECT_EQ(again.receptions, 0u) << "every one of them there already";
  const ArchiveSummary after = archive->Summary();
  EXPECT_EQ(after.beacons, before.beacons);
  EXPECT_EQ(after.receptions, before.receptions);
  EXPECT_EQ(after.beacons, 40000);

  // A bridge made within one addition: the beacon it made first is not new.
  auto other = NewArchive();
  const AddCounts bridged =
      Add(*other, {Heard(1, t0), Heard(1, t0 + 20 * kMinute), Heard(1, t0 + 10 * kMinute)});
  EXPECT_EQ(bridged.fresh, 1u);
  EXPECT_EQ(bridged.heardBefore, 2u);
  EXPECT_EQ(bridged.receptions, 3u);
  EXPECT_EQ(other->Summary().beacons, 1);
}

TEST_P(ArchiveTest, KeepsFiguresWithTheAdditionsTheyCameWith) {
  const std::string name = NewArchiveName();
  auto archive = Archive::Open(name, ArchiveAccess::Create);
  const std::string key = "satnogs fetched http://127.0.0.1:8123 99999";
  EXPECT_FALSE(archive->Figure(key));
  {
    Archive::Writer writer(*archive);
    writer.Add(Heard(1, At("2025-03-14 10:19:21")));
    writer.SetFigure(key, 1741947561000);
  }  // not committed: neither stays
  EXPECT_FALSE(archive->Figure(key));
  EXPECT_EQ(archive->Summary().beacons, 0);
  {
    Archive::Writer writer(*archive);
    writer.Add(Heard(1, At("2025-03-14 10:19:21")));
    writer.SetFigure(key, 1741947561000);
    writer.SetFigure(key, -5);
    writer.Commit();
  }
  archive = Archive::Open(name, ArchiveAccess::Read);
  EXPECT_EQ(archive->Figure(key), -5) << "set again, the last value";
  EXPECT_EQ(archive->Summary().beacons, 1) << "the counts are not figures";
  archive = Archive::Open(name, ArchiveAccess::Write);
  Archive::Writer writer(*archive);
  writer.SetFigure(key, std::nullopt);
  writer.Commit();
  EXPECT_FALSE(archive->Figure(key));
}

TEST_P(ArchiveTest, SaysWhoHeardWhatAndWhen) {
  auto archive = NewArchive();
  const std::int64_t t0 = At("2025-03-14 10:19:21");
  Add(*archive, {Heard(1, t0, "A"), Heard(1, t0 + 1000, "B"), Heard(1, t0 + 2000, "C"),
                 Heard(2, t0 + 5000, "A"), Heard(3, std::nullopt, "D")});
  // A second addition extends beacons 1 and 2. The station A reception at 3 s has a new source, so
  // it is kept beside A's earlier one and not taken for a repeat.
  Add(*archive, {Heard(2, t0 + 6000, "B"), Heard(1, t0 + 3000, "A", "again")});
  const ArchiveSummary s = archive->Summary();
  EXPECT_EQ(s.beacons, 3);
  // Beacon 1 has four receptions, beacon 2 has two and beacon 3 one. The merged receptions printed
  // below are the 7 less the 3 beacons.
  EXPECT_EQ(s.receptions, 7);
  EXPECT_EQ(s.first, t0);
  EXPECT_EQ(s.last, t0 + 6000);
  ASSERT_EQ(s.stations.size(), 4u);
  EXPECT_EQ(s.stations[0].name, "A");
  // A station is credited once per beacon: A has three receptions but only beacons 1 and 2.
  EXPECT_EQ(s.stations[0].beacons, 2);
  EXPECT_EQ(s.stations[0].first, t0);
  // The latest time counts, not the latest addition: A's reception at 3 s was added after the one
  // at 5 s.
  EXPECT_EQ(s.stations[0].last, t0 + 5000);
  EXPECT_EQ(s.stations[1].beacons, 2);
  EXPECT_EQ(s.stations[3].name, "D");
  EXPECT_EQ(s.stations[3].first, kNoTime);
  // Station D heard only a beacon without a time, so its line stops after the count, with no
  // range.
  EXPECT_EQ(ArchiveInfoText(s),
            "beacons: 3\nreceptions: 7\nmerged receptions: 4\n"
            "first reception: 2025-03-14 10:19:21.000 UTC\n"
            "last reception: 2025-03-14 10:19:27.000 UTC\nstations: 4\n"
            "  A: 2 beacons, 2025-03-14 10:19:21.000 UTC to 2025-03-14 10:19:26.000 UTC\n"
            "  B: 2 beacons, 2025-03-14 10:19:22.000 UTC to 2025-03-14 10:19:27.000 UTC\n"
            "  C: 1 beacon, 2025-03-14 10:19:23.000 UTC to 2025-03-14 10:19:23.000 UTC\n"
            "  D: 1 beacon\n");

  std::string rows;
  AppendReceptionsHeader(rows);
  archive->ForEachBeacon({}, true, [&](const ArchivedBeacon& b) { AppendReceptionRows(rows, b); });
  // Each reception gets a row, with the beacon's earliest time repeated in the fourth column.
  // Where there is no time, both time columns stay empty.
  EXPECT_EQ(rows,
            "time;station;source;beacon time;\r\n"
            "2025-03-14 10:19:21.000;A;/logs/pass.kss;2025-03-14 10:19:21.000;\r\n"
            "2025-03-14 10:19:22.000;B;/logs/pass.kss;2025-03-14 10:19:21.000;\r\n"
            "2025-03-14 10:19:23.000;C;/logs/pass.kss;2025-03-14 10:19:21.000;\r\n"
            "2025-03-14 10:19:24.000;A;again;2025-03-14 10:19:21.000;\r\n"
            "2025-03-14 10:19:26.000;A;/logs/pass.kss;2025-03-14 10:19:26.000;\r\n"
            "2025-03-14 10:19:27.000;B;/logs/pass.kss;2025-03-14 10:19:26.000;\r\n"
            ";D;/logs/pass.kss;;\r\n");
}

TEST_P(ArchiveTest, ReadsARangeAsFilesHoldingThoseBeaconsWouldGiveIt) {
  auto archive = NewArchive();
  // Three days, a beacon an hour, heard by two stations on the middle day.
  std::vector<Reception> receptions;
  Bytes log;
  // Beacons fall at half past each hour, so hours 24 to 47 are exactly those of 14 March, from
  // 00:30 to 23:30.
  for (int hour = 0; hour < 72; ++hour) {
    const std::int64_t t = At("2025-03-13 00:30:00", hour * 60 * kMinute + 250);
    receptions.push_back(Heard(hour, t, "A"));
    if (hour >= 24 && hour < 48) receptions.push_back(Heard(hour, t + 500, "B"));
  }
  receptions.push_back(Heard(999, std::nullopt, "A"));
  std::reverse(receptions.begin(), receptions.end());  // whatever order they came in
  Add(*archive, receptions);

  const auto csvOf = [](const BeaconDecoder& decoder) {
    return CsvExportText(decoder, CatalogueCaptions(), '.');
  };
  // The same beacons in a log, each after its binary time frame.
  const auto logOf = [&](const std::vector<int>& hours) {
    Bytes out;
    for (const int hour : hours) {
      const std::uint64_t t =
          static_cast<std::uint64_t>(At("2025-03-13 00:30:00", hour * 60 * kMinute + 250));
      // This must build the same bytes as BeaconOf, or the exports could not match.
      test::FrameBuilder frame(138);
      frame.Set(56, {0, 0, static_cast<std::uint8_t>(hour >> 8), static_cast<std::uint8_t>(hour)});
      const Bytes frames = test::KissLog({TimeFrame(t), frame.bytes()});
      out.insert(out.end(), frames.begin(), frames.end());
    }
    BeaconDecoder decoder;
    test::WriteFile(dir_ / "same.kss", out);
    // The log is read through the ordinary file path, so the comparison sets the archive against
    // what a user would get from a file.
    EXPECT_FALSE(ReadKissFile((dir_ / "same.kss").string(), decoder));
    return csvOf(decoder);
  };
  std::vector<int> day2(24), all(72);
  for (int i = 0; i < 24; ++i) day2[static_cast<std::size_t>(i)] = 24 + i;
  for (int i = 0; i < 72; ++i) all[static_cast<std::size_t>(i)] = i;

  // The same date at both ends means the whole day: an end taken as midnight would lose all 24
  // beacons.
  const RangeResult day = ArchiveRangeOf("2025-03-14", "2025-03-14", std::nullopt);
  ASSERT_EQ(day.error, "");
  BeaconDecoder decoder;
  archive->ReadInto(day.range, decoder);
  EXPECT_EQ(csvOf(decoder), logOf(day2));

  BeaconDecoder heardByB;
  // B heard each beacon 500 ms after A, yet the expected log carries A's times: a station filter
  // picks beacons, while the time remains that of the first reception.
  archive->ReadInto(ArchiveRangeOf(std::nullopt, std::nullopt, "B").range, heardByB);
  EXPECT_EQ(csvOf(heardByB), logOf(day2)) << "only what B heard";

  BeaconDecoder everything;
  archive->ReadInto({}, everything);
  ASSERT_EQ(everything.RecordCount(), 73) << "the beacon without a time last";
  EXPECT_EQ(everything.RxTime(73), "");
  EXPECT_EQ(everything.RxMillis(1), At("2025-03-13 00:30:00", 250));
  BeaconDecoder limited;
  // The range from 2025 matches the 72 timed beacons and not the one without a time. With room for
  // 50, the other 22 are counted as dropped.
  limited.SetMaxRecords(50);
  archive->ReadInto(ArchiveRangeOf("2025", std::nullopt, std::nullopt).range, limited);
  EXPECT_EQ(limited.RecordCount(), 50);
  EXPECT_EQ(limited.DroppedBeacons(), 22u);
  EXPECT_EQ(ArchiveRangeOf("2025-13", std::nullopt, std::nullopt).error,
            "--from takes a UTC time, any beginning of YYYY-MM-DD HH:MM:SS, not \"2025-13\"");
  BeaconDecoder nobody;
  // An unknown station is no error, just an empty result.
  archive->ReadInto(ArchiveRangeOf(std::nullopt, std::nullopt, "Z").range, nobody);
  EXPECT_EQ(nobody.RecordCount(), 0);
}

// A pass runs on while the next beacon follows within ten minutes; the newest such run is the last
// pass.
TEST_P(ArchiveTest, FindsTheLastPass) {
  auto archive = NewArchive();
  EXPECT_EQ(archive->LastPass(), std::nullopt) << "nothing yet";
  const std::int64_t day1 = At("2025-03-14 10:19:21"), day2 = At("2025-03-15 08:41:00");
  std::vector<Reception> receptions;
  for (int i = 0; i < 6; ++i) receptions.push_back(Heard(i, day1 + i * kMinute));
  // Steps of exactly ten minutes still hold together, so these five form one pass from 0 to 40
  // minutes.
  for (int i = 0; i < 5; ++i) receptions.push_back(Heard(10 + i, day2 + i * 10 * kMinute));
  // This lies 10 minutes and 1 ms after the beacon at 40 minutes, so it starts a pass of its own,
  // with equal start and end.
  receptions.push_back(Heard(20, day2 + 50 * kMinute + 1));  // more than ten minutes on
  receptions.push_back(Heard(21, std::nullopt));
  Add(*archive, receptions);
  const std::optional<ArchiveRange> pass = archive->LastPass();
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->from, day2 + 50 * kMinute + 1);
  EXPECT_EQ(pass->to, day2 + 50 * kMinute + 1);
  Add(*archive, {Heard(22, day2 + 55 * kMinute)});
  EXPECT_EQ(archive->LastPass()->from, day2 + 50 * kMinute + 1);
  // At 45 minutes it is 5 minutes from the beacon at 40 and just over 5 from the one at 50, which
  // joins everything from 0 to 55 minutes.
  Add(*archive, {Heard(23, day2 + 45 * kMinute)});  // bridges the two
  EXPECT_EQ(archive->LastPass()->from, day2);
  EXPECT_EQ(archive->LastPass()->to, day2 + 55 * kMinute);
}

TEST_P(ArchiveTest, TwoWritersAtOnceBothFinishAndTheCountsAddUp) {
  const std::string name = NewArchiveName();
  // The archive is made before the threads start, so they compete in writing and not in creating
  // it.
  Archive::Open(name, ArchiveAccess::Create);
  const std::int64_t t0 = At("2025-03-14 10:19:21");
  const auto write = [&](int first, const std::string& station) {
    // Each thread opens its own Archive; none is shared between them.
    auto archive = Archive::Open(name, ArchiveAccess::Create);
    for (int part = 0; part < 10; ++part) {
      std::vector<Reception> receptions;
      for (int i = 0; i < 500; ++i) {
        // Times repeat in every part, and B's markers start a multiple of 500 above A's. A shared
        // marker therefore has the same time in both threads: 2500 is A's part 5 and B's part 0,
        // each at i = 0.
        receptions.push_back(Heard(first + part * 500 + i, t0 + i * 1000, station));
      }
      Add(*archive, receptions);
    }
  };
  std::thread a(write, 0, "A");
  std::thread b(write, 2500, "B");  // half of them the same beacons as A's
  a.join();
  b.join();
  const ArchiveSummary s = Archive::Open(name, ArchiveAccess::Read)->Summary();
  // Stations differ, so all 2 * 5000 receptions are kept. Markers run from 0 to 7499, which leaves
  // 7500 beacons.
  EXPECT_EQ(s.receptions, 10000);
  EXPECT_EQ(s.beacons, 7500);
}

TEST_P(ArchiveTest, UpgradesAnOlderArchiveAndRefusesANewerOne) {
  // What a program of schema 1 left: no counts per station yet, and a
  // beacon heard by two stations.
  const std::string name = NewArchiveName();
  const bool sqlite = GetParam() == Engine::Sqlite;
  std::string hex;
  const BeaconBytes beacon = BeaconOf(42);
  // Two digits per byte, high half first, so 42 becomes "2a"; both engines' binary literals below
  // take this form.
  for (const std::uint8_t b : beacon.Raw()) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  const std::string t0 = std::to_string(At("2025-03-14 10:19:21"));
  const std::string t1 = std::to_string(At("2025-03-14 10:19:22"));
  // Both types number rows by themselves, giving A and B the ids 1 and 2, which the later inserts
  // rely on.
  const std::string serial = sqlite ? "INTEGER" : "SERIAL";
  // The beacon's own row holds its first reception, by A, and the receptions table holds just the
  // further one, by B. That is why meta counts two receptions with one row there.
  const std::string older =
      std::string("CREATE TABLE meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL);") +
      "INSERT INTO meta VALUES ('schema', 1), ('beacons', 1), ('receptions', 2);" +
      "CREATE TABLE stations (id " + serial + " PRIMARY KEY, name TEXT NOT NULL UNIQUE);" +
      "CREATE TABLE sources (id " + serial + " PRIMARY KEY, name TEXT NOT NULL UNIQUE);" +
      "CREATE TABLE beacons (id BIGINT PRIMARY KEY, digest INTEGER NOT NULL, time_ms BIGINT," +
      " station_id INTEGER NOT NULL, source_id INTEGER NOT NULL, bytes " +
      (sqlite ? "BLOB" : "BYTEA") + " NOT NULL);" +
      "CREATE INDEX beacons_digest ON beacons (digest);" +
      "CREATE INDEX beacons_time ON beacons (time_ms);" +
      "CREATE TABLE receptions (beacon_id BIGINT NOT NULL, station_id INTEGER NOT NULL," +
      " source_id INTEGER NOT NULL, time_ms BIGINT NOT NULL," +
      " PRIMARY KEY (beacon_id, station_id, source_id, time_ms));" +
      "INSERT INTO stations (name) VALUES ('A'), ('B');" +
      "INSERT INTO sources (name) VALUES ('pass.kss');" + "INSERT INTO beacons VALUES (1, " +
      std::to_string(BeaconDigest(BeaconOf(42))) + ", " + t0 + ", 1, 1, " +
      (sqlite ? "X'" + hex + "'" : "decode('" + hex + "', 'hex')") + ");" +
      "INSERT INTO receptions VALUES (1, 2, 1, " + t1 + ");";
  // Plain SQL goes around Archive, which would otherwise bring in its own schema. PQexec runs the
  // whole string and returns the last result, or the error of the statement that stopped it.
  const auto execute = [&](const std::string& sql) {
    if (sqlite) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(name.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db);
      sqlite3_close(db);
    } else {
      PGconn* connection = PQconnectdb(name.c_str());
      PGresult* result = PQexec(connection, sql.c_str());
      EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(connection);
      PQclear(result);
      PQfinish(connection);
    }
  };
  execute(older);

  // Even an archive opened for reading has to be upgraded, as the station counts checked below do
  // not exist in schema 1.
  auto archive = Archive::Open(name, ArchiveAccess::Read);
  const ArchiveSummary s = archive->Summary();
  EXPECT_EQ(s.beacons, 1);
  EXPECT_EQ(s.receptions, 2);
  ASSERT_EQ(s.stations.size(), 2u);
  EXPECT_EQ(s.stations[1].beacons, 1) << "counted in the upgrade";
  EXPECT_EQ(s.stations[1].first, At("2025-03-14 10:19:22"));
  EXPECT_EQ(Beacons(*archive),
            std::vector<std::string>{"42: 10:19:21.000 A pass.kss 10:19:22.000 B pass.kss"});
  // The upgraded archive takes beacons as one made new.
  archive = Archive::Open(name, ArchiveAccess::Write);
  Add(*archive, {Heard(42, At("2025-03-14 10:19:23"), "C", "pass.kss")});
  EXPECT_EQ(archive->Summary().receptions, 3);
  // The archive is let go before the raw connection changes its schema number.
  archive.reset();

  // A schema number above the program's own must be refused, even with Create access, with an
  // error that names the number found.
  execute("UPDATE meta SET value = 3 WHERE key = 'schema'");
  try {
    Archive::Open(name, ArchiveAccess::Create);
    ADD_FAILURE() << "a newer archive was opened";
  } catch (const ArchiveError& error) {
    EXPECT_STREQ(error.what(), "made by a newer version (schema 3)");
  }
}

TEST(SqliteArchive, AWriteLeftUnfinishedIsRolledBackBeforeItIsRead) {
  // An archive in a rollback journal, as a file is until it proves to be an
  // archive and as a new one is for its first moments, caught with pages of
  // an unfinished transaction in the file and their old contents in the
  // journal: as a writer killed then leaves it.
  test::TempDir dir;
  const std::string name = (dir / "a.sqlite").string();
  {
    auto archive = Archive::Open(name, ArchiveAccess::Create);
    Archive::Writer writer(*archive);
    writer.Add(Heard(42, At("2025-03-14 10:19:21"), "A", "pass.kss"));
    writer.Commit();
  }
  const std::string left = (dir / "left.sqlite").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(name.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1; BEGIN", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  for (int i = 0; i < 2000; ++i) {
    const std::string add =
        "INSERT INTO stations (name) VALUES ('" + std::string(200, 'x') + std::to_string(i) + "')";
    ASSERT_EQ(sqlite3_exec(db, add.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  std::filesystem::copy_file(name, left);
  std::filesystem::copy_file(name + "-journal", left + "-journal");
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  // Read as the window and --info read: the last whole state, journal gone.
  const ArchiveSummary summary = Archive::Open(left, ArchiveAccess::Read)->Summary();
  EXPECT_EQ(summary.beacons, 1);
  ASSERT_EQ(summary.stations.size(), 1u);
  EXPECT_EQ(summary.stations[0].name, "A");
  EXPECT_FALSE(std::filesystem::exists(left + "-journal"));
}

// The name function ends each test's name with its engine, as in
// BothEngines/ArchiveTest.FindsTheLastPass/Sqlite, so one engine can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(BothEngines, ArchiveTest,
                         testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const testing::TestParamInfo<Engine>& engine) {
                           return engine.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace vormak
