// Runs two commands one after the other RUNS times, each with its output
// thrown away, and prints the medians of the second's wall and CPU time
// (user and system) and their ratios to the first's, pair by pair: a
// machine that slows down for a while slows both of a pair.
// Usage: paired RUNS BASE [ARG...] -- COMMAND [ARG...]
// Prints: wall_s cpu_s wall_ratio cpu_ratio base_wall_s base_cpu_s

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/timed_run.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int split = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) split = i;
  }
  if (argc < 5 || split < 3 || split + 1 >= argc) {
    std::fprintf(stderr, "usage: paired RUNS BASE [ARG...] -- COMMAND [ARG...]\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  argv[split] = nullptr;
  std::vector<double> wall, cpu, wallRatio, cpuRatio, baseWall, baseCpu;
  for (int i = 0; i < runs; ++i) {
    const vormak::bench::TimedRun base = vormak::bench::RunTimed(argv + 2, true);
    const vormak::bench::TimedRun command = vormak::bench::RunTimed(argv + split + 1, true);
    if (!base.ok || !command.ok) {
      std::fprintf(stderr, "paired: a command failed\n");
      return 1;
    }
    wall.push_back(command.wall);
    cpu.push_back(command.cpu);
    baseWall.push_back(base.wall);
    baseCpu.push_back(base.cpu);
    wallRatio.push_back(command.wall / base.wall);
    cpuRatio.push_back(command.cpu / std::max(base.cpu, 1e-3));
  }
  std::printf("%.6f %.6f %.2f %.2f %.6f %.6f\n", Median(wall), Median(cpu), Median(wallRatio),
              Median(cpuRatio), Median(baseWall), Median(baseCpu));
  return 0;
}
