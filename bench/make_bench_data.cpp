// Writes the benchmark inputs, or with --hostile the hostile ones, into a folder.
// Usage: make_bench_data [--hostile] FOLDER

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_data.h"

// Hands each file of a fixed list that is not yet in the folder to a writer from bench_data.h, so
// a repeated run only fills gaps. One run makes either the hostile set or the benchmark set, not
// both. Benchmarks open several of these files by name, so a rename here has to be made there too.
int main(int argc, char** argv) {
  const bool hostile = argc == 3 && std::string(argv[1]) == "--hostile";
  if (argc != 2 && !hostile) {
    std::fprintf(stderr, "usage: make_bench_data [--hostile] FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[argc - 1];
  std::filesystem::create_directories(folder);
  // An existing file is kept whatever it holds: after a change to a writer or its arguments,
  // delete the old file to have it written again.
  const auto make = [&](const char* name, auto write) {
    const std::filesystem::path path = folder / name;
    if (!std::filesystem::exists(path)) write(path.string());
  };
  if (hostile) {
    using namespace vormak::bench;
    make("kiss-2gb.kss", [](const std::string& p) { WriteKissLog(p, 2'000'000'000, 2); });
    make("frame-10mb.kss", [](const std::string& p) { WriteHugeFrame(p, 10'000'000); });
    // 0xC0 is KISS's frame delimiter, so no frame has content; 0xDB below is its escape byte, here
    // never followed by a valid second byte.
    make("fend-only.kss", [](const std::string& p) { WriteRepeated(p, 0xC0, 50'000'000); });
    make("fesc-only.kss", [](const std::string& p) { WriteRepeated(p, 0xDB, 50'000'000); });
    make("line-1m.csv", [](const std::string& p) { WriteLongLineExport(p, 1'000'000); });
    make("nul-and-bad-hex.csv", [](const std::string& p) { WriteDamagedExport(p, 200'000); });
    return 0;
  }
  make("traffic-200mb.kss",
       [](const std::string& p) { vormak::bench::WriteKissLog(p, 200'000'000, 2); });
  make("beacons-100mb.kss",
       [](const std::string& p) { vormak::bench::WriteKissLog(p, 100'000'000, 100); });
  make("satnogs-500k.csv",
       [](const std::string& p) { vormak::bench::WriteSatnogsExport(p, 500'000); });
  make("beacons-1m.kss", [](const std::string& p) { vormak::bench::WriteBeaconLog(p, 1'000'000); });
  // At 600 a pass, a million beacons make about 1,667 passes.
  make("passes-1m.kss",
       [](const std::string& p) { vormak::bench::WritePassesLog(p, 1'000'000, 600); });
  make("beacons-10.kss", [](const std::string& p) { vormak::bench::WriteBeaconLog(p, 10); });
  // A mission of about 12,000 passes.
  make("mission-1m.kss",
       [](const std::string& p) { vormak::bench::WritePassesLog(p, 1'000'000, 83); });
  make("unique-1m.kss",
       [](const std::string& p) { vormak::bench::WritePassesLog(p, 1'000'000, 83, true); });
  // Only the variable's presence counts: set to 0, it still adds the large log.
  if (std::getenv("VORMAK_BENCH_10M") != nullptr) {
    make("unique-10m.kss",
         [](const std::string& p) { vormak::bench::WritePassesLog(p, 10'000'000, 83, true); });
  }
  return 0;
}
