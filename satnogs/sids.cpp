/*
 * Turns beacons into SIDS form submissions and posts them from a spool on a thread of its own.
 * SidsSink::Beacon filters a beacon and builds its form, SidsForwarder::Add appends it to the
 * spool as one line, the server's URL, a blank and the form, and Run sends the line at the front,
 * removing it only once the server has accepted or refused it. The spool, the counts and the flags
 * are shared under mutex_, which Run gives up while it sends or waits. Stop must have joined the
 * thread before the members go, which the destructor sees to.
 */
#include "satnogs/sids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "decoding/reception_time.h"
#include "network/http_session.h"
#include "satnogs/db_fetch.h"
#include "satnogs/telemetry_page.h"

namespace vormak {
namespace {

constexpr double kLongestWait = 60;

// Works byte by byte: "10:22" becomes "10%3A22", and a two-byte UTF-8 letter becomes two escapes.
// An escaped value holds no newline, which would break a spool line in two.
std::string FormEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // std::isalnum is undefined for negative values, and the shift below needs 0 to 255 to give a
    // valid index.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// "2025-03-14T10:22:05.250Z"
std::string MillisTimestamp(std::int64_t millis) {
  // Rounds down for times before 1970 as well: -1 ms gives second -1 and 999 ms, where plain
  // division would give second 0 and -1 ms.
  const std::int64_t seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
  std::string text = FormatUnixSecondsUtc(seconds);
  text[10] = 'T';
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03dZ", static_cast<int>(millis - seconds * 1000));
  return text + ms;
}

std::string HexUpper(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool Delivered(int status) { return status >= 200 && status < 300; }
// A status in neither group, such as 0, 408, 429 or 5xx, keeps the submission at the front of the
// spool for another try.
bool Refused(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

}  // namespace

std::string DegreesText(double degrees, char positive, char negative) {
  // Rounded before the side is chosen, so that -0.0000001 becomes "0E" and not "0W".
  const double rounded = std::round(std::fabs(degrees) * 1e6) / 1e6;
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", rounded);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  // The zeros go only as far as the point: "52.500000" gives "52.5", and "10.000000" gives "10."
  // and then "10", its own zero kept.
  if (out.back() == '.') out.pop_back();
  return out + (degrees < 0 && rounded != 0 ? negative : positive);
}

std::string SidsForm(const SidsSettings& s, std::span<const std::uint8_t> frame,
                     std::int64_t millis) {
  return "noradID=" + std::to_string(s.norad) + "&source=" + FormEscaped(s.callsign) +
         "&timestamp=" + FormEscaped(MillisTimestamp(millis)) + "&frame=" + HexUpper(frame) +
         "&locator=longLat&longitude=" + DegreesText(s.longitude, 'E', 'W') +
         "&latitude=" + DegreesText(s.latitude, 'N', 'S') + "&version=" + FormEscaped(s.version);
}

std::string DefaultSidsSpoolPath(const std::optional<std::string>& beside) {
  if (beside) return *beside + ".sids-spool";
  std::filesystem::path folder;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    folder = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    folder = std::filesystem::path(home) / ".local/state";
  } else {
    folder = std::filesystem::temp_directory_path();
  }
  folder /= "vormak";
  std::error_code ignored;
  // A folder that cannot be made raises no error here; the path is returned all the same.
  std::filesystem::create_directories(folder, ignored);
  return (folder / "sids-spool").string();
}

SidsForwarder::SidsForwarder(SidsSettings settings, std::unique_ptr<PublishSpool> spool, Say say)
    : settings_(std::move(settings)), spool_(std::move(spool)), say_(std::move(say)) {
  // What an earlier run left for this server.
  const std::string prefix = settings_.url + " ";
  // Reads every waiting line without accepting any, so all of them stay in the spool.
  const PublishSpool::Batch all = spool_->Next(spool_->Waiting());
  for (std::size_t at = 0; at < all.text.size();) {
    const std::size_t end = all.text.find('\n', at);
    // The blank in the prefix keeps a server whose URL merely begins with this one from matching.
    if (std::string_view(all.text).substr(at).starts_with(prefix)) ++counts_.waiting;
    at = end == std::string::npos ? all.text.size() : end + 1;
  }
  // Started last, when the count is done and the members Run uses are ready; that is why the
  // counting above needs no lock.
  thread_ = std::thread([this] { Run(); });
}

SidsForwarder::~SidsForwarder() { Stop(); }

std::optional<std::string> SidsForwarder::Add(const std::string& form) {
  const std::lock_guard lock(mutex_);
  // The form must not contain a newline, since Run takes one line as one submission. A failed
  // append returns before anything is counted.
  if (auto failure = spool_->Append(settings_.url + " " + form + "\n", 1)) return failure;
  ++counts_.waiting;
  // The count is unsigned, so the subtraction stops at 0: 2 waiting and 3 dropped leave 0.
  if (const std::uint64_t dropped = spool_->TakeDropped(); dropped > 0) {
    counts_.waiting -= std::min(counts_.waiting, dropped);
  }
  unsynced_ = true;
  // The new line may stand behind other servers' lines, so Run has to go through the spool again.
  othersInTurn_ = 0;
  changed_.notify_all();
  return std::nullopt;
}

SidsForwarder::Counts SidsForwarder::Current() const {
  const std::lock_guard lock(mutex_);
  return counts_;
}

bool SidsForwarder::WaitUntilDelivered(std::chrono::steady_clock::time_point until,
                                       const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  while (counts_.waiting > 0 && !stop && !stopping_) {
    // Woken at least every 100 ms, because nothing signals changed_ when the caller's `stop` is
    // set.
    if (changed_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() +
                                                      std::chrono::milliseconds(100))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= until) {
      break;
    }
  }
  return counts_.waiting == 0;
}

void SidsForwarder::Stop() {
  {
    // The lock ends with this block: Run needs the mutex to finish, and joining while holding it
    // would never return. A second call, as from the destructor, finds nothing to join.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    cancel_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  const std::lock_guard lock(mutex_);
  if (spool_) spool_->Sync();
}

bool SidsForwarder::Pause(std::unique_lock<std::mutex>& lock, double seconds) {
  // Frees the mutex while waiting. Add's signal wakes it, but the condition sends it back to
  // sleep, so new submissions do not shorten a wait.
  changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
  return !stopping_;
}

void SidsForwarder::Run() {
  HttpSession session;
  const std::string prefix = settings_.url + " ";
  double wait = 1;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // With three lines, all for other servers, three moves to the end make othersInTurn_ 3 and the
    // thread sleeps instead of circling for ever.
    if (spool_->Waiting() == 0 || othersInTurn_ >= spool_->Waiting()) {
      changed_.wait(lock, [this] {
        return stopping_ || (spool_->Waiting() > 0 && othersInTurn_ < spool_->Waiting());
      });
      continue;
    }
    const PublishSpool::Batch batch = spool_->Next(1);
    if (batch.points == 0) break;  // a line the spool cannot hand over
    std::string line = batch.text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.starts_with(prefix)) {
      // Another server's: to the end, for a run that forwards to it.
      spool_->Append(batch.text, 1);
      // Taken from the front only after the copy was appended, so a kill between the two leaves
      // the line twice rather than not at all.
      spool_->Accept(batch, false);
      ++othersInTurn_;
      continue;
    }
    if (unsynced_) {
      spool_->Sync();  // in the spool for sure before it is sent
      unsynced_ = false;
    }
    HttpRequest request;
    request.url = settings_.url;
    request.post = true;
    request.body = line.substr(prefix.size());
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    request.timeoutSeconds = 30;
    // A request can take up to 30 s; meanwhile Add, Current and Stop must get the mutex.
    lock.unlock();
    const HttpAnswer answer = session.Perform(request, &cancel_);
    lock.lock();
    // A final answer that came in while stopping is still booked below, so the next run does not
    // send that submission again.
    if (stopping_ && !Delivered(answer.status) && !Refused(answer.status)) break;
    if (Delivered(answer.status) || Refused(answer.status)) {
      spool_->Accept(batch, false);
      --counts_.waiting;
      if (Delivered(answer.status)) {
        ++counts_.delivered;
      } else {
        ++counts_.refused;
        // Called with mutex_ held, here and below, so the callback must not call Add, Current or
        // Stop, which would lock it again.
        if (say_) {
          say_("SIDS server refused a beacon (" + std::to_string(answer.status) +
               "): " + AnswerDetail(answer.body));
        }
      }
      wait = 1;
      changed_.notify_all();
      continue;
    }
    double seconds = wait;
    if (const auto field = answer.Header("retry-after")) {
      // A readable Retry-After, in seconds or as a date, replaces this wait only; the doubling
      // goes on beside it.
      seconds = RetryAfterSeconds(*field, std::time(nullptr)).value_or(seconds);
    }
    // Waits without Retry-After run 1, 2, 4, 8, 16, 32 and then 60 s, until an accepted or refused
    // submission sets them back to 1.
    wait = std::min(wait * 2, kLongestWait);
    if (say_) {
      say_((answer.status == 0 ? "SIDS server cannot be reached: " + answer.failure
                               : "SIDS server answered " + std::to_string(answer.status)) +
           "; sending again in " + std::to_string(std::llround(seconds)) + " s");
    }
    if (!Pause(lock, std::min(seconds, 3600.0))) break;
  }
}

void SidsSink::Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
                      const FrameOrigin& /*origin*/) {
  // The first spool failure is kept, and every later beacon is passed over uncounted.
  if (failure_) return;
  BeaconBytes bytes;
  bytes.CopyFrom(frame.FrameBuf);
  if (!mission_.Ours(bytes)) {
    foreign_.Add(bytes);
    return;
  }
  const std::optional<std::int64_t> millis = ReceptionMillis(frame, binaryMillis);
  if (!millis) {
    ++withoutTime_;
    return;
  }
  // The radio frame: the KISS frame after its command byte.
  const int last =
      static_cast<int>(std::clamp<std::int64_t>(frame.FrameLen, 1, FrameBuffer::kSize));
  // The clamp keeps the span inside the buffer, and a length of 0 or 1 gives an empty frame.
  const std::span<const std::uint8_t> radio =
      last >= 2 ? frame.FrameBuf.Positions(2, last) : std::span<const std::uint8_t>();
  failure_ = forwarder_.Add(SidsForm(forwarder_.Settings(), radio, *millis));
  // Counts what was written to the spool, not what the server has accepted.
  if (!failure_) ++handed_;
}

std::string SidsEndText(const SidsForwarder::Counts& counts) {
  return "forwarded " + std::to_string(counts.delivered) + ", refused " +
         std::to_string(counts.refused) + ", waiting in the spool " +
         std::to_string(counts.waiting);
}

}  // namespace vormak
