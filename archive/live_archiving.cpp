/*
 * Collects beacons as they arrive and writes them to the archive in batches, each batch in one
 * transaction. BeaconReceived queues a beacon and sets a deadline, NextDueAt tells when Tick has
 * work, and AddWaiting empties the queue only after a commit. A failed write drops the open
 * archive and moves the deadline by the back-off, so the queue grows until a later try opens it
 * anew. Finish makes one last try whatever the deadline.
 */
#include "archive/live_archiving.h"

namespace vormak {

LiveArchiving::LiveArchiving(std::string name, std::unique_ptr<Archive> archive,
                             std::string station, std::string source, MissionBeacons mission,
                             Say say, ArchiveAccess access)
    : name_(std::move(name)),
      archive_(std::move(archive)),
      access_(access),
      station_(std::move(station)),
      source_(std::move(source)),
      mission_(std::move(mission)),
      say_(std::move(say)) {}

std::unique_ptr<LiveArchiving> LiveArchiving::Open(std::string name, ArchiveAccess access,
                                                   std::string station, std::string source,
                                                   MissionBeacons mission, Say say) {
  std::unique_ptr<Archive> archive;
  std::string problem;
  try {
    archive = Archive::Open(name, access);
  } catch (const ArchiveError& error) {
    problem = error.what();
  }
  auto archiving = std::make_unique<LiveArchiving>(std::move(name), std::move(archive),
                                                   std::move(station), std::move(source),
                                                   std::move(mission), std::move(say), access);
  if (!problem.empty()) {
    // A failed opening counts as a failure already said: AddWaiting stays quiet about further ones
    // until its first success, which says that the archive is written again.
    archiving->failing_ = true;
    archiving->say_(archiving->name_ + ": " + problem + "; beacons wait until it can be written");
  }
  return archiving;
}

void LiveArchiving::BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                                   std::uint64_t nowMillis) {
  if (!mission_.Ours(bytes)) {
    if (foreign_.Add(bytes)) {
      say_(name_ + ": " + foreign_.Text("added"));
      foreignSaid_ = foreign_.Count();
    }
    return;
  }
  waiting_.push_back({bytes, millis, station_, source_});
  // Only the first beacon of a batch sets the deadline: those at 5000 and 5400 both go at 6000.
  // During a back-off it is set already, so new beacons do not hasten the next try.
  if (!dueAt_) dueAt_ = nowMillis + kCommitMillis;
}

std::optional<std::uint64_t> LiveArchiving::NextDueAt() const { return dueAt_; }

void LiveArchiving::Tick(std::uint64_t nowMillis) {
  if (!dueAt_ || nowMillis < *dueAt_) return;
  if (AddWaiting()) {
    dueAt_.reset();
    return;
  }
  const int delay = backoff_.NextDelaySeconds();
  dueAt_ = nowMillis + static_cast<std::uint64_t>(delay) * 1000;
  say_(name_ + ": cannot be written; " + std::to_string(waiting_.size()) +
       (waiting_.size() == 1 ? " beacon waits" : " beacons wait") + "; trying again in " +
       std::to_string(delay) + " s");
}

bool LiveArchiving::AddWaiting() {
  if (waiting_.empty()) return true;
  try {
    if (!archive_) archive_ = Archive::Open(name_, access_);
    Archive::Writer writer(*archive_);
    for (const Reception& r : waiting_) writer.Add(r);
    writer.Commit();
  } catch (const ArchiveError& error) {
    if (!failing_) say_(name_ + ": " + error.what());
    failing_ = true;
    archive_.reset();  // opened anew next time: the connection may be gone
    return false;
  }
  // Reached only after the commit, so a batch that failed stays whole for the next try.
  added_ += waiting_.size();
  if (failing_) {
    say_(name_ + ": written again, " + std::to_string(waiting_.size()) +
         (waiting_.size() == 1 ? " beacon" : " beacons") + " that waited added");
    failing_ = false;
    backoff_.Connected();
  }
  waiting_.clear();
  return true;
}

bool LiveArchiving::Finish() {
  if (foreign_.Count() > foreignSaid_) say_(name_ + ": " + foreign_.Text("added"));
  const bool done = AddWaiting();
  // With nothing waiting, AddWaiting succeeds without opening the archive, so there may be none
  // here.
  if (done && archive_) {
    try {
      archive_->Store().Checkpoint();
    } catch (const ArchiveError&) {
      // The journal stays beside the file; the beacons are in the archive.
    }
  }
  if (!done) {
    say_(name_ + ": " + std::to_string(waiting_.size()) +
         (waiting_.size() == 1 ? " beacon was" : " beacons were") +
         " not added; the recording holds them");
  }
  return done;
}

}  // namespace vormak
