// The mission archive at mission size: 1,000,000 beacons over five years,
// each heard by one to three stations, added as the stations' logs come
// (a file of 100,000 receptions a transaction), then read back.
// Usage: archive_bench FOLDER [sqlite|postgres]...   (prints one table)

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/sqlite_store.h"
#include "decoding/reception_time.h"
#include "tests/test_postgres.h"

namespace vormak {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

constexpr int kBeacons = 1'000'000;
constexpr std::int64_t kFirst = 1'609'459'200'000;  // 2021-01-01 UTC
constexpr std::size_t kFile = 100'000;

// Per station, its receptions in time order.
std::vector<std::vector<Reception>> Mission() {
  std::mt19937_64 random(20261213);
  std::vector<std::vector<Reception>> stations(3);
  const char* const names[] = {"QX9ZZ", "SatNOGS 1402", "SatNOGS 2718"};
  // Passes of about 80 beacons 10 s apart, some hours between them.
  std::int64_t t = kFirst;
  for (int i = 0; i < kBeacons; ++i) {
    t += (i % 80 == 0) ? 3 * 3600'000 + static_cast<std::int64_t>(random() % 3600'000) : 10'000;
    std::vector<std::uint8_t> raw(BeaconBytes::kSize);
    for (std::uint8_t& b : raw) b = static_cast<std::uint8_t>(random());
    const BeaconBytes bytes = BeaconBytes::FromRaw(raw);
    const int heardBy = 1 + static_cast<int>(random() % 3);
    for (int s = 0; s < heardBy; ++s) {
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
    if (::stat(p.c_str(), &info) == 0) total += static_cast<std::uint64_t>(info.st_size);
  }
  return total;
}

void Run(const std::string& engine, const std::string& name,
         const std::vector<std::vector<Reception>>& stations) {
  std::unique_ptr<Archive> archive = Archive::Open(name, ArchiveAccess::Create);
  std::size_t receptions = 0;
  std::uint64_t oneEach = 0;
  const auto started = Clock::now();
  for (std::size_t s = 0; s < stations.size(); ++s) {
    const auto& heard = stations[s];
    for (std::size_t from = 0; from < heard.size(); from += kFile) {
      Archive::Writer writer(*archive);
      for (std::size_t i = from; i < std::min(heard.size(), from + kFile); ++i)
        writer.Add(heard[i]);
      writer.Commit();
    }
    receptions += heard.size();
    if (s == 0 && engine == "sqlite") {
      dynamic_cast<SqliteStore&>(archive->Store()).Checkpoint();
      oneEach = FileBytes(name);  // every beacon, heard once
    }
  }
  const double adding = Seconds(started);
  std::printf(
      "%-9s adding: %zu beacons, %zu receptions in %.2f s: %.0f beacons/s, %.0f receptions/s\n",
      engine.c_str(), static_cast<std::size_t>(kBeacons), receptions, adding, kBeacons / adding,
      static_cast<double>(receptions) / adding);
  if (engine == "sqlite") {
    dynamic_cast<SqliteStore&>(archive->Store()).Checkpoint();
    const std::uint64_t all = FileBytes(name);
    std::printf("%-9s size: %.1f bytes a beacon heard once, %.1f bytes a further reception\n",
                engine.c_str(), static_cast<double>(oneEach) / kBeacons,
                static_cast<double>(all - oneEach) / static_cast<double>(receptions - kBeacons));
  }
  // One day in the middle of the mission, many times.
  const std::int64_t day = kFirst + 900LL * 86400'000;
  const std::string dayText = FormatUnixSecondsUtc(day / 1000).substr(0, 10);
  const RangeResult range = ArchiveRangeOf(dayText, dayText, std::nullopt);
  std::vector<double> days;
  int records = 0;
  for (int i = 0; i < 20; ++i) {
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
    std::unique_ptr<Archive> fresh = Archive::Open(name, ArchiveAccess::Read);
    const ArchiveSummary summary = fresh->Summary();
    infos.push_back(Seconds(t));
    if (summary.beacons != kBeacons)
      std::printf("  (summary says %lld beacons)\n", static_cast<long long>(summary.beacons));
  }
  std::sort(infos.begin(), infos.end());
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
  if (engines.empty()) engines = {"sqlite", "postgres"};
  const auto stations = vormak::Mission();
  for (const std::string& engine : engines) {
    if (engine == "sqlite") {
      const std::string name = folder + "/mission-bench.sqlite";
      std::remove(name.c_str());
      std::remove((name + "-wal").c_str());
      std::remove((name + "-shm").c_str());
      vormak::Run(engine, name, stations);
    } else {
      vormak::test::TestPostgres server(1024);  // a server's cache, as a team's would have
      vormak::Run(engine, server.NewDatabase(), stations);
    }
  }
  return 0;
}
