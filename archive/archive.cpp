#include "archive/archive.h"

#include <algorithm>

#include "archive/postgres_store.h"
#include "archive/sqlite_store.h"
#include "decoding/reception_time.h"

namespace vormak {

std::int32_t BeaconDigest(const BeaconBytes& bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const std::uint8_t b : bytes.Raw()) hash = (hash ^ b) * 1099511628211ull;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(hash ^ (hash >> 32)));
}

bool Archive::IsDatabaseUri(const std::string& name) {
  return name.starts_with("postgresql://") || name.starts_with("postgres://");
}

std::optional<std::string> Archive::NameProblem(const std::string& name) {
  if (name.empty()) return "an archive needs a name";
  if (!IsDatabaseUri(name)) return std::nullopt;
  // postgresql://user:password@host/...: a password stays out of command
  // lines and settings; it comes from PGPASSWORD or ~/.pgpass.
  const std::string rest = name.substr(name.find("://") + 3);
  const std::size_t at = rest.find('@');
  const std::size_t end = rest.find_first_of("/?");
  if (at != std::string::npos && (end == std::string::npos || at < end) &&
      rest.substr(0, at).find(':') != std::string::npos) {
    return "the archive's URI holds a password: give it in PGPASSWORD or ~/.pgpass instead";
  }
  if (name.find("password=") != std::string::npos) {
    return "the archive's URI holds a password: give it in PGPASSWORD or ~/.pgpass instead";
  }
  return std::nullopt;
}

namespace {

std::unique_ptr<ArchiveStore> OpenStore(const std::string& name, ArchiveAccess access) {
  if (Archive::IsDatabaseUri(name)) return PostgresStore::Open(name);
  return SqliteStore::Open(name, access);
}

std::string NewerText(int version) {
  return "made by a newer version (schema " + std::to_string(version) + ")";
}

}  // namespace

std::unique_ptr<Archive> Archive::Open(const std::string& name, ArchiveAccess access) {
  if (const std::optional<std::string> problem = NameProblem(name)) throw ArchiveError(*problem);
  std::unique_ptr<ArchiveStore> store = OpenStore(name, access);
  if (access == ArchiveAccess::Read) {
    int version = 0;
    store->BeginRead();
    try {
      version = store->SchemaVersion();
      store->Commit();
    } catch (...) {
      store->Rollback();
      throw;
    }
    if (version == 0) throw ArchiveError("no archive: it holds nothing yet");
    if (version > kArchiveSchema) throw ArchiveError(NewerText(version));
    if (version < kArchiveSchema) {
      // Our own archive, of an older schema: brought up to date once.
      store.reset();
      Open(name, ArchiveAccess::Write);
      store = OpenStore(name, access);
    }
    store->Ready(access);
    return std::make_unique<Archive>(std::move(store));
  }
  // Made, or brought up to date, in one transaction.
  store->BeginWrite();
  try {
    const int version = store->SchemaVersion();
    if (version > kArchiveSchema) throw ArchiveError(NewerText(version));
    if (version < kArchiveSchema) store->UpgradeSchema(version, kArchiveSchema);
    store->Commit();
  } catch (...) {
    store->Rollback();
    throw;
  }
  store->Ready(access);
  return std::make_unique<Archive>(std::move(store));
}

Archive::Archive(std::unique_ptr<ArchiveStore> store) : store_(std::move(store)) {}

void Archive::ForEachBeacon(const ArchiveRange& range, bool withReceptions,
                            const std::function<void(const ArchivedBeacon&)>& visit) {
  ArchiveStore& store = *store_;
  std::unordered_map<int, std::string> stations, sources;
  const auto name = [&store](std::unordered_map<int, std::string>& names, int id, bool station) {
    const auto [it, added] = names.try_emplace(id);
    if (added) it->second = station ? store.StationName(id) : store.SourceName(id);
    return it->second;
  };
  const auto time = [](std::int64_t millis) {
    return millis == kNoTime ? std::nullopt : std::optional<std::int64_t>(millis);
  };
  store.BeginRead();
  try {
    store.ForEachBeacon(range, withReceptions, [&](const StoredBeacon& stored) {
      ArchivedBeacon beacon;
      beacon.bytes = stored.bytes;
      beacon.millis = time(stored.receptions.front().millis);
      if (withReceptions) {
        for (const StoredReception& r : stored.receptions) {
          beacon.receptions.push_back(
              {time(r.millis), name(stations, r.station, true), name(sources, r.source, false)});
        }
      }
      visit(beacon);
    });
    store.Commit();
  } catch (...) {
    store.Rollback();
    throw;
  }
}

void Archive::ReadInto(const ArchiveRange& range, BeaconDecoder& decoder,
                       RecordStations* stations) {
  ForEachBeacon(range, stations != nullptr, [&](const ArchivedBeacon& b) {
    const int before = decoder.RecordCount();
    decoder.AppendBeacon(b.bytes, b.millis);
    if (stations == nullptr || decoder.RecordCount() == before) return;
    for (const ArchivedReception& r : b.receptions) stations->Add(decoder.RecordCount(), r.station);
  });
}

ArchiveSummary Archive::Summary() {
  store_->BeginRead();
  try {
    ArchiveSummary summary = store_->Summary();
    store_->Commit();
    return summary;
  } catch (...) {
    store_->Rollback();
    throw;
  }
}

std::optional<std::int64_t> Archive::Figure(const std::string& name) {
  store_->BeginRead();
  try {
    std::optional<std::int64_t> value = store_->Figure(name);
    store_->Commit();
    return value;
  } catch (...) {
    store_->Rollback();
    throw;
  }
}

std::optional<ArchiveRange> Archive::LastPass() {
  const ArchiveSummary summary = Summary();
  if (summary.last == kNoTime) return std::nullopt;
  constexpr std::int64_t kLookBack = 2 * 24 * 3600 * 1000LL;
  std::vector<std::int64_t> times;
  ForEachBeacon({summary.last - kLookBack, summary.last, std::nullopt}, false,
                [&times](const ArchivedBeacon& b) { times.push_back(*b.millis); });
  if (times.empty()) return std::nullopt;
  std::size_t first = times.size() - 1;
  while (first > 0 && times[first] - times[first - 1] <= kSameBeaconMillis) --first;
  return ArchiveRange{times[first], times.back(), std::nullopt};
}

RangeResult ArchiveRangeOf(const std::optional<std::string>& from,
                           const std::optional<std::string>& to,
                           const std::optional<std::string>& station) {
  RangeResult result;
  result.range.station = station;
  for (const auto& [text, isFrom] : {std::pair{&from, true}, std::pair{&to, false}}) {
    if (!*text) continue;
    const std::optional<TimeRange> times = ParseTimePrefix(**text);
    if (!times) {
      result.error = std::string(isFrom ? "--from" : "--to") +
                     " takes a UTC time, any beginning of "
                     "YYYY-MM-DD HH:MM:SS, not \"" +
                     **text + "\"";
      return result;
    }
    if (isFrom) {
      result.range.from = times->first * 1000;
    } else {
      result.range.to = times->last * 1000 + 999;
    }
  }
  return result;
}

}  // namespace vormak
