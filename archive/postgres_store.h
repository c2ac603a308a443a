#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "archive/archive_store.h"

struct pg_conn;

namespace vormak {

// The archive in a PostgreSQL database, through libpq. The password comes
// from PGPASSWORD or ~/.pgpass, as libpq takes it. Writers take one
// transaction-wide lock, so two never merge the same beacon at once.
class PostgresStore final : public ArchiveStore {
 public:
  static std::unique_ptr<PostgresStore> Open(const std::string& uri);
  ~PostgresStore() override;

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

 private:
  class Result;
  explicit PostgresStore(pg_conn* connection) : connection_(connection) {}
  Result Run(const std::string& sql, const std::vector<std::string>& params = {});
  // A statement prepared on first use.
  Result RunPrepared(const char* name, const char* sql, const std::vector<std::string>& params);
  // The same, its rows handed over one at a time as they arrive: a result
  // of any size in the memory of one row.
  void ForEachRowPrepared(const char* name, const char* sql, const std::vector<std::string>& params,
                          const std::function<void(const Result& row)>& visit);
  void Prepare(const char* name, const char* sql, int params);
  void Copy(const std::string& sql, const std::string& rows);
  std::vector<int> NameIds(const std::string& table, const std::vector<std::string>& names);
  std::string NameOf(const std::string& table, int id);
  [[noreturn]] void Fail() const;

  pg_conn* connection_;
  std::set<std::string> prepared_;
};

}  // namespace vormak
