// The mission archive at mission size: 1,000,000 beacons over five years,
// each heard by one to three stations, added as the stations' logs come
// (a file of 100,000 receptions a transaction), then read back; beside it,
// the engine's own rate for the same rows as the yardstick.
// Usage: archive_bench FOLDER [sqlite|postgres]...   (prints one table)

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive.h"
#include "archive/sqlite_store.h"
#include "decoding/reception_time.h"
#include "tests/test_postgres.h"

namespace vormak {
namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock changes cannot distort the result, since both readings come from the steady clock.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

constexpr int kBeacons = 1'000'000;
constexpr std::int64_t kFirst = 1'609'459'200'000;  // 2021-01-01 UTC
// Used in Run as the number of receptions per transaction, so the first station's 1,000,000
// receptions take ten commits.
constexpr std::size_t kFile = 100'000;

// Per station, its receptions in time order.
std::vector<std::vector<Reception>> Mission() {
  // The seed is fixed, so each run and each engine gets the same beacons and the timings can be
  // compared.
  std::mt19937_64 random(20261213);
  std::vector<std::vector<Reception>> stations(3);
  const char* const names[] = {"QX9ZZ", "SatNOGS 1402", "SatNOGS 2718"};
  // Passes of about 80 beacons 10 s apart, some hours between them.
  std::int64_t t = kFirst;
  for (int i = 0; i < kBeacons; ++i) {
    // Every 80th beacon, the very first included, comes three to four hours after the one before,
    // the others 10 s after. That makes 12,500 passes of about 3.7 hours each, a little over five
    // years. Time rises by at least 10,000 ms a beacon, so no two beacons share a first time,
    // which RowsOf relies on.
    t += (i % 80 == 0) ? 3 * 3600'000 + static_cast<std::int64_t>(random() % 3600'000) : 10'000;
    std::vector<std::uint8_t> raw(BeaconBytes::kSize);
    for (std::uint8_t& b : raw) b = static_cast<std::uint8_t>(random());
    const BeaconBytes bytes = BeaconBytes::FromRaw(raw);
    // Gives 1, 2 or 3, and the loop below fills stations from index 0. So the first station hears
    // every beacon, the second about two thirds and the third about one third, some two million
    // receptions in all.
    const int heardBy = 1 + static_cast<int>(random() % 3);
    for (int s = 0; s < heardBy; ++s) {
      // The stations hear the same bytes at t, t + 700 and t + 1400 ms, well inside the 10 s to
      // the next beacon. Beacons 0 to 79 carry the source pass-0, 80 to 159 pass-1, whichever
      // station heard them.
      stations[static_cast<std::size_t>(s)].push_back(
          {bytes, t + s * 700, names[s], std::string("pass-") + std::to_string(i / 80)});
    }
  }
  return stations;
}

std::uint64_t FileBytes(const std::string& path) {
  struct stat info {};
  std::uint64_t total = 0;
  for (const std::string& p : {path, path + "-wal"}) {
    // A file that is not there counts as zero. The -wal file is added because in WAL mode
    // committed pages can still lie there and not in the main file.
    if (::stat(p.c_str(), &info) == 0) total += static_cast<std::uint64_t>(info.st_size);
  }
  return total;
}

// The rows the archive ends up with, as the schema keeps them: each beacon
// with its first reception inline, the further receptions apart.
struct Rows {
  struct Beacon {
    std::int64_t id, time;
    std::int32_t digest;
    int station, source;
    // Points into the receptions given to RowsOf, so those vectors must outlive the Rows and must
    // not be changed meanwhile.
    const BeaconBytes* bytes;
  };
  struct Further {
    // The beacon is a Beacon::id, while the time is this reception's own, not the beacon's first.
    std::int64_t beacon, time;
    int station, source;
  };
  std::vector<std::string> stations, sources;
  std::vector<Beacon> beacons;
  std::vector<Further> further;
};

// Numbers beacons, stations and sources from 1 in order of first appearance, so that both
// yardsticks can write finished rows without any lookup in their timed part.
Rows RowsOf(const std::vector<std::vector<Reception>>& stations) {
  Rows rows;
  std::unordered_map<std::string, int> sources;
  const auto source = [&](const std::string& name) {
    // The size is read before the insertion, so the first name gets 1, the next new one 2, and a
    // known name keeps its number. The name with number n stands at rows.sources[n - 1].
    const auto [it, added] = sources.try_emplace(name, static_cast<int>(sources.size()) + 1);
    if (added) rows.sources.push_back(name);
    return it->second;
  };
  // Every beacon is heard by the first station first, 700 ms before the next.
  std::unordered_map<std::int64_t, std::int64_t> idAt;
  // The first station has to be handled first: it fills idAt, where the other stations look up
  // their beacons.
  for (std::size_t s = 0; s < stations.size(); ++s) {
    // Takes the name from the first reception, so no station's list may be empty.
    rows.stations.push_back(stations[s].front().station);
    for (const Reception& r : stations[s]) {
      const int station = static_cast<int>(s) + 1;
      if (s == 0) {
        const auto id = static_cast<std::int64_t>(rows.beacons.size()) + 1;
        idAt[*r.millis] = id;
        rows.beacons.push_back(
            {id, *r.millis, BeaconDigest(r.bytes), station, source(r.source), &r.bytes});
      } else {
        // Takes the station's delay off again to get the beacon's first time: for the third
        // station, t + 1400 - 2 * 700 = t. A time without a beacon makes at() throw.
        const std::int64_t at = *r.millis - static_cast<std::int64_t>(s) * 700;
        rows.further.push_back({idAt.at(at), *r.millis, station, source(r.source)});
      }
    }
  }
  return rows;
}

// Plain prepared INSERTs in one transaction, the archive's own settings.
double SqliteYardstick(const std::string& name, const Rows& rows) {
  Archive::Open(name, ArchiveAccess::Create).reset();  // the same schema
  sqlite3* db = nullptr;
  sqlite3_open(name.c_str(), &db);
  // Both settings belong to the connection, so they are made here and not by the Open above. A
  // negative cache_size counts KiB, here 128 MiB. They come before BEGIN because SQLite does not
  // change synchronous inside a transaction.
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -131072", nullptr, nullptr,
               nullptr);
  const auto prepare = [db](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return statement;
  };
  const auto started = Clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const auto* names : {&rows.stations, &rows.sources}) {
    // No id is given here, whereas the beacon rows refer to names by their position plus one, so
    // the names must go in in list order.
    sqlite3_stmt* add = prepare(names == &rows.stations ? "INSERT INTO stations (name) VALUES (?)"
                                                        : "INSERT INTO sources (name) VALUES (?)");
    for (const std::string& n : *names) {
      // SQLITE_STATIC makes SQLite use the string without copying it, so it must stay unchanged
      // until the step is done.
      sqlite3_bind_text(add, 1, n.c_str(), static_cast<int>(n.size()), SQLITE_STATIC);
      sqlite3_step(add);
      // A statement that has been stepped must be reset before it can take new values.
      sqlite3_reset(add);
    }
    sqlite3_finalize(add);
  }
  sqlite3_stmt* beacon = prepare(
      "INSERT INTO beacons (id, digest, time_ms, station_id, source_id, bytes)"
      " VALUES (?, ?, ?, ?, ?, ?)");
  for (const Rows::Beacon& b : rows.beacons) {
    sqlite3_bind_int64(beacon, 1, b.id);
    sqlite3_bind_int(beacon, 2, b.digest);
    sqlite3_bind_int64(beacon, 3, b.time);
    sqlite3_bind_int(beacon, 4, b.station);
    sqlite3_bind_int(beacon, 5, b.source);
    sqlite3_bind_blob(beacon, 6, b.bytes->Raw().data(), static_cast<int>(BeaconBytes::kSize),
                      SQLITE_STATIC);
    sqlite3_step(beacon);
    sqlite3_reset(beacon);
  }
  // Each statement is finalized before the end, as sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(beacon);
  sqlite3_stmt* further = prepare(
      "INSERT INTO receptions (beacon_id, station_id, source_id, time_ms) VALUES (?, ?, ?, ?)");
  for (const Rows::Further& f : rows.further) {
    sqlite3_bind_int64(further, 1, f.beacon);
    sqlite3_bind_int(further, 2, f.station);
    sqlite3_bind_int(further, 3, f.source);
    sqlite3_bind_int64(further, 4, f.time);
    sqlite3_step(further);
    sqlite3_reset(further);
  }
  sqlite3_finalize(further);
  // The commit lies inside the measured time, as it does when Run times the archive.
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  const double seconds = Seconds(started);
  sqlite3_close(db);
  return seconds;
}

// COPY of the same rows in one transaction.
double PostgresYardstick(const std::string& uri, const Rows& rows) {
  Archive::Open(uri, ArchiveAccess::Create).reset();  // the same schema
  PGconn* db = PQconnectdb(uri.c_str());
  // Sends one table's text in a single piece, whose length must fit an int. PQputCopyEnd with a
  // null message ends the COPY normally, and the results must be read until null before the
  // connection takes another command.
  const auto copy = [db](const std::string& command, const std::string& data) {
    PQclear(PQexec(db, command.c_str()));
    PQputCopyData(db, data.data(), static_cast<int>(data.size()));
    PQputCopyEnd(db, nullptr);
    while (PGresult* result = PQgetResult(db)) {
      if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        std::printf("  (COPY failed: %s)\n", PQresultErrorMessage(result));
      }
      PQclear(result);
    }
  };
  const auto started = Clock::now();
  PQclear(PQexec(db, "BEGIN"));
  std::string data;
  for (const auto* names : {&rows.stations, &rows.sources}) {
    data.clear();
    for (std::size_t i = 0; i < names->size(); ++i) {
      // COPY's text format has a tab between columns and a newline after each row. The ids are
      // written out and match those given by RowsOf.
      data += std::to_string(i + 1) + '\t' + (*names)[i] + '\n';
    }
    copy(names == &rows.stations ? "COPY stations (id, name) FROM STDIN"
                                 : "COPY sources (id, name) FROM STDIN",
         data);
  }
  static const char kHex[] = "0123456789abcdef";
  data.clear();
  for (const Rows::Beacon& b : rows.beacons) {
    // The literal ends in two backslashes and an x. COPY reads the pair as one backslash, which
    // leaves the \x that opens a bytea value in hex.
    data += std::to_string(b.id) + '\t' + std::to_string(b.digest) + '\t' + std::to_string(b.time) +
            '\t' + std::to_string(b.station) + '\t' + std::to_string(b.source) + "\t\\\\x";
    for (const std::uint8_t byte : b.bytes->Raw()) {
      // High half first: 0xA7 becomes "a7".
      data += kHex[byte >> 4];
      data += kHex[byte & 15];
    }
    data += '\n';
  }
  copy("COPY beacons (id, digest, time_ms, station_id, source_id, bytes) FROM STDIN", data);
  // The buffer is reused, so the beacon rows must go before the reception rows are built.
  data.clear();
  for (const Rows::Further& f : rows.further) {
    data += std::to_string(f.beacon) + '\t' + std::to_string(f.station) + '\t' +
            std::to_string(f.source) + '\t' + std::to_string(f.time) + '\n';
  }
  copy("COPY receptions (beacon_id, station_id, source_id, time_ms) FROM STDIN", data);
  PQclear(PQexec(db, "COMMIT"));
  const double seconds = Seconds(started);
  PQfinish(db);
  return seconds;
}

void Run(const std::string& engine, const std::string& name,
         const std::vector<std::vector<Reception>>& stations, double yardstick) {
  std::unique_ptr<Archive> archive = Archive::Open(name, ArchiveAccess::Create);
  std::size_t receptions = 0;
  std::uint64_t oneEach = 0;
  double measured = 0;
  const auto started = Clock::now();
  for (std::size_t s = 0; s < stations.size(); ++s) {
    const auto& heard = stations[s];
    // Each round is one transaction with its own Writer. The last one of a station may be shorter,
    // hence the min below.
    for (std::size_t from = 0; from < heard.size(); from += kFile) {
      Archive::Writer writer(*archive);
      for (std::size_t i = from; i < std::min(heard.size(), from + kFile); ++i)
        writer.Add(heard[i]);
      writer.Commit();
    }
    receptions += heard.size();
    // At this point the archive holds each beacon with exactly one reception, the only moment when
    // that size can be taken.
    if (s == 0 && engine == "sqlite") {
      // The size measured on the way is not part of adding.
      const auto measuring = Clock::now();
      // Both size readings follow a checkpoint, so that their difference comes from the added
      // receptions and not from the state of the WAL.
      dynamic_cast<SqliteStore&>(archive->Store()).Checkpoint();
      oneEach = FileBytes(name);  // every beacon, heard once
      measured += Seconds(measuring);
    }
  }
  const double adding = Seconds(started) - measured;
  std::printf(
      "%-9s adding: %zu beacons, %zu receptions in %.2f s: %.0f beacons/s, %.0f receptions/s\n",
      engine.c_str(), static_cast<std::size_t>(kBeacons), receptions, adding, kBeacons / adding,
      static_cast<double>(receptions) / adding);
  // The percentage is yardstick time over adding time: 5 s against 10 s gives 50 %.
  std::printf(
      "%-9s the engine's own rate for the same rows (%s, one transaction): %.2f s, "
      "%.0f beacons/s; adding reaches %.0f %% of it\n",
      engine.c_str(), engine == "sqlite" ? "prepared INSERTs" : "COPY", yardstick,
      kBeacons / yardstick, 100 * yardstick / adding);
  if (engine == "sqlite") {
    dynamic_cast<SqliteStore&>(archive->Store()).Checkpoint();
    const std::uint64_t all = FileBytes(name);
    // The growth since the first reading is shared among the receptions beyond the first of each
    // beacon: 2,000,000 receptions would leave 1,000,000 to divide by.
    std::printf("%-9s size: %.1f bytes a beacon heard once, %.1f bytes a further reception\n",
                engine.c_str(), static_cast<double>(oneEach) / kBeacons,
                static_cast<double>(all - oneEach) / static_cast<double>(receptions - kBeacons));
  }
  // One day in the middle of the mission, many times.
  const std::int64_t day = kFirst + 900LL * 86400'000;
  // 900 days after the start is 2023-06-20. The formatter takes seconds, hence the division, and
  // the first ten characters are the date without the time.
  const std::string dayText = FormatUnixSecondsUtc(day / 1000).substr(0, 10);
  const RangeResult range = ArchiveRangeOf(dayText, dayText, std::nullopt);
  std::vector<double> days;
  int records = 0;
  for (int i = 0; i < 20; ++i) {
    // A new decoder each round keeps records from piling up, and it is made before the clock
    // starts.
    BeaconDecoder decoder;
    const auto t = Clock::now();
    archive->ReadInto(range.range, decoder);
    days.push_back(Seconds(t));
    records = decoder.RecordCount();
  }
  std::sort(days.begin(), days.end());
  BeaconDecoder whole;
  whole.SetMaxRecords(kLargestTable);
  auto t = Clock::now();
  archive->ReadInto({}, whole);
  const double mission = Seconds(t);
  std::vector<double> infos;
  for (int i = 0; i < 20; ++i) {
    t = Clock::now();
    // Opened anew each round because opening is part of what is measured. Closing is not, as the
    // time is taken before fresh goes out of scope.
    std::unique_ptr<Archive> fresh = Archive::Open(name, ArchiveAccess::Read);
    const ArchiveSummary summary = fresh->Summary();
    infos.push_back(Seconds(t));
    if (summary.beacons != kBeacons)
      std::printf("  (summary says %lld beacons)\n", static_cast<long long>(summary.beacons));
  }
  std::sort(infos.begin(), infos.end());
  // Index 10 of the 20 sorted times is the upper of the two middle values.
  std::printf("%-9s one day (%s, %d beacons) into the table: median %.2f ms\n", engine.c_str(),
              dayText.c_str(), records, days[days.size() / 2] * 1000);
  std::printf("%-9s the whole mission (%d beacons) into the table: %.2f s\n", engine.c_str(),
              whole.RecordCount(), mission);
  std::printf("%-9s opening and summing up (--info): median %.1f ms\n", engine.c_str(),
              infos[infos.size() / 2] * 1000);
}

}  // namespace
}  // namespace vormak

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: archive_bench FOLDER [sqlite|postgres]...\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<std::string> engines(argv + 2, argv + argc);
  // With only a folder given, the list is empty and both engines run.
  if (engines.empty()) engines = {"sqlite", "postgres"};
  const auto stations = vormak::Mission();
  // Made once for all engines. The rows point into stations, which therefore has to stay alive and
  // unchanged through the loop.
  const vormak::Rows rows = vormak::RowsOf(stations);
  for (const std::string& engine : engines) {
    if (engine == "sqlite") {
      const std::string name = folder + "/mission-bench.sqlite";
      const std::string plain = folder + "/mission-yardstick.sqlite";
      for (const std::string& file : {name, plain}) {
        // Both databases must start empty, since the same ids are inserted on each run. The -wal
        // and -shm files go too, as they belong to the old database. A missing file is no matter.
        for (const char* end : {"", "-wal", "-shm"}) std::remove((file + end).c_str());
      }
      const double yardstick = vormak::SqliteYardstick(plain, rows);
      vormak::Run(engine, name, stations, yardstick);
    } else {
      vormak::test::TestPostgres server(1024);  // a server's cache, as a team's would have
      // The yardstick and the archive get a database each, so neither finds the other's rows. The
      // server object must outlive both.
      const double yardstick = vormak::PostgresYardstick(server.NewDatabase(), rows);
      vormak::Run(engine, server.NewDatabase(), stations, yardstick);
    }
  }
  return 0;
}
