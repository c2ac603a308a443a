// Runs two commands one after the other RUNS times, each with its output
// thrown away, and prints the medians of the second's wall and CPU time
// (user and system) and their ratios to the first's, pair by pair: a
// machine that slows down for a while slows both of a pair.
// Usage: paired RUNS BASE [ARG...] -- COMMAND [ARG...]
// Prints: wall_s cpu_s wall_ratio cpu_ratio base_wall_s base_cpu_s

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Times {
  double wall = 0;
  double cpu = 0;
};

bool Run(char** argv, Times& out) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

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
    Times base, command;
    if (!Run(argv + 2, base) || !Run(argv + split + 1, command)) {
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
