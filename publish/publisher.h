#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "input/live_session.h"
#include "network/http_session.h"
#include "publish/publish_spool.h"
#include "publish/publish_url.h"

namespace vormak {

// How requests reach the server: HTTP(S) in the program, a stand-in in
// tests of the rules.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // POSTs `body`; gives up soon after `cancel` is set.
  virtual HttpAnswer Post(const std::string& url, const std::string& body,
                          const std::atomic<bool>& cancel) = 0;
};

// What an answer means for the points it answers.
enum class AnswerKind {
  Accepted,          // 2xx
  DatabaseNotFound,  // 404 "database not found"
  TooLarge,          // 413: split and sent again
  NotAllowed,        // 401, 403: the credentials; kept until they are mended
  Rejected,          // another 4xx: never sent again
  TryAgain,          // 5xx, no answer
};
AnswerKind KindOf(const HttpAnswer& answer);
// The points a rejected batch of `points` lost: a partial write says how
// many it dropped.
std::uint64_t PointsLost(const HttpAnswer& answer, std::uint64_t points);

// Sends the spool's points to the server in batches of at most 5000, in
// order, on a thread of its own, so receiving never waits for the server.
// Answers are treated as Telegraf treats them: 5xx and no answer are tried
// again with the live back-off; a batch too large is split; a bad request
// is reported once with the points it lost; a missing database ends the
// publishing unless it may be created.
class Publisher {
 public:
  using Say = std::function<void(const std::string&)>;
  static constexpr std::uint64_t kBatchPoints = 5000;

  Publisher(PublishTarget target, bool createDatabase, std::unique_ptr<PublishSpool> spool,
            std::unique_ptr<HttpClient> client, Say say);
  ~Publisher();  // Stop()
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // Points, whole lines of line protocol, handed over: in the spool at once.
  void Add(const std::string& lines, std::uint64_t points);
  // Waits while the spool has no room for `bytes` more and the server is
  // taking points, so that a file read faster than the server takes it is
  // published whole instead of overflowing the spool. Returns at once while
  // the server does not answer, and when publishing fails or stops.
  void WaitForRoom(std::uint64_t bytes);
  // The most bytes to hand over at once for WaitForRoom to find room:
  // a quarter of the spool.
  std::uint64_t RoomyBatchBytes() const;
  // The spool reaches the disk.
  void Sync();
  // Waits until every point was taken, publishing failed or `stopped`
  // says so; true when nothing waits.
  bool Drain(const std::function<bool()>& stopped);
  // Syncs the spool and ends the thread; points not taken stay in the spool.
  void Stop();

  std::uint64_t Published() const { return published_; }
  // Points the server refused for good.
  std::uint64_t Lost() const { return lost_; }
  // Points the full spool dropped, oldest first.
  std::uint64_t Dropped() const { return dropped_; }
  std::uint64_t Waiting() const;
  // Publishing cannot go on (no database, refused credentials, the spool).
  bool Failed() const { return failed_; }

 private:
  void Run();
  // Sends a batch, split while too large; false to try the rest again later.
  enum class Outcome { Done, Later, Stop };
  Outcome Send(const std::string& text, std::uint64_t points, std::uint64_t& lost);
  void Fail(const std::string& why);

  PublishTarget target_;
  bool createDatabase_;
  bool created_ = false;
  std::unique_ptr<PublishSpool> spool_;
  std::unique_ptr<HttpClient> client_;
  Say say_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable room_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> failed_{false};
  std::atomic<std::uint64_t> published_{0};
  std::atomic<std::uint64_t> lost_{0};
  std::atomic<std::uint64_t> dropped_{0};
  ReconnectBackoff backoff_;
  std::atomic<bool> away_{false};  // said that the server does not answer
  std::thread thread_;
};

}  // namespace vormak
