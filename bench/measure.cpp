// Runs a command several times with its output thrown away and prints the
// shortest wall time in seconds and the largest peak resident memory in KiB.
// Usage: measure RUNS COMMAND [ARG...]

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/timed_run.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RUNS COMMAND [ARG...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  double best = 1e30;
  long peakKiB = 0;
  for (int i = 0; i < runs; ++i) {
    const vormak::bench::TimedRun run = vormak::bench::RunTimed(argv + 2, false);
    if (!run.ok) {
      std::fprintf(stderr, "measure: %s failed\n", argv[2]);
      return 1;
    }
    best = std::min(best, run.wall);
    peakKiB = std::max(peakKiB, run.peakKiB);
  }
  std::printf("%.6f %ld\n", best, peakKiB);
  return 0;
}
