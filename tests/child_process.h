#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace vormak::test {

// A program started as a user starts it, its standard output and error
// caught in files.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // kills it if it still runs

  void Signal(int signal) const;
  int Pid() const { return pid_; }
  // The exit status; -1 when it did not end in time or ended by a signal.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::string Out() const { return ReadFile(dir_ / "out"); }
  std::string Err() const { return ReadFile(dir_ / "err"); }

 private:
  TempDir dir_;
  int pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

// Waits until `condition` holds or `timeout` passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace vormak::test
