/*
 * Moves points from the spool to the server on a thread of its own. Callers put lines in with Add;
 * Run takes a batch out under mutex_, sends it without the lock so that Add is not held up by the
 * network, and takes the lock again to accept it. A batch leaves the spool only after Send reports
 * Done, so an interrupted one is sent again. The first failure sets failed_ and ends the thread,
 * while Add still stores points for a later run.
 */
#include "publish/publisher.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace vormak {

AnswerKind KindOf(const HttpAnswer& answer) {
  const int s = answer.status;
  if (s >= 200 && s < 300) return AnswerKind::Accepted;
  // Has to come before the general 4xx case: a 404 with any other body counts as Rejected.
  if (s == 404 && answer.body.find("database not found") != std::string::npos) {
    return AnswerKind::DatabaseNotFound;
  }
  if (s == 413) return AnswerKind::TooLarge;
  if (s == 401 || s == 403) return AnswerKind::NotAllowed;
  if (s >= 400 && s < 500) return AnswerKind::Rejected;
  return AnswerKind::TryAgain;
}

// When the answer gives no readable number, the whole batch counts as lost. "partial write: ...
// dropped=3" for 5000 points gives 3, and a number above the batch is cut to it.
std::uint64_t PointsLost(const HttpAnswer& answer, std::uint64_t points) {
  const std::size_t at = answer.body.find("dropped=");
  if (answer.body.find("partial write") == std::string::npos || at == std::string::npos) {
    return points;
  }
  std::uint64_t dropped = 0;
  const char* from = answer.body.data() + at + 8;
  const auto [end, error] = std::from_chars(from, answer.body.data() + answer.body.size(), dropped);
  return error == std::errc() ? std::min(dropped, points) : points;
}

namespace {

// The server's own words, shortened: its JSON error or the first line.
std::string ServerWords(const HttpAnswer& answer) {
  std::string text = answer.body;
  // The 9 is the length of the text searched for, so the words start right behind its last quote.
  // With an empty body the status is given instead, as "HTTP 503".
  if (const std::size_t at = text.find("\"error\":\""); at != std::string::npos) {
    text = text.substr(at + 9);
    text = text.substr(0, text.find('"'));
  }
  text = text.substr(0, text.find('\n'));
  if (text.size() > 200) text = text.substr(0, 200) + "…";
  return text.empty() ? "HTTP " + std::to_string(answer.status) : text;
}

// The first half of a batch's lines, and the rest.
std::pair<std::string_view, std::string_view> Halves(std::string_view text, std::uint64_t points,
                                                     std::uint64_t& firstPoints) {
  // The text must hold at least this many line ends. Five points are split into two and three; the
  // caller passes no fewer than two, so neither half is empty and the splitting comes to an end.
  firstPoints = points / 2;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < firstPoints; ++i) at = text.find('\n', at) + 1;
  return {text.substr(0, at), text.substr(at)};
}

}  // namespace

Publisher::Publisher(PublishTarget target, bool createDatabase, std::unique_ptr<PublishSpool> spool,
                     std::unique_ptr<HttpClient> client, Say say)
    : target_(std::move(target)),
      createDatabase_(createDatabase),
      spool_(std::move(spool)),
      client_(std::move(client)),
      say_(std::move(say)) {
  // Started last, in the body, because Run uses the other members at once.
  thread_ = std::thread([this] { Run(); });
}

Publisher::~Publisher() { Stop(); }

void Publisher::Add(const std::string& lines, std::uint64_t points) {
  if (points == 0) return;
  std::uint64_t dropped = 0;
  {
    const std::lock_guard lock(mutex_);
    // Fail calls say_ while mutex_ is held here, so the callback must not call back into a method
    // that takes the lock. It is also called from both threads.
    if (auto problem = spool_->Append(lines, points)) {
      Fail(spool_->Path() + ": " + *problem);
      return;
    }
    dropped = spool_->TakeDropped();
  }
  if (dropped > 0) {
    dropped_ += dropped;
    say_(spool_->Path() + ": full, the oldest " + std::to_string(dropped) +
         (dropped == 1 ? " point was" : " points were") + " dropped");
  }
  wake_.notify_one();
}

void Publisher::WaitForRoom(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // Looked at again now and then too: a failure may be said without the lock.
  while (!(stopping_ || failed_ || away_ || spool_->WaitingBytes() + bytes <= spool_->MaxBytes() ||
           spool_->Waiting() == 0)) {
    room_.wait_for(lock, std::chrono::milliseconds(100));
  }
}

std::uint64_t Publisher::RoomyBatchBytes() const {
  const std::lock_guard lock(mutex_);
  // At least 1, as a bound below 4 would give 0.
  return std::max<std::uint64_t>(spool_->MaxBytes() / 4, 1);
}

void Publisher::Sync() {
  const std::lock_guard lock(mutex_);
  if (auto problem = spool_->Sync()) Fail(spool_->Path() + ": " + *problem);
}

std::uint64_t Publisher::Waiting() const {
  const std::lock_guard lock(mutex_);
  return spool_->Waiting();
}

bool Publisher::Drain(const std::function<bool()>& stopped) {
  Sync();
  for (;;) {
    // Looked at before failed_, so a spool that was emptied counts as drained even if publishing
    // failed afterwards.
    if (Waiting() == 0) return true;
    if (failed_ || stopped()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Publisher::Stop() {
  // Makes a second call harmless, as when the destructor follows an explicit Stop. It must not be
  // called from the publishing thread, say from the callback, which would then join itself.
  if (!thread_.joinable()) return;
  stopping_ = true;
  wake_.notify_all();
  room_.notify_all();
  thread_.join();
  Sync();
}

void Publisher::Fail(const std::string& why) {
  // The exchange lets only the first reason through, whichever thread brings it. No lock is taken,
  // because some callers already hold mutex_.
  if (!failed_.exchange(true)) say_(why);
  room_.notify_all();
}

Publisher::Outcome Publisher::Send(const std::string& text, std::uint64_t points,
                                   std::uint64_t& lost) {
  const HttpAnswer answer = client_->Post(target_.writeUrl, text, stopping_);
  // Cancelled by Stop, not refused: the batch stays in the spool for the next run.
  if (stopping_ && answer.status == 0) return Outcome::Later;
  switch (KindOf(answer)) {
    case AnswerKind::Accepted:
      return Outcome::Done;
    case AnswerKind::DatabaseNotFound:
      if (createDatabase_ && !created_ && !target_.createUrl.empty()) {
        // Set before the attempt, so the database is created at most once. If it is still not
        // found when the batch is sent again, publishing fails below.
        created_ = true;
        const HttpAnswer made = client_->Post(target_.createUrl, "", stopping_);
        if (KindOf(made) == AnswerKind::Accepted) {
          say_("created the database " + target_.database);
          return Send(text, points, lost);
        }
        Fail("the database " + target_.database + " could not be created: " + ServerWords(made));
        return Outcome::Stop;
      }
      Fail(target_.database + ": database not found" +
           (target_.v2 ? "" : " (--create-db creates it)"));
      return Outcome::Stop;
    case AnswerKind::NotAllowed:
      Fail("the server refused the credentials (" + ServerWords(answer) + ")" +
           (target_.v2 ? ": INFLUX_TOKEN" : ": INFLUX_USERNAME and INFLUX_PASSWORD"));
      return Outcome::Stop;
    case AnswerKind::TooLarge: {
      if (points <= 1) {
        lost += points;
        say_("the server refused a point as too large: 1 point lost");
        return Outcome::Done;
      }
      std::uint64_t first = 0;
      const auto [a, b] = Halves(text, points, first);
      const Outcome one = Send(std::string(a), first, lost);
      // If the second half ends in Later after the first was taken, the whole batch is sent again.
      // What was added to `lost` goes with that attempt and is not counted twice.
      if (one != Outcome::Done) return one;
      return Send(std::string(b), points - first, lost);
    }
    case AnswerKind::Rejected: {
      const std::uint64_t gone = PointsLost(answer, points);
      lost += gone;
      say_("the server rejected " + std::to_string(gone) + (gone == 1 ? " point: " : " points: ") +
           ServerWords(answer));
      // Done although points were refused: the batch has to leave the spool, or it would hold up
      // all those behind it.
      return Outcome::Done;
    }
    case AnswerKind::TryAgain: {
      const int delay = backoff_.NextDelaySeconds();
      say_("cannot publish to " + target_.origin + ": " +
           (answer.status != 0 ? ServerWords(answer) : answer.failure) + "; trying again in " +
           std::to_string(delay) + " s");
      // Set before the waiters are woken, so WaitForRoom finds it true and returns. It stays true
      // until a batch has gone through.
      away_ = true;
      std::unique_lock lock(mutex_);
      room_.notify_all();  // under the lock: no waiter misses it
      // The predicate looks at stopping_ only, so a wake from Add does not cut the delay short.
      wake_.wait_for(lock, std::chrono::seconds(delay), [this] { return stopping_.load(); });
      return Outcome::Later;
    }
  }
  return Outcome::Later;
}

void Publisher::Run() {
  while (!stopping_ && !failed_) {
    PublishSpool::Batch batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || spool_->Waiting() > 0; });
      if (stopping_) break;
      batch = spool_->Next(kBatchPoints);
    }
    if (batch.points == 0) {
      // Waiting points that cannot be read as lines: not ours to send.
      Fail(spool_->Path() + ": a line in it is too long to be a point");
      break;
    }
    std::uint64_t lost = 0;
    const Outcome outcome = Send(batch.text, batch.points, lost);
    if (outcome != Outcome::Done) {
      if (outcome == Outcome::Stop) break;
      // The batch is still in the spool, and Next starts again from the oldest point waiting,
      // which may be a later one if Add dropped some meanwhile.
      continue;
    }
    if (away_) {
      say_("publishing to " + target_.origin + " again");
      away_ = false;
    }
    backoff_.Connected();
    {
      const std::lock_guard lock(mutex_);
      if (auto problem = spool_->Accept(batch)) Fail(spool_->Path() + ": " + *problem);
      // For 5000 points with 3 lost, 4997 count as published; min keeps the unsigned difference
      // from wrapping.
      published_ += batch.points - std::min(lost, batch.points);
      lost_ += std::min(lost, batch.points);
    }
    room_.notify_all();
  }
}

}  // namespace vormak
