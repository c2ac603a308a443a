#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive_store.h"
#include "decoding/record_stations.h"

namespace vormak {

// A beacon as it was received, to be kept.
struct Reception {
  BeaconBytes bytes;
  std::optional<std::int64_t> millis;  // UTC; none before any time was known
  std::string station;
  std::string source;  // the file's path, HOST:PORT or a SatNOGS observation
};

// What an addition did: beacons received, how many of them are new to the
// archive, how many it had heard before (from another station or source,
// or this very reception).
struct AddCounts {
  std::uint64_t beacons = 0;
  std::uint64_t fresh = 0;
  std::uint64_t heardBefore = 0;
  std::uint64_t receptions = 0;  // receptions the archive did not have
  AddCounts& operator+=(const AddCounts& other) {
    beacons += other.beacons;
    fresh += other.fresh;
    heardBefore += other.heardBefore;
    receptions += other.receptions;
    return *this;
  }
};

// Receptions of identical bytes further apart than this are two beacons.
inline constexpr std::int64_t kSameBeaconMillis = 10 * 60 * 1000;

// A beacon read from the archive, names resolved.
struct ArchivedReception {
  std::optional<std::int64_t> millis;
  std::string station;
  std::string source;
};
struct ArchivedBeacon {
  BeaconBytes bytes;
  std::optional<std::int64_t> millis;         // its first reception
  std::vector<ArchivedReception> receptions;  // when asked for, earliest first
};

// The mission archive: every beacon once, with every reception of it. A
// SQLite file, or a PostgreSQL database named by a postgresql:// URI; the
// same schema and rules on both.
class Archive {
 public:
  // Why a name cannot name an archive (a URI with a password in it), if so.
  static std::optional<std::string> NameProblem(const std::string& name);
  static bool IsDatabaseUri(const std::string& name);

  // Opens the archive as `access` says, its schema made or brought up to
  // date in one transaction; an archive of a newer schema is refused. For
  // reading, an archive of an older schema is brought up to date once on
  // a connection of its own, then read on a read-only one. Throws
  // ArchiveError.
  static std::unique_ptr<Archive> Open(const std::string& name, ArchiveAccess access);
  explicit Archive(std::unique_ptr<ArchiveStore> store);
  ArchiveStore& Store() { return *store_; }

  // Additions in one transaction: all or nothing. Writers wait for each
  // other. Receptions are merged into beacons as they come, in batches.
  class Writer {
   public:
    explicit Writer(Archive& archive);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();  // without Commit, nothing of it stays

    void Add(const Reception& reception);
    // Sets a figure of the archive (none: forgets it) with the additions.
    void SetFigure(const std::string& name, std::optional<std::int64_t> value);
    AddCounts Commit();

   private:
    struct Candidate;
    void Flush();
    // The ids of the batch's stations and sources, those not yet known asked for.
    void LearnNames();

    Archive& archive_;
    std::vector<Reception> pending_;
    std::unordered_map<std::string, int> stations_;
    std::unordered_map<std::string, int> sources_;
    std::int64_t firstNewId_ = 0;
    std::int64_t nextId_ = 0;
    AddCounts counts_;
    bool open_ = false;
  };

  // The beacons of a range, oldest first; their receptions when asked.
  void ForEachBeacon(const ArchiveRange& range, bool withReceptions,
                     const std::function<void(const ArchivedBeacon&)>& visit);
  // The beacons of a range into the table, as files holding them would put
  // them there; beyond its limit they are counted as dropped. With
  // `stations`, who heard each record too.
  void ReadInto(const ArchiveRange& range, BeaconDecoder& decoder,
                RecordStations* stations = nullptr);
  ArchiveSummary Summary();
  // A figure the archive keeps about itself (ArchiveStore::Figure).
  std::optional<std::int64_t> Figure(const std::string& name);
  // The last pass: back from the latest beacon for as long as neighbours
  // lie at most ten minutes apart. Nothing for an archive without times.
  std::optional<ArchiveRange> LastPass();

 private:
  std::unique_ptr<ArchiveStore> store_;
};

// The digest beacons are found by.
std::int32_t BeaconDigest(const BeaconBytes& bytes);

// "--from 2025-03-14 --to 2025-03-14": every time that begins with each end.
// The range in milliseconds, or why an end is no time.
struct RangeResult {
  ArchiveRange range;
  std::string error;
};
RangeResult ArchiveRangeOf(const std::optional<std::string>& from,
                           const std::optional<std::string>& to,
                           const std::optional<std::string>& station);

}  // namespace vormak
