#pragma once

// A command run once with its output thrown away: its wall and CPU time
// (user and system) and peak resident memory, as the benches' runners read
// them.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace vormak::bench {

struct TimedRun {
  bool ok = false;  // ran and exited, whatever its status
  double wall = 0;
  double cpu = 0;
  long peakKiB = 0;
};

// argv ends with a null pointer; with `dropErrors` its standard error is
// thrown away too.
inline TimedRun RunTimed(char** argv, bool dropErrors) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (dropErrors) dup2(null, 2);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  TimedRun run;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakKiB = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) != 127;
  return run;
}

}  // namespace vormak::bench
