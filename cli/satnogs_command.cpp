#include "cli/satnogs_command.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <thread>

#include "cli/outputs.h"
#include "cli/tcp_client.h"
#include "decoding/reception_time.h"
#include "satnogs/db_fetch.h"

namespace vormak::cli {
namespace {

// Sets `stopped` when a stop signal comes, until it is told to end.
class StopWatch {
 public:
  explicit StopWatch(const StopSignals& signals) : signals_(signals) {
    if (::pipe2(end_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] {
      pollfd fds[2] = {{signals_.Fd(), POLLIN, 0}, {end_[0], POLLIN, 0}};
      while (!signals_.Raised()) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) return;
      }
      stopped_ = signals_.Raised();
    });
  }
  ~StopWatch() {
    if (thread_.joinable()) {
      const char byte = 0;
      [[maybe_unused]] const ssize_t n = ::write(end_[1], &byte, 1);
      thread_.join();
    }
    for (const int fd : end_) {
      if (fd >= 0) ::close(fd);
    }
  }
  const std::atomic<bool>& Stopped() const { return stopped_; }
  // Waits `seconds`; false when a stop signal came first.
  bool Wait(double seconds) const {
    pollfd fd{signals_.Fd(), POLLIN, 0};
    const auto until = std::time(nullptr) + static_cast<std::time_t>(std::ceil(seconds));
    while (!signals_.Raised()) {
      const std::time_t left = until - std::time(nullptr);
      if (left <= 0) return true;
      ::poll(&fd, 1, static_cast<int>(std::min<std::time_t>(left, 3600) * 1000));
    }
    return false;
  }

 private:
  const StopSignals& signals_;
  std::atomic<bool> stopped_ = false;
  int end_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace

int FetchFromSatnogs(const Options& options) {
  const std::string tokenFile = DefaultTokenFile();
  const std::optional<std::string> token = SatnogsDbToken(tokenFile);
  if (!token) {
    return UsageError(
        "no SatNOGS DB API token: set SATNOGS_DB_TOKEN, or put it on the first line "
        "of " +
        tokenFile);
  }
  const SatnogsDb db{options.satnogsDbUrl, *options.norad, *token};
  const std::string& name = *options.archive;
  std::unique_ptr<Archive> archive;
  try {
    archive = Archive::Open(name, ArchiveAccess::Create);
  } catch (const ArchiveError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return kExitFailure;
  }
  const RangeResult asked = ArchiveRangeOf(options.from, options.to, std::nullopt);
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const StopSignals signals;
  const StopWatch stop(signals);
  bool progressShown = false;
  FetchHooks hooks;
  hooks.say = [&](const std::string& text) {
    if (progressShown) std::cerr << '\n';
    progressShown = false;
    std::cerr << text << '\n';
  };
  hooks.progress = [&](const FetchOutcome& so) {
    if (!terminal) return;
    std::cerr << "\r\033[Kfetched " << so.frames << " frames"
              << (so.reached ? ", back to " +
                                   FormatUnixMillisUtc(static_cast<std::uint64_t>(
                                                           std::max<std::int64_t>(0, *so.reached)))
                                       .substr(0, 16)
                             : std::string())
              << std::flush;
    progressShown = true;
  };
  hooks.wait = [&](double seconds) { return stop.Wait(seconds); };
  hooks.cancel = &stop.Stopped();
  FetchRange range;
  FetchOutcome outcome;
  try {
    range = RangeToFetch(*archive, db, asked.range.from, asked.range.to, std::time(nullptr));
    outcome = FetchIntoArchive(*archive, db, range, options.mission, hooks);
  } catch (const ArchiveError& error) {
    if (progressShown) std::cerr << '\n';
    std::cerr << name << ": " << error.what() << '\n';
    return kExitFailure;
  }
  if (progressShown) std::cerr << '\n';
  if (!outcome.complete) std::cerr << outcome.failure << '\n';
  if (outcome.notBeacons > 0) {
    std::cerr << outcome.notBeacons << (outcome.notBeacons == 1 ? " frame was" : " frames were")
              << " not " << (options.mission.TakesEvery() ? "" : options.mission.Id() + " ")
              << "beacons" << '\n';
  }
  if (!outcome.complete) {
    std::cerr << FetchReachText(outcome, range) << '\n';
    return kExitFailure;
  }
  std::cerr << FetchSummaryText(outcome, options.mission) << '\n';
  return kExitOk;
}

}  // namespace vormak::cli
