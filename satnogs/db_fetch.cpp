/*
 * Pages through a satellite's telemetry list and adds the mission's beacons to the archive.
 * RangeToFetch picks the time range, then FetchIntoArchive runs one Fetch, whose loop requests a
 * page, reads it, stores it and follows the page's link to the next. Progress is kept in the
 * archive as named figures: the "pending" ones are written along with each page, and once the last
 * page is in, they give way to "fetched to", from which the next default range starts. The text
 * functions turn the outcome into lines for the user.
 */
#include "satnogs/db_fetch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "archive/file_additions.h"
#include "decoding/reception_time.h"
#include "network/http_session.h"
#include "satnogs/telemetry_page.h"

namespace vormak {
namespace {

constexpr std::int64_t kBeaconLength = 144;
constexpr std::int64_t kDefaultDays = 7;
// A default range starts this long before the last complete one's end, so results that turn up on
// the server up to an hour late are still asked for; receptions already archived merge.
constexpr std::int64_t kOverlapSeconds = 3600;
constexpr double kRetryAfterDefault = 60;
constexpr int kServerRetries = 3;  // waiting 2, 4 and 8 s

// The archive's figures of one server and satellite.
std::string FigureName(const char* what, const SatnogsDb& db) {
  // The URL goes into the key as written, so another spelling of it, even a trailing slash, has
  // figures of its own.
  return std::string("satnogs ") + what + " " + db.url + " " + std::to_string(db.norad);
}

std::string Thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // The index is signed so that numbers of one to three digits start at or below 0 and get no
  // comma. For 1234567 it is 4, then 1: "1234,567", then "1,234,567".
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// "2025-03-10 08:00", or the day alone at its midnight.
std::string MinuteText(std::int64_t seconds) {
  std::string text = FormatUnixSecondsUtc(seconds).substr(0, 16);
  if (text.ends_with(" 00:00")) text.resize(10);
  return text;
}

int MonthOf(std::string_view name) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    if (kMonths[m] == name) return m + 1;
  }
  return 0;
}

// The frame of a result as the beacon a SatNOGS export's line gives, in
// the state a reader hands on; false for a frame that is no beacon.
bool TakeFrame(const TelemetryFrame& result, FramingState& state) {
  // Without a reception time there is nothing to file the beacon under, and the unsigned
  // conversion below needs a value of 0 or more.
  if (!result.millis || *result.millis < 0) return false;
  const std::optional<std::vector<std::uint8_t>> bytes = FrameBytes(result.frame);
  // The length is tested first, so indexes 2 and 3 exist when they are read.
  if (!bytes || static_cast<std::int64_t>(bytes->size()) != kBeaconLength || (*bytes)[2] != 0xA8 ||
      (*bytes)[3] != 0x82) {
    return false;
  }
  state.FrameLen = kBeaconLength;
  state.FrameBuf.StoreFrame(2, *bytes);
  state.SetCurrentTimeMillis(static_cast<std::uint64_t>(*result.millis));
  return true;
}

// One fetch, for a single Run: outcome_ and serverFailures_ carry on from page to page and are not
// reset at its start. The constructor's arguments are held by reference and must outlive the
// object.
class Fetch {
 public:
  Fetch(Archive& archive, const SatnogsDb& db, const FetchRange& range,
        const MissionBeacons& mission, const FetchHooks& hooks)
      : archive_(archive), db_(db), range_(range), mission_(mission), hooks_(hooks) {}

  FetchOutcome Run() {
    std::int64_t to = range_.to;
    // A killed fetch of this very range: on from where it got to, the
    // receptions of that second merging with those there.
    if (archive_.Figure(FigureName("pending from", db_)) == range_.from &&
        archive_.Figure(FigureName("pending to", db_)) == range_.to) {
      // Pages come newest first, so everything after the reached time is already archived and only
      // the older part is asked for. An absent figure compares unequal, so without a matching
      // pending range the fetch starts at range_.to.
      if (const auto reached = archive_.Figure(FigureName("pending reached", db_))) {
        // The division drops the milliseconds and the 1 takes in the rest of that second: reached
        // 1700000000250 gives an end of 1700000001. The clamp keeps the end inside the range when
        // the stored time lies outside it.
        to = std::clamp<std::int64_t>(*reached / 1000 + 1, range_.from, range_.to);
        outcome_.reached = *reached;
      }
    }
    std::string url = TelemetryUrl(db_, range_.from, to);
    while (true) {
      if (Cancelled()) return Stopped("stopped");
      const HttpAnswer answer = session_.Perform(Request(url), hooks_.cancel);
      // Asked again because the request itself can be cut short by the cancel flag; Retry would
      // otherwise take that answer for a server failure and wait.
      if (Cancelled()) return Stopped("stopped");
      if (answer.status >= 200 && answer.status < 300) {
        // Only failures in a row count towards kServerRetries, so a long fetch survives scattered
        // ones.
        serverFailures_ = 0;
        const PageReading reading = ReadTelemetryPage(answer.body, answer.Header("link"));
        // An unreadable page is not asked for again. The pages before it stay archived with their
        // pending figures, so a later fetch of the same range goes on from there.
        if (!reading.page) {
          return Stopped("SatNOGS DB answered something that is not its telemetry list: " +
                         reading.error);
        }
        AddPage(*reading.page);
        if (!reading.page->next) break;
        url = *reading.page->next;
        continue;
      }
      // When Retry returns true, url is unchanged and the same page is requested again.
      if (!Retry(answer)) return outcome_;
    }
    // Reached only after the last page; every stop returns earlier, so "fetched to" never stands
    // for a range with pages left out. Setting it and clearing the pending figures share one
    // commit, so a kill leaves either the resumable state or the finished one.
    Archive::Writer writer(archive_);
    writer.SetFigure(FigureName("fetched to", db_), range_.to);
    for (const char* what : {"pending from", "pending to", "pending reached"}) {
      writer.SetFigure(FigureName(what, db_), std::nullopt);
    }
    writer.Commit();
    outcome_.complete = true;
    return outcome_;
  }

 private:
  bool Cancelled() const { return hooks_.cancel != nullptr && hooks_.cancel->load(); }

  HttpRequest Request(const std::string& url) const {
    HttpRequest request;
    request.url = url;
    request.headers = {"Authorization: Token " + db_.token, "Accept: application/json"};
    return request;
  }

  void Say(const std::string& text) const {
    if (hooks_.say) hooks_.say(text);
  }

  // With no hook set this returns true at once, without a delay.
  bool Wait(double seconds) const { return !hooks_.wait || hooks_.wait(seconds); }

  FetchOutcome Stopped(std::string why) {
    outcome_.failure = std::move(why);
    return outcome_;
  }

  // 429, 5xx and no answer are asked again (true); the others stop the
  // fetch, saying why.
  bool Retry(const HttpAnswer& answer) {
    const std::string detail = AnswerDetail(answer.body);
    const std::string answered = "SatNOGS DB answered " + std::to_string(answer.status) +
                                 (detail.empty() ? "" : ": " + detail);
    double seconds = 0;
    if (answer.status == 429) {
      const std::optional<std::string> field = answer.Header("retry-after");
      // Used when the field is missing or unreadable. A 429 leaves serverFailures_ alone, so being
      // asked to slow down does not use up the retries.
      seconds = kRetryAfterDefault;
      if (field) seconds = RetryAfterSeconds(*field, std::time(nullptr)).value_or(seconds);
      Say("SatNOGS DB asks to wait " + std::to_string(std::llround(seconds)) +
          " s before the next request (too many requests)");
    } else if (answer.status == 0 || answer.status >= 500) {
      const std::string what =
          answer.status == 0 ? "SatNOGS DB cannot be reached: " + answer.failure : answered;
      // The fourth failure in a row ends the fetch, after three waits.
      if (serverFailures_ == kServerRetries) {
        outcome_.failure = what;
        return false;
      }
      // Shifting by 0, 1 and 2 gives 2, 4 and 8 s; the counter is raised only afterwards, so the
      // first wait is the shortest.
      seconds = 2 << serverFailures_;
      ++serverFailures_;
      Say(what + "; trying again in " + std::to_string(std::llround(seconds)) + " s");
    } else {
      outcome_.failure = answer.status == 401 || answer.status == 403
                             ? "SatNOGS DB refused the token: " + detail
                         : answer.status == 400 ? "SatNOGS DB refused the request: " + detail
                                                : answered;
      return false;
    }
    if (!Wait(seconds)) {
      outcome_.failure = "stopped";
      return false;
    }
    return true;
  }

  // One page in one transaction, with how far the fetch got.
  void AddPage(const TelemetryPage& page) {
    ArchiveAddition addition(archive_, "", "", mission_);
    // Worked out in a local copy and put into outcome_ after the commit, so the progress hook is
    // told of a time the archive has really reached.
    std::optional<std::int64_t> reached = outcome_.reached;
    for (const TelemetryFrame& result : page.frames) {
      ++outcome_.frames;
      // Results that are no beacons count here too, so a page without one of the mission's still
      // moves the mark back. Times 5000, 3000 and 4000 give 3000.
      if (result.millis) reached = reached ? std::min(*reached, *result.millis) : *result.millis;
      if (!TakeFrame(result, state_)) {
        ++outcome_.notBeacons;
        continue;
      }
      // The observation number names the source where there is one, else the submitting
      // application does.
      const std::string source =
          result.observation ? std::to_string(*result.observation) : result.appSource;
      bytes_.CopyFrom(state_.FrameBuf);
      // A frame can have a beacon's shape and still carry another identifier. It is counted in
      // notBeacons and also collected in foreign.
      if (!mission_.Ours(bytes_)) {
        ++outcome_.notBeacons;
        outcome_.foreign.Add(bytes_);
        continue;
      }
      addition.Beacon(state_, static_cast<std::uint64_t>(*result.millis),
                      FrameOrigin{source, result.observer});
    }
    // The addition's own writer puts the figures into the transaction of the page's beacons.
    // Written separately, a kill in between could mark a page as fetched whose beacons are
    // missing.
    Archive::Writer& writer = addition.Writer();
    writer.SetFigure(FigureName("pending from", db_), range_.from);
    writer.SetFigure(FigureName("pending to", db_), range_.to);
    if (reached) writer.SetFigure(FigureName("pending reached", db_), *reached);
    const AddCounts counts = addition.Commit();
    outcome_.fresh += counts.fresh;
    outcome_.receptions += counts.receptions;
    outcome_.reached = reached;
    if (hooks_.progress) hooks_.progress(outcome_);
  }

  Archive& archive_;
  const SatnogsDb& db_;
  const FetchRange& range_;
  const MissionBeacons& mission_;
  const FetchHooks& hooks_;
  HttpSession session_;
  FramingState state_;
  BeaconBytes bytes_;
  FetchOutcome outcome_;
  int serverFailures_ = 0;
};

}  // namespace

std::optional<std::string> SatnogsDbToken(const std::string& tokenFile) {
  // A variable that is set but empty counts as unset, and the file is tried.
  if (const char* env = std::getenv("SATNOGS_DB_TOKEN"); env != nullptr && *env != '\0') {
    return std::string(env);
  }
  std::ifstream file(tokenFile);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  // The token goes into a request header, where the carriage return of a file with Windows line
  // ends would spoil it. Blanks at the front are kept.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.pop_back();
  }
  if (line.empty()) return std::nullopt;
  return line;
}

std::string DefaultTokenFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules have relative paths ignored, so only an absolute one is taken.
  if (config != nullptr && *config == '/') {
    return std::string(config) + "/vormak-decoder/satnogs-db-token";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/vormak-decoder/satnogs-db-token";
}

FetchRange RangeToFetch(Archive& archive, const SatnogsDb& db, std::optional<std::int64_t> fromMs,
                        std::optional<std::int64_t> toMs, std::int64_t nowSeconds) {
  FetchRange range;
  // Milliseconds are cut to whole seconds: 1700000000999 becomes 1700000000.
  range.to = toMs ? *toMs / 1000 : nowSeconds;
  if (fromMs) {
    range.from = *fromMs / 1000;
    range.explicitFrom = true;
  } else if (const auto fetched = archive.Figure(FigureName("fetched to", db))) {
    range.from = *fetched - kOverlapSeconds;
  } else {
    // Counted back from the range's end, not from now: a given `to` without `from` yields the
    // 604800 seconds before it.
    range.from = range.to - kDefaultDays * 86400;
  }
  return range;
}

std::string TelemetryUrl(const SatnogsDb& db, std::int64_t from, std::int64_t to) {
  // Slashes at the end are removed, since the path appended below brings its own.
  std::string base = db.url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/api/telemetry/?satellite=" + std::to_string(db.norad) +
         "&start=" + ApiTimeText(from) + "&end=" + ApiTimeText(to);
}

FetchOutcome FetchIntoArchive(Archive& archive, const SatnogsDb& db, const FetchRange& range,
                              const MissionBeacons& mission, const FetchHooks& hooks) {
  return Fetch(archive, db, range, mission, hooks).Run();
}

std::string FetchReachText(const FetchOutcome& outcome, const FetchRange& range) {
  std::string text =
      "fetched " + Thousands(outcome.frames) + (outcome.frames == 1 ? " frame" : " frames");
  if (outcome.complete)
    return text + " from " + MinuteText(range.from) + " to " + MinuteText(range.to);
  // No page with a reception time was added, so there is no point at which to split the range.
  if (!outcome.reached)
    return text + "; " + MinuteText(range.from) + " to " + MinuteText(range.to) + " not fetched";
  // The oldest time can lie outside the range asked for; clamped, neither of the two stretches in
  // the text runs backwards.
  const std::int64_t reached =
      std::clamp<std::int64_t>(*outcome.reached / 1000, range.from, range.to);
  return text + " from " + MinuteText(reached) + " to " + MinuteText(range.to) + "; " +
         MinuteText(range.from) + " to " + MinuteText(reached) + " not fetched";
}

std::string FetchSummaryText(const FetchOutcome& outcome, const MissionBeacons& mission) {
  // Each count picks its own singular or plural. A mission that takes every beacon has no
  // identifier to show, so the last part then reads "not beacons".
  return "fetched " + Thousands(outcome.frames) + (outcome.frames == 1 ? " frame: " : " frames: ") +
         Thousands(outcome.fresh) + (outcome.fresh == 1 ? " beacon new, " : " beacons new, ") +
         Thousands(outcome.receptions) +
         (outcome.receptions == 1 ? " reception added, " : " receptions added, ") +
         Thousands(outcome.notBeacons) + " not " +
         (mission.TakesEvery() ? std::string("beacons") : mission.Id());
}

std::optional<double> RetryAfterSeconds(const std::string& field, std::int64_t nowSeconds) {
  std::string_view text = field;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // Digits only: "-5" and "1.5" go on to the date test and fail there by their length.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // At most nine digits fit a long on every platform, so std::stol cannot throw.
    if (text.size() > 9) return std::nullopt;
    return static_cast<double>(std::stol(std::string(text)));
  }
  // "Wed, 21 Oct 2015 07:28:00 GMT"
  if (text.size() != 29 || text.substr(3, 2) != ", " || !text.ends_with(" GMT")) {
    return std::nullopt;
  }
  // The length and separators are checked above, so the fixed positions below exist. The weekday
  // is not compared with the date.
  const std::string date = std::string(text.substr(5, 20));  // "21 Oct 2015 07:28:00"
  const int month = MonthOf(std::string_view(date).substr(3, 3));
  if (month == 0) return std::nullopt;
  // "21 Oct 2015 07:28:00" becomes "2015-10-21T07:28:00Z", the form ParseApiTime is given; it
  // turns down what is no time.
  const std::string iso = date.substr(7, 4) + "-" + (month < 10 ? "0" : "") +
                          std::to_string(month) + "-" + date.substr(0, 2) + "T" +
                          date.substr(12, 8) + "Z";
  const std::optional<std::int64_t> at = ParseApiTime(iso);
  if (!at) return std::nullopt;
  // A date 90 s ahead gives 90; one already past gives 0 rather than a negative wait.
  return static_cast<double>(std::max<std::int64_t>(0, *at / 1000 - nowSeconds));
}

}  // namespace vormak
