#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/archive.h"
#include "decoding/mission_beacons.h"

namespace vormak {

inline constexpr const char* kSatnogsDbUrl = "https://db.satnogs.org";

// Where the mission's frames are fetched from.
struct SatnogsDb {
  std::string url = kSatnogsDbUrl;  // the server, without /api/...
  std::int64_t norad = 0;
  std::string token;  // never said, never written
};

// The API token: SATNOGS_DB_TOKEN, else the first line of `tokenFile`;
// none when neither has one.
std::optional<std::string> SatnogsDbToken(const std::string& tokenFile);
// ~/.config/vormak-decoder/satnogs-db-token
std::string DefaultTokenFile();

// The range a fetch asks for, in seconds since 1970, both ends included.
// Without `from`, from where the last complete fetch of this archive ended,
// less an hour, else the last 7 days; without `to`, `now`.
struct FetchRange {
  std::int64_t from = 0;
  std::int64_t to = 0;
  bool explicitFrom = false;
};
FetchRange RangeToFetch(Archive& archive, const SatnogsDb& db, std::optional<std::int64_t> fromMs,
                        std::optional<std::int64_t> toMs, std::int64_t nowSeconds);

// The first page's request: GET {url}/api/telemetry/?satellite=N&start=..&end=..
std::string TelemetryUrl(const SatnogsDb& db, std::int64_t from, std::int64_t to);

// What a fetch did, and how far it got.
struct FetchOutcome {
  std::uint64_t frames = 0;      // results fetched
  std::uint64_t fresh = 0;       // beacons new to the archive
  std::uint64_t receptions = 0;  // receptions the archive did not have
  std::uint64_t notBeacons = 0;  // frames that were no beacon of the mission
  ForeignBeacons foreign;        // the mission's frames of another identifier, among them
  bool complete = false;         // every page of the range added
  // Why it stopped before the range's end (said in the server's words).
  std::string failure;
  // The oldest reception time fetched, milliseconds; none before the first page.
  std::optional<std::int64_t> reached;
};

struct FetchHooks {
  // A line to say (waiting as the server asked, trying again).
  std::function<void(const std::string&)> say;
  // After each page added.
  std::function<void(const FetchOutcome&)> progress;
  // Waits `seconds`; false when the fetch is to stop instead.
  std::function<bool(double seconds)> wait;
  const std::atomic<bool>* cancel = nullptr;
};

// Fetches the range's frames page after page, newest first, each page's
// mission beacons added to the archive in one transaction with how far the
// fetch got, so that a fetch killed at any moment is completed by the next
// one of the same range. Throws ArchiveError.
FetchOutcome FetchIntoArchive(Archive& archive, const SatnogsDb& db, const FetchRange& range,
                              const MissionBeacons& mission, const FetchHooks& hooks);

// "fetched 1,250 frames from 2025-03-10 08:00 to 2025-03-14 10:00;
// 2025-03-01 to 2025-03-10 08:00 not fetched"
std::string FetchReachText(const FetchOutcome& outcome, const FetchRange& range);
// "fetched 1,250 frames: 1,200 beacons new, 1,240 receptions added, 10 not VORMAK-1"
std::string FetchSummaryText(const FetchOutcome& outcome, const MissionBeacons& mission);

// Seconds a Retry-After field asks to wait (seconds, or an HTTP date
// against `nowSeconds`); none for a field that is neither.
std::optional<double> RetryAfterSeconds(const std::string& field, std::int64_t nowSeconds);

}  // namespace vormak
