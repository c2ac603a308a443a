// Runs a command several times with its output thrown away and prints the
// shortest wall time in seconds and the largest peak resident memory in KiB.
// Usage: measure RUNS COMMAND [ARG...]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure RUNS COMMAND [ARG...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  double best = 1e30;
  long peakKiB = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
      std::fprintf(stderr, "measure: %s failed\n", argv[2]);
      return 1;
    }
    if (seconds < best) best = seconds;
    if (usage.ru_maxrss > peakKiB) peakKiB = usage.ru_maxrss;
  }
  std::printf("%.6f %ld\n", best, peakKiB);
  return 0;
}
