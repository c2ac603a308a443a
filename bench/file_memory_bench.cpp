// Peak memory of adding a file to an archive and of publishing a file, the
// command-line decoder run as a child and its peak read with getrusage:
// neither builds the table, so neither grows with the file.
// Usage: file_memory_bench VORMAK_CLI FOLDER   (FOLDER from make_bench_data)

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timed_run.h"
#include "tests/test_influx.h"

namespace {

struct Figure {
  double seconds = 0;
  double peakMiB = 0;
};

Figure Run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const vormak::bench::TimedRun run = vormak::bench::RunTimed(argv.data(), true);
  return {run.wall, static_cast<double>(run.peakKiB) / 1024};
}

void Print(const std::string& what, const Figure& figure) {
  std::printf("  %-58s %8.1f MB peak %8.2f s (target <= 64 MB)\n", what.c_str(), figure.peakMiB,
              figure.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: file_memory_bench VORMAK_CLI FOLDER\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is measured
  const std::string cli = argv[1];
  const std::filesystem::path folder = argv[2];
  const std::filesystem::path archive = folder / "memory-bench.sqlite";
  const auto fresh = [&] {
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(archive.string() + end);
  };
  struct Log {
    const char* name;
    const char* what;
  };
  for (const Log log :
       {Log{"unique-1m.kss", "1,000,000 beacons, each its own"},
        Log{"mission-1m.kss", "1,000,000 beacons, 256 bytes' kinds over 12,000 passes"},
        Log{"unique-10m.kss", "10,000,000 beacons, each its own"}}) {
    const std::filesystem::path path = folder / log.name;
    if (!std::filesystem::exists(path)) continue;
    fresh();
    Print(std::string("--archive, new: ") + log.what,
          Run({cli, "--archive", archive.string(), "--station", "A", path.string()}));
    Print(std::string("--archive, heard again: ") + log.what,
          Run({cli, "--archive", archive.string(), "--station", "B", path.string()}));
  }
  fresh();
  vormak::test::TestInflux influx;
  influx.CreateDatabase("bench");
  const std::filesystem::path spool = folder / "memory-bench.spool";
  // Ten million points are more than a local influxd takes in 24 GB.
  for (const char* name : {"unique-1m.kss"}) {
    const std::filesystem::path path = folder / name;
    if (!std::filesystem::exists(path)) continue;
    std::filesystem::remove(spool);
    Print(std::string("--publish: ") + name, Run({cli, "--publish", influx.WriteUrl("bench"),
                                                  "--spool", spool.string(), path.string()}));
    std::printf("  (the server holds %llu points)\n",
                static_cast<unsigned long long>(influx.Points("bench")));
  }
  std::filesystem::remove(spool);
  return 0;
}
