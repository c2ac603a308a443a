#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoding/beacon_decoder.h"

namespace vormak {

// Why the archive could not be read or written: the engine's own words.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reception as the archive keeps it: station and source by their ids.
inline constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();
struct StoredReception {
  std::int64_t millis = kNoTime;  // kNoTime: received before any time was known
  int station = 0;
  int source = 0;
  friend bool operator==(const StoredReception&, const StoredReception&) = default;
};

// A beacon: its bytes and every reception, the first (earliest) one first.
struct StoredBeacon {
  std::int64_t id = 0;
  std::int32_t digest = 0;
  BeaconBytes bytes;
  std::vector<StoredReception> receptions;
};

// What one batch of additions changes.
struct ArchiveChanges {
  std::vector<StoredBeacon> added;  // new beacons, with all their receptions
  // Beacons kept: a first reception that changed (an earlier one came),
  // and receptions to add as their further ones.
  struct Reception {
    std::int64_t beacon;
    StoredReception reception;
  };
  std::vector<Reception> firstChanged;
  std::vector<Reception> further;
  std::vector<std::int64_t> removed;  // beacons merged into another, with their receptions
  std::int64_t receptionsAdded = 0;
  struct StationChange {
    int station;
    std::int64_t beacons;  // beacons it heard, more or fewer
    std::int64_t first;    // its earliest and latest reception time among those added
    std::int64_t last;     // (kNoTime: none)
  };
  std::vector<StationChange> stations;
};

struct StationSummary {
  std::string name;
  std::int64_t beacons = 0;
  std::int64_t first = kNoTime;
  std::int64_t last = kNoTime;
};

struct ArchiveSummary {
  std::int64_t beacons = 0;
  std::int64_t receptions = 0;
  std::int64_t first = kNoTime;  // the earliest and the latest reception
  std::int64_t last = kNoTime;
  std::vector<StationSummary> stations;
};

// Which beacons a read takes: those whose first reception lies in
// [from, to] (milliseconds, both ends included), oldest first; with
// neither end, also those without a time, after the others. With a
// station, only the beacons it heard.
struct ArchiveRange {
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
  std::optional<std::string> station;
  friend bool operator==(const ArchiveRange&, const ArchiveRange&) = default;
};

// How an archive is opened. Reading never writes, not even a journal mode;
// writing needs the archive (or an empty store) to be there; creating makes
// a missing file.
enum class ArchiveAccess { Read, Write, Create };

// One engine's side of the archive: SQLite or PostgreSQL. The merging of
// receptions into beacons is the archive's, the same for every engine;
// the store keeps, finds and counts. Failures throw ArchiveError.
class ArchiveStore {
 public:
  virtual ~ArchiveStore() = default;

  // The schema's version: 0 for an archive without one yet.
  virtual int SchemaVersion() = 0;
  // The schema is known to be ours and current: settings that change the
  // store itself (SQLite's WAL journal) are made only now, and only for
  // writing.
  virtual void Ready(ArchiveAccess access) = 0;
  // Brings the schema from `from` to `to`, in the transaction that is open.
  virtual void UpgradeSchema(int from, int to) = 0;

  // A write transaction waits for the writers before it; a read sees one
  // state of the archive throughout.
  virtual void BeginWrite() = 0;
  virtual void BeginRead() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;

  // The ids of stations' or sources' names, those new added.
  virtual std::vector<int> StationIds(const std::vector<std::string>& names) = 0;
  virtual std::vector<int> SourceIds(const std::vector<std::string>& names) = 0;
  virtual std::string StationName(int id) = 0;
  virtual std::string SourceName(int id) = 0;
  virtual std::optional<int> FindStation(const std::string& name) = 0;

  // The beacons whose bytes have one of these digests, each with its first
  // reception, handed over as the rows come so that the many a digest may
  // have cost no memory; `visit` may move what it keeps out of the row.
  virtual void ForEachWithDigests(std::span<const std::int32_t> digests,
                                  const std::function<void(StoredBeacon& row)>& visit) = 0;
  // The further receptions of these beacons, after their first.
  virtual void AddReceptions(std::vector<StoredBeacon>& beacons) = 0;
  // The id the next new beacon takes.
  virtual std::int64_t NextBeaconId() = 0;
  virtual void Apply(const ArchiveChanges& changes) = 0;

  // The beacons of a range in order; their receptions only when asked.
  virtual void ForEachBeacon(const ArchiveRange& range, bool withReceptions,
                             const std::function<void(const StoredBeacon&)>& visit) = 0;
  virtual ArchiveSummary Summary() = 0;
  // Whole numbers the archive keeps about itself by name, beside its
  // schema and counts (how far a fetch from SatNOGS DB got).
  virtual std::optional<std::int64_t> Figure(const std::string& name) = 0;
  // Sets one, or forgets it with none, in the transaction that is open.
  virtual void SetFigure(const std::string& name, std::optional<std::int64_t> value) = 0;
  // What a file's journal holds written into the file itself, so that the
  // file alone is the whole archive; nothing for an engine without one.
  virtual void Checkpoint() {}
};

// The schema this program writes.
inline constexpr int kArchiveSchema = 2;

}  // namespace vormak
