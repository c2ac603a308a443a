// Writes the benchmark inputs into a folder.
// Usage: make_bench_data FOLDER

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_data FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const auto make = [&](const char* name, auto write) {
    const std::filesystem::path path = folder / name;
    if (!std::filesystem::exists(path)) write(path.string());
  };
  make("traffic-200mb.kss",
       [](const std::string& p) { vormak::bench::WriteKissLog(p, 200'000'000, 2); });
  make("beacons-100mb.kss",
       [](const std::string& p) { vormak::bench::WriteKissLog(p, 100'000'000, 100); });
  make("satnogs-500k.csv",
       [](const std::string& p) { vormak::bench::WriteSatnogsExport(p, 500'000); });
  return 0;
}
