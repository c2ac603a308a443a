#pragma once

#include <memory>
#include <string>

#include "archive/archive_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vormak {

// The archive in a SQLite database file (WAL journal), through SQLite's C
// API. Writers take the database's write lock for their whole transaction
// and wait up to a minute for another writer.
class SqliteStore final : public ArchiveStore {
 public:
  // A file that is there must be a SQLite database; a missing one is made
  // only for ArchiveAccess::Create. For reading, the connection is
  // read-only.
  static std::unique_ptr<SqliteStore> Open(const std::string& path, ArchiveAccess access);
  ~SqliteStore() override;

  int SchemaVersion() override;
  void Ready(ArchiveAccess access) override;
  void UpgradeSchema(int from, int to) override;
  void BeginWrite() override;
  void BeginRead() override;
  void Commit() override;
  void Rollback() noexcept override;
  std::vector<int> StationIds(const std::vector<std::string>& names) override;
  std::vector<int> SourceIds(const std::vector<std::string>& names) override;
  std::string StationName(int id) override;
  std::string SourceName(int id) override;
  std::optional<int> FindStation(const std::string& name) override;
  void ForEachWithDigests(std::span<const std::int32_t> digests,
                          const std::function<void(StoredBeacon& row)>& visit) override;
  void AddReceptions(std::vector<StoredBeacon>& beacons) override;
  std::int64_t NextBeaconId() override;
  void Apply(const ArchiveChanges& changes) override;
  void ForEachBeacon(const ArchiveRange& range, bool withReceptions,
                     const std::function<void(const StoredBeacon&)>& visit) override;
  ArchiveSummary Summary() override;
  std::optional<std::int64_t> Figure(const std::string& name) override;
  void SetFigure(const std::string& name, std::optional<std::int64_t> value) override;
  void Checkpoint() override;

  // For tests: "ok" or what SQLite's integrity check found; a page limit
  // that stands in for a full disk.
  std::string IntegrityCheck();
  void SetMaxPageCount(long long pages);

 private:
  class Statement;
  explicit SqliteStore(sqlite3* db);
  static sqlite3* OpenDatabase(const std::string& path, int mode);
  // The result of reading the file's schema once.
  int FirstRead();
  void Exec(const std::string& sql);
  Statement& Prepared(int which, const char* sql);
  int NameId(const char* table, const std::string& name);
  std::string NameOf(const char* table, int id);
  // The further receptions of beacons found, each beacon's in time order.
  [[noreturn]] void Fail(const std::string& what) const;

  sqlite3* db_;
  std::vector<std::unique_ptr<Statement>> statements_;
};

}  // namespace vormak
