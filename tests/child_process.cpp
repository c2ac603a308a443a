/*
 * Starts a program by fork and execve, with /dev/null as its input and its output and errors going
 * to files in the object's own folder. Wait polls until the child has ended and keeps its status;
 * Signal and the destructor go by that record, so a pid already reaped, which the system may have
 * given to another process, gets no signal.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace vormak::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
  // Built before fork, since a threaded test's child may make only async-signal-safe calls until
  // execve. argp points into args, which must stay unchanged.
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> environment = env;
  environment.push_back("QT_LOGGING_RULES=*.debug=false");
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = (dir_ / "out").string();
  const std::string err = (dir_ / "err").string();
  // The child opens these files without O_CREAT, so they must exist before it starts.
  WriteFile(dir_ / "out", std::string());
  WriteFile(dir_ / "err", std::string());

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_TRUNC);
    const int e = ::open(err.c_str(), O_WRONLY | O_TRUNC);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::close_range(3, ~0U, 0);  // nothing of the test's, such as the write end of a pipe
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::Signal(int signal) const {
  if (!ended_) ::kill(pid_, signal);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  WaitUntil(
      [&] {
        int wstatus = 0;
        if (ended_ || ::waitpid(pid_, &wstatus, WNOHANG) != pid_) return ended_;
        ended_ = true;
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        return true;
      },
      timeout);
  return ended_ ? status_ : -1;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vormak::test
