/*
 * Exchanges frames with SatNOGS in both directions: FetchFromSatnogs brings them from SatNOGS DB
 * into an archive, ForwardFiles sends the beacons of KISS logs out over SIDS. The fetch calls back
 * through FetchHooks, which share the progress flag and the stop signals with the function that
 * set them. Forwarding reads files into a SidsSink in front of the SidsForwarder from
 * StartForwarding, then gives the server a limited time to take what waits. Both report on
 * standard error and turn an incomplete job into kExitFailure.
 */
#include "cli/satnogs_command.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>

#include "cli/outputs.h"
#include "cli/tcp_client.h"
#include "decoding/reception_time.h"
#include "input/open_files.h"
#include "satnogs/db_fetch.h"

namespace vormak::cli {
namespace {

// Waits `seconds`; false when a stop signal came first.
bool WaitUnlessStopped(const StopSignals& signals, double seconds) {
  // The duration is rounded up to whole seconds: 0.2 counts as 1. One poll lasts an hour at most,
  // so its milliseconds fit an int, and the loop polls again for the rest: 7200 seconds take two
  // polls of 3,600,000 ms. The descriptor only wakes the poll early; the flag decides the result.
  pollfd fd{signals.Fd(), POLLIN, 0};
  const auto until = std::time(nullptr) + static_cast<std::time_t>(std::ceil(seconds));
  while (!signals.Raised()) {
    const std::time_t left = until - std::time(nullptr);
    if (left <= 0) return true;
    ::poll(&fd, 1, static_cast<int>(std::min<std::time_t>(left, 3600) * 1000));
  }
  return false;
}

}  // namespace

// The options must carry norad and archive, as both are dereferenced here. The token is looked up
// before the archive is opened, so a run without one ends as a usage error and leaves the archive
// alone.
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
  // True while the cursor stands behind an unfinished progress line. Whatever is written next has
  // to end that line first, or its text would run on after the frame count.
  bool progressShown = false;
  // The hooks capture locals of this function by reference, so they must not be called after it
  // returns.
  FetchHooks hooks;
  hooks.say = [&](const std::string& text) {
    if (progressShown) std::cerr << '\n';
    progressShown = false;
    std::cerr << text << '\n';
  };
  hooks.progress = [&](const FetchOutcome& so) {
    // Progress rewrites its own line with a carriage return and an erase sequence, which would
    // only clutter a redirected log. Off a terminal progressShown therefore stays false, and no
    // stray line breaks are written.
    if (!terminal) return;
    // A reached time below 0 is shown as 0, because -1 cast to unsigned would become an enormous
    // time.
    std::cerr << "\r\033[Kfetched " << so.frames << " frames"
              << (so.reached ? ", back to " +
                                   FormatUnixMillisUtc(static_cast<std::uint64_t>(
                                                           std::max<std::int64_t>(0, *so.reached)))
                                       .substr(0, 16)
                             : std::string())
              << std::flush;
    progressShown = true;
  };
  hooks.wait = [&](double seconds) { return WaitUnlessStopped(signals, seconds); };
  hooks.cancel = &signals.RaisedFlag();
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

std::unique_ptr<SidsForwarder> StartForwarding(const Options& options,
                                               const std::optional<std::string>& beside) {
  const std::string path = options.sidsSpoolPath.value_or(DefaultSidsSpoolPath(beside));
  std::string failure;
  std::unique_ptr<PublishSpool> spool = PublishSpool::Open(path, options.spoolMax, failure);
  if (!spool) {
    std::cerr << path << ": " << failure << '\n';
    return nullptr;
  }
  // The URL, NORAD number, station, latitude and longitude must be set in the options before this
  // point; only the spool path has a default.
  SidsSettings settings{*options.sidsUrl,  *options.norad,     *options.station,
                        *options.latitude, *options.longitude, "vormak-cli " VORMAK_VERSION};
  return std::make_unique<SidsForwarder>(
      std::move(settings), std::move(spool),
      [](const std::string& text) { std::cerr << text << '\n'; });
}

int ForwardFiles(const Options& options) {
  std::unique_ptr<SidsForwarder> forwarder = StartForwarding(options, std::nullopt);
  if (!forwarder) return kExitFailure;
  const StopSignals signals;
  SidsSink sink(*forwarder, options.mission);
  bool allRead = true;
  for (const std::string& file : options.files) {
    if (signals.Raised()) break;
    if (const std::optional<std::string> failure = ReadFileInto(file, InputFormat::KissLog, sink)) {
      std::cerr << ReadFailureText({file, *failure}) << '\n';
      allRead = false;
    }
    // A file that cannot be read lets the loop go on, but a spool that cannot be written ends it,
    // since the next files would go into the same spool.
    if (sink.Failure()) {
      std::cerr << "the SIDS spool cannot be written: " << *sink.Failure() << '\n';
      allRead = false;
      break;
    }
  }
  // Two minutes for the server to take what waits, unless stopped.
  forwarder->WaitUntilDelivered(std::chrono::steady_clock::now() + std::chrono::minutes(2),
                                signals.RaisedFlag());
  forwarder->Stop();
  if (const std::string text = sink.Foreign().Text("forwarded"); !text.empty()) {
    std::cerr << text << '\n';
  }
  if (sink.WithoutTime() > 0) {
    std::cerr << sink.WithoutTime()
              << (sink.WithoutTime() == 1 ? " beacon without a reception time was"
                                          : " beacons without a reception time were")
              << " not forwarded\n";
  }
  const SidsForwarder::Counts counts = forwarder->Current();
  std::cerr << SidsEndText(counts) << '\n';
  // Unlike in PublishFiles, beacons still waiting in the spool make the run fail, even with every
  // file read. Foreign beacons and those without a time are only reported.
  return allRead && counts.waiting == 0 ? kExitOk : kExitFailure;
}

}  // namespace vormak::cli
