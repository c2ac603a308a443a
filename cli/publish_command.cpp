/*
 * Sends the beacons of files to a server through a spool, and starts and ends the publisher for
 * that. PublishFiles gets its Publisher from StartPublishing, feeds it one file at a time and
 * hands it to FinishPublishing, whose result joins the read failures in the exit status. A stop
 * signal ends the loop between two files and also cuts the final wait short.
 */
#include "cli/publish_command.h"

#include <iostream>

#include "cli/archive_command.h"
#include "cli/outputs.h"
#include "publish/beacon_publishing.h"
#include "publish/curl_client.h"

namespace vormak::cli {

std::unique_ptr<Publisher> StartPublishing(const Options& options,
                                           const std::optional<std::string>& recording,
                                           const std::optional<std::string>& archiveFile) {
  const std::string path = options.spoolPath.value_or(DefaultSpoolPath(recording, archiveFile));
  std::string failure;
  std::unique_ptr<PublishSpool> spool = PublishSpool::Open(path, options.spoolMax, failure);
  if (!spool) {
    std::cerr << path << ": " << failure << '\n';
    return nullptr;
  }
  if (spool->Waiting() > 0) {
    std::cerr << path << ": " << spool->Waiting() << " points from before are sent first\n";
  }
  // The spool moves into the Publisher here, so its Waiting count has to be read before this line.
  return std::make_unique<Publisher>(*options.publish, options.createDatabase, std::move(spool),
                                     MakeCurlClient(*options.publish, CredentialsFromEnvironment()),
                                     [](const std::string& text) { std::cerr << text << '\n'; });
}

bool FinishPublishing(Publisher& publisher, const StopSignals& stop, bool wait) {
  if (wait) publisher.Drain([&stop] { return stop.Raised(); });
  // Stop comes before the counts are read, so the summary and the result describe the publisher
  // after its end.
  publisher.Stop();
  const std::uint64_t published = publisher.Published();
  const std::uint64_t waiting = publisher.Waiting();
  std::cerr << "published " << published << (published == 1 ? " point" : " points");
  if (publisher.Lost() > 0) std::cerr << ", " << publisher.Lost() << " rejected by the server";
  if (publisher.Dropped() > 0)
    std::cerr << ", " << publisher.Dropped() << " dropped by the full spool";
  // Waiting points are reported but do not spoil the result: 10 published and 3 waiting still
  // gives true if none was rejected or dropped and the publisher did not fail.
  if (waiting > 0) std::cerr << ", " << waiting << " waiting in the spool for the next run";
  std::cerr << '\n';
  // Points the server refused or the spool dropped are not published: a run
  // that lost some failed.
  return !publisher.Failed() && publisher.Lost() == 0 && publisher.Dropped() == 0;
}

int PublishFiles(const Options& options) {
  const StopSignals stop;
  ExtraChannelSet derived;
  if (int exit = kExitOk; !ReadExtraOptions(options, derived, exit)) return exit;
  std::unique_ptr<Publisher> publisher = StartPublishing(options, std::nullopt, std::nullopt);
  if (!publisher) return kExitFailure;
  const std::string station = options.station.value_or(ThisStation());
  bool allRead = true;
  std::uint64_t withoutTime = 0;
  for (const std::string& file : SortedInputPaths(options.files)) {
    if (stop.Raised() || publisher->Failed()) break;
    const PublishCounts counts =
        PublishFile(*publisher, file, options.format.value_or(FormatForPath(file)), station,
                    options.mission, derived.Get());
    // An unreadable file is passed over and the next ones still go out; allRead then turns the
    // exit status into kExitFailure.
    if (counts.readFailure) {
      std::cerr << ReadFailureText({file, *counts.readFailure}) << '\n';
      allRead = false;
      continue;
    }
    if (counts.foreign.Count() > 0) {
      std::cerr << file << ": " << counts.foreign.Text("published") << '\n';
    }
    withoutTime += counts.withoutTime;
  }
  if (withoutTime > 0) std::cerr << UnpublishedText(withoutTime) << '\n';
  // Called before the status is worked out, not inside that condition: points already handed over
  // must be waited for even when a file could not be read.
  const bool published = FinishPublishing(*publisher, stop, true);
  return published && allRead ? kExitOk : kExitFailure;
}

}  // namespace vormak::cli
