/*
 * Keeps an archive in a PostgreSQL database through the function table of Pq. Statements go
 * through Run, RunPrepared, ForEachRowPrepared or Copy, which turn a failure into an ArchiveError;
 * the other methods build SQL and read binary values from a Result. A beacon's first reception
 * sits in its beacons row and further ones in receptions, while meta and stations hold running
 * totals that Apply updates. Callers bracket their work with BeginWrite or BeginRead and then
 * Commit or Rollback. One connection serves it all, so a statement must be finished before the
 * next begins.
 */
#include "archive/postgres_store.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "archive/archive_schema.h"
#include "archive/libpq.h"

namespace vormak {
namespace {

// Writers of one archive wait for each other on this lock.
constexpr const char* kWriterLock = "SELECT pg_advisory_xact_lock(7452013)";
// Rows per FETCH in ForEachBeacon, and so the most beacons it holds at once; a part shorter than
// this marks the end.
constexpr int kFetchRows = 20000;

// Keeps an error to one line. A null or empty message gets the fallback text, as when a lost
// connection left no result to ask.
std::string FirstLine(const char* message) {
  std::string text = message != nullptr ? message : "";
  const std::size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text.empty() ? std::string("the database did not answer") : text;
}

// Binary results carry integers high byte first. Four bytes are sign-extended: FF FF FF FE is
// 4294967294 unsigned and comes back as -2. Eight bytes fill the value as they are.
std::int64_t BigEndian(const char* p, int size) {
  std::uint64_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | static_cast<std::uint8_t>(p[i]);
  if (size == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

// COPY's text form takes a backslash as an escape, so two are written for the one that bytea's hex
// form starts with: the bytes 0A FF go out as \\x0aff.
void AppendHexBytes(std::string& out, const BeaconBytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\\\x";  // "\x" in COPY's text form
  for (const std::uint8_t b : bytes.Raw()) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

// \N is null in COPY's text form, so a beacon without a time is stored as null, which TimeAt turns
// back into kNoTime.
std::string Time(std::int64_t millis) {
  return millis == kNoTime ? std::string("\\N") : std::to_string(millis);
}

}  // namespace

// A result, cleared when it goes; values read in binary form.
class PostgresStore::Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  // The moved-from result is left null, which PQclear accepts, so each result is freed once.
  Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
  ~Result() { Pq().clear(result_); }
  int Rows() const { return Pq().ntuples(result_); }
  bool Null(int row, int column) const { return Pq().getisnull(result_, row, column) != 0; }
  std::int64_t Int(int row, int column) const {
    return BigEndian(Pq().getvalue(result_, row, column), Pq().getlength(result_, row, column));
  }
  // Int on a null would read no bytes and give 0, which is a time of its own, so null is tested
  // first.
  std::int64_t TimeAt(int row, int column) const {
    return Null(row, column) ? kNoTime : Int(row, column);
  }
  std::string Text(int row, int column) const {
    return {Pq().getvalue(result_, row, column),
            static_cast<std::size_t>(Pq().getlength(result_, row, column))};
  }
  BeaconBytes Bytes(int row, int column) const {
    const auto* data = reinterpret_cast<const std::uint8_t*>(Pq().getvalue(result_, row, column));
    return BeaconBytes::FromRaw(
        {data, static_cast<std::size_t>(Pq().getlength(result_, row, column))});
  }

 private:
  PGresult* result_;
};

std::unique_ptr<PostgresStore> PostgresStore::Open(const std::string& uri) {
  // The URI's own settings, and a wait for the server that ends.
  const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
  // Keywords are taken in order and the last one wins, so the ten seconds and the application name
  // override the same settings inside the URI. The final argument 1 lets dbname hold a whole URI.
  const char* values[] = {uri.c_str(), "10", "vormak", nullptr};
  PGconn* connection = Pq().connectdbParams(keys, values, 1);
  if (Pq().status(connection) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before finish frees it.
    const std::string what = FirstLine(Pq().errorMessage(connection));
    Pq().finish(connection);
    throw ArchiveError(what);
  }
  // The server's notices ("terminating connection …") are not ours to print:
  // what fails reaches the user as the failure.
  Pq().setNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  // The store owns the connection from here on, so it is closed if the settings below fail.
  auto store = std::unique_ptr<PostgresStore>(new PostgresStore(connection));
  // Statements with thousands of digests in one array are planned once, for
  // any array: planning each for its values weighs every value on its own.
  store->Run("SET client_min_messages = warning; SET plan_cache_mode = force_generic_plan");
  return store;
}

PostgresStore::~PostgresStore() { Pq().finish(connection_); }

void PostgresStore::Fail() const { throw ArchiveError(FirstLine(Pq().errorMessage(connection_))); }

// Runs SQL and returns its whole result. Without parameters, a semicolon anywhere in the text
// selects PQexec, whose values come back as text; otherwise PQexecParams runs one statement and
// returns binary values. A query whose result is read with Int, TimeAt or Bytes must therefore
// have no semicolon unless it has parameters.
PostgresStore::Result PostgresStore::Run(const std::string& sql,
                                         const std::vector<std::string>& params) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  PGresult* result =
      params.empty() && sql.find(';') != std::string::npos
          ? Pq().exec(connection_, sql.c_str())  // several statements
          : Pq().execParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                            values.data(), nullptr, nullptr, 1);
  const ExecStatusType status = Pq().resultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const std::string what = FirstLine(Pq().resultErrorMessage(result));
    Pq().clear(result);
    // When the connection itself is gone, its own message is the one reported, not the
    // statement's.
    if (Pq().status(connection_) != CONNECTION_OK) Fail();
    throw ArchiveError(what);
  }
  return Result(result);
}

// Prepares a statement once per connection. A name already in prepared_ returns at once without
// looking at the SQL, so one name must stand for one text. A failed attempt takes the name out
// again, so that the next call prepares it anew.
void PostgresStore::Prepare(const char* name, const char* sql, int params) {
  if (!prepared_.insert(name).second) return;
  PGresult* made = Pq().prepare(connection_, name, sql, params, nullptr);
  const bool ok = Pq().resultStatus(made) == PGRES_COMMAND_OK;
  const std::string what = ok ? std::string() : FirstLine(Pq().resultErrorMessage(made));
  Pq().clear(made);
  if (!ok) {
    prepared_.erase(name);
    throw ArchiveError(what);
  }
}

// Streams rows one at a time, so a large answer is not held in memory. The statement is still
// running while visit is called, so visit must not use this connection; Result values it needs
// later must be copied, as each row is cleared after its visit.
void PostgresStore::ForEachRowPrepared(const char* name, const char* sql,
                                       const std::vector<std::string>& params,
                                       const std::function<void(const Result& row)>& visit) {
  const int count = static_cast<int>(params.size());
  Prepare(name, sql, count);
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  if (Pq().sendQueryPrepared(connection_, name, count, values.data(), nullptr, nullptr, 1) == 0) {
    const std::string what = FirstLine(Pq().errorMessage(connection_));
    if (Pq().status(connection_) != CONNECTION_OK) Fail();
    throw ArchiveError(what);
  }
  // Has to come right after the send and before the first result is taken, or the rows arrive as
  // one result.
  Pq().setSingleRowMode(connection_);
  std::string failure;
  // Every result is taken, even after a failure, so the connection is ready again.
  while (PGresult* result = Pq().getResult(connection_)) {
    const Result taken(result);
    const ExecStatusType status = Pq().resultStatus(result);
    // Each row is a PGRES_SINGLE_TUPLE; the closing PGRES_TUPLES_OK holds no rows and is not
    // visited. Only the first failure is kept.
    if (status == PGRES_SINGLE_TUPLE && failure.empty()) {
      visit(taken);
    } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && failure.empty()) {
      failure = FirstLine(Pq().resultErrorMessage(result));
    }
  }
  if (!failure.empty()) {
    if (Pq().status(connection_) != CONNECTION_OK) Fail();
    throw ArchiveError(failure);
  }
}

// Like ForEachRowPrepared, but the whole result is held, so the connection is free again on
// return. It accepts only statements that return rows: PGRES_COMMAND_OK counts as a failure here.
PostgresStore::Result PostgresStore::RunPrepared(const char* name, const char* sql,
                                                 const std::vector<std::string>& params) {
  const int count = static_cast<int>(params.size());
  Prepare(name, sql, count);
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  PGresult* result =
      Pq().execPrepared(connection_, name, count, values.data(), nullptr, nullptr, 1);
  if (Pq().resultStatus(result) != PGRES_TUPLES_OK) {
    const std::string what = FirstLine(Pq().resultErrorMessage(result));
    Pq().clear(result);
    if (Pq().status(connection_) != CONNECTION_OK) Fail();
    throw ArchiveError(what);
  }
  return Result(result);
}

// Loads rows already in COPY's text form, each ended by a newline. Empty input sends nothing, so
// callers need not check for it.
void PostgresStore::Copy(const std::string& sql, const std::string& rows) {
  if (rows.empty()) return;
  PGresult* start = Pq().exec(connection_, sql.c_str());
  const bool ready = Pq().resultStatus(start) == PGRES_COPY_IN;
  Pq().clear(start);
  if (!ready) Fail();
  if (Pq().putCopyData(connection_, rows.data(), static_cast<int>(rows.size())) != 1 ||
      Pq().putCopyEnd(connection_, nullptr) != 1) {
    Fail();
  }
  // The server judges the rows only after the end is sent, so a bad value shows up here. The
  // results are then drained to null, without which the connection would refuse the next command.
  PGresult* end = Pq().getResult(connection_);
  const bool done = Pq().resultStatus(end) == PGRES_COMMAND_OK;
  const std::string what = done ? std::string() : FirstLine(Pq().resultErrorMessage(end));
  Pq().clear(end);
  while (PGresult* more = Pq().getResult(connection_)) Pq().clear(more);
  if (!done) throw ArchiveError(what);
}

// Tells an empty database (0, ready for the first schema step) from an archive (its stored
// version) and from anything else, which throws. A schema with tables but no meta is taken as
// somebody else's and left alone.
int PostgresStore::SchemaVersion() {
  // A binary boolean is a single byte, 1 for true.
  if (Run("SELECT to_regclass('meta') IS NULL").Text(0, 0) == std::string(1, '\1')) {
    const Result tables =
        Run("SELECT COUNT(*)::bigint FROM pg_tables WHERE schemaname = current_schema()");
    if (tables.Int(0, 0) != 0) throw ArchiveError("not an archive: a database of something else");
    return 0;
  }
  const Result version = Run("SELECT value FROM meta WHERE key = 'schema'");
  if (version.Rows() == 0) throw ArchiveError("not an archive: no schema version");
  return static_cast<int>(version.Int(0, 0));
}

void PostgresStore::Ready(ArchiveAccess access) {
  // A reading connection cannot write, whatever asks it to.
  if (access == ArchiveAccess::Read) Run("SET default_transaction_read_only = on");
}

// Each step leads from one version to the next: from 0 to 3 runs steps 0, 1 and 2. Equal versions
// run nothing.
void PostgresStore::UpgradeSchema(int from, int to) {
  for (int step = from; step < to; ++step) Run(SchemaStep(step, kPostgresDialect));
}

// The lock belongs to the transaction, so Commit or Rollback releases it and nothing unlocks it by
// hand. It must be held before NextBeaconId is asked, or two writers could get the same id.
void PostgresStore::BeginWrite() {
  Run("BEGIN");
  Run(kWriterLock);
}

// Repeatable read gives the statements of one reading the same snapshot, so totals and rows agree
// while others write. The transaction is also what ForEachBeacon's cursor needs to exist.
void PostgresStore::BeginRead() { Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
void PostgresStore::Commit() { Run("COMMIT"); }
// Sends ROLLBACK directly because Run throws on failure, which would end the program in a noexcept
// method. An idle or lost connection has nothing to roll back.
void PostgresStore::Rollback() noexcept {
  if (Pq().status(connection_) == CONNECTION_OK &&
      Pq().transactionStatus(connection_) != PQTRANS_IDLE) {
    Pq().clear(Pq().exec(connection_, "ROLLBACK"));
  }
}

// Gives the id of each name, in the order of names, adding those the table lacks. Repeated names
// are fine: the conflict clause skips the second insert and both places get the same id. The
// table's name is joined into the SQL, as an identifier cannot be a parameter, so it must come
// from the code and not from data.
std::vector<int> PostgresStore::NameIds(const std::string& table,
                                        const std::vector<std::string>& names) {
  // All at once: a file of observations names thousands of sources.
  if (names.empty()) return {};
  std::string list = "{";
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += i == 0 ? "\"" : ",\"";
    // Builds an array literal with every element quoted, so commas, braces and empty names stay
    // plain text: A,B and C"D become {"A,B","C\"D"}.
    for (const char c : names[i]) {
      if (c == '"' || c == '\\') list += '\\';
      list += c;
    }
    list += '"';
  }
  list += "}";
  Run("INSERT INTO " + table + " (name) SELECT unnest($1::text[]) ON CONFLICT (name) DO NOTHING",
      {list});
  const Result rows =
      Run("SELECT id::bigint, name FROM " + table + " WHERE name = ANY($1::text[])", {list});
  std::unordered_map<std::string, int> ids;
  for (int row = 0; row < rows.Rows(); ++row) {
    ids[rows.Text(row, 1)] = static_cast<int>(rows.Int(row, 0));
  }
  std::vector<int> out;
  for (const std::string& name : names) out.push_back(ids.at(name));
  return out;
}

std::vector<int> PostgresStore::StationIds(const std::vector<std::string>& names) {
  return NameIds("stations", names);
}

std::vector<int> PostgresStore::SourceIds(const std::vector<std::string>& names) {
  return NameIds("sources", names);
}

// Unlike StationIds this only looks, so asking for an unknown station does not create it.
std::optional<int> PostgresStore::FindStation(const std::string& name) {
  const Result found = Run("SELECT id::bigint FROM stations WHERE name = $1", {name});
  if (found.Rows() == 0) return std::nullopt;
  return static_cast<int>(found.Int(0, 0));
}

// An unknown id gives an empty string, not an error.
std::string PostgresStore::NameOf(const std::string& table, int id) {
  const Result found = Run("SELECT name FROM " + table + " WHERE id = $1", {std::to_string(id)});
  return found.Rows() > 0 ? found.Text(0, 0) : std::string();
}

std::string PostgresStore::StationName(int id) { return NameOf("stations", id); }
std::string PostgresStore::SourceName(int id) { return NameOf("sources", id); }

// Appends the further receptions, oldest first, behind the first one that each beacon already
// holds. The ids in the batch must differ, since the map keeps one position for each.
void PostgresStore::AddReceptions(std::vector<StoredBeacon>& beacons) {
  if (beacons.empty()) return;
  std::string ids = "{";
  std::unordered_map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < beacons.size(); ++i) {
    ids += (i == 0 ? "" : ",") + std::to_string(beacons[i].id);
    at[beacons[i].id] = i;
  }
  ids += "}";
  const Result further = RunPrepared("receptions_of",
                                     "SELECT beacon_id, station_id, source_id, time_ms"
                                     " FROM receptions WHERE beacon_id = ANY($1::bigint[])"
                                     " ORDER BY beacon_id, time_ms",
                                     {ids});
  for (int row = 0; row < further.Rows(); ++row) {
    beacons[at[further.Int(row, 0)]].receptions.push_back({further.Int(row, 3),
                                                           static_cast<int>(further.Int(row, 1)),
                                                           static_cast<int>(further.Int(row, 2))});
  }
}

// Visits stored beacons by digest. Digests have 32 bits, so different bytes can share one, and the
// row's bytes are there to compare. Only the first reception is filled in. The same StoredBeacon
// is refilled for each row, so visit may move from it but must not keep a reference, nor call this
// store.
void PostgresStore::ForEachWithDigests(std::span<const std::int32_t> digests,
                                       const std::function<void(StoredBeacon& row)>& visit) {
  if (digests.empty()) return;
  std::string list = "{";
  for (std::size_t i = 0; i < digests.size(); ++i) {
    list += (i == 0 ? "" : ",") + std::to_string(digests[i]);
  }
  list += "}";
  StoredBeacon beacon;
  ForEachRowPrepared("beacons_with_digests",
                     "SELECT id, digest, time_ms, station_id, source_id, bytes"
                     " FROM beacons WHERE digest = ANY($1::integer[])",
                     {list}, [&](const Result& row) {
                       beacon.id = row.Int(0, 0);
                       beacon.digest = static_cast<std::int32_t>(row.Int(0, 1));
                       beacon.receptions.assign(1,
                                                {row.TimeAt(0, 2), static_cast<int>(row.Int(0, 3)),
                                                 static_cast<int>(row.Int(0, 4))});
                       beacon.bytes = row.Bytes(0, 5);
                       visit(beacon);
                     });
}

// An empty table gives 1; a highest id of 41 gives 42.
std::int64_t PostgresStore::NextBeaconId() {
  return Run("SELECT COALESCE(MAX(id), 0) + 1 FROM beacons").Int(0, 0);
}

// Writes a batch of changes: removals, changed first receptions, new rows by COPY, then the
// totals. It is many statements, so it must run between BeginWrite and Commit, or a failure midway
// would leave rows and totals apart.
void PostgresStore::Apply(const ArchiveChanges& changes) {
  if (!changes.removed.empty()) {
    std::string ids = "{";
    for (std::size_t i = 0; i < changes.removed.size(); ++i) {
      ids += (i == 0 ? "" : ",") + std::to_string(changes.removed[i]);
    }
    ids += "}";
    Run("DELETE FROM receptions WHERE beacon_id = ANY($1::bigint[])", {ids});
    Run("DELETE FROM beacons WHERE id = ANY($1::bigint[])", {ids});
  }
  for (const ArchiveChanges::Reception& f : changes.firstChanged) {
    const StoredReception& r = f.reception;
    Run("UPDATE beacons SET time_ms = $1, station_id = $2, source_id = $3 WHERE id = $4",
        {std::to_string(r.millis), std::to_string(r.station), std::to_string(r.source),
         std::to_string(f.beacon)});
  }
  std::string beacons, receptions;
  beacons.reserve(changes.added.size() * 300);
  // Columns are parted by tabs and must follow the order of the column list in the COPY statement
  // below.
  for (const StoredBeacon& beacon : changes.added) {
    const StoredReception& first = beacon.receptions.front();
    beacons += std::to_string(beacon.id) + '\t' + std::to_string(beacon.digest) + '\t' +
               Time(first.millis) + '\t' + std::to_string(first.station) + '\t' +
               std::to_string(first.source) + '\t';
    AppendHexBytes(beacons, beacon.bytes);
    beacons += '\n';
  }
  const auto further = [&receptions](std::int64_t beacon, const StoredReception& r) {
    receptions += std::to_string(beacon) + '\t' + std::to_string(r.station) + '\t' +
                  std::to_string(r.source) + '\t' + std::to_string(r.millis) + '\n';
  };
  for (const StoredBeacon& beacon : changes.added) {
    // Starts at 1, as reception 0 is already in the beacons row; storing it here as well would
    // count it twice.
    for (std::size_t i = 1; i < beacon.receptions.size(); ++i)
      further(beacon.id, beacon.receptions[i]);
  }
  for (const ArchiveChanges::Reception& f : changes.further) further(f.beacon, f.reception);
  Copy("COPY beacons (id, digest, time_ms, station_id, source_id, bytes) FROM STDIN", beacons);
  Copy("COPY receptions (beacon_id, station_id, source_id, time_ms) FROM STDIN", receptions);
  // Both sizes are made signed before subtracting: 2 added and 5 removed must give -3, not a huge
  // unsigned number.
  const auto count = static_cast<std::int64_t>(changes.added.size()) -
                     static_cast<std::int64_t>(changes.removed.size());
  Run("UPDATE meta SET value = value + $1 WHERE key = 'beacons'", {std::to_string(count)});
  Run("UPDATE meta SET value = value + $1 WHERE key = 'receptions'",
      {std::to_string(changes.receptionsAdded)});
  // A missing time goes as an empty string, which NULLIF makes null, and LEAST and GREATEST pass
  // over nulls. A stored first_ms of 5000 becomes 3000 for a change of 3000 and stays 5000 for
  // none. The span thus only widens, even when beacons are removed.
  for (const ArchiveChanges::StationChange& s : changes.stations) {
    const std::string first = s.first == kNoTime ? std::string() : std::to_string(s.first);
    const std::string last = s.last == kNoTime ? std::string() : std::to_string(s.last);
    Run("UPDATE stations SET beacons = beacons + $1,"
        " first_ms = LEAST(first_ms, NULLIF($2, '')::bigint),"
        " last_ms = GREATEST(last_ms, NULLIF($3, '')::bigint) WHERE id = $4",
        {std::to_string(s.beacons), first, last, std::to_string(s.station)});
  }
}

// Visits beacons in order of time, then id, with both ends of the range included. The time tested
// is the one in the beacons row, while a station matches by the first or a further reception. An
// unknown station visits nothing. The digest is not read, so visit must not rely on it.
void PostgresStore::ForEachBeacon(const ArchiveRange& range, bool withReceptions,
                                  const std::function<void(const StoredBeacon&)>& visit) {
  std::optional<int> station;
  if (range.station) {
    station = FindStation(*range.station);
    if (!station) return;
  }
  const std::string heard =
      station ? " AND (station_id = " + std::to_string(*station) +
                    " OR EXISTS (SELECT 1 FROM receptions r WHERE r.beacon_id = beacons.id"
                    " AND r.station_id = " +
                    std::to_string(*station) + "))"
              : std::string();
  const std::string select = "SELECT id, time_ms, station_id, source_id, bytes FROM beacons";
  std::vector<std::string> queries = {
      select + " WHERE time_ms BETWEEN " +
      std::to_string(range.from.value_or(std::numeric_limits<std::int64_t>::min() + 1)) + " AND " +
      std::to_string(range.to.value_or(std::numeric_limits<std::int64_t>::max())) + heard +
      " ORDER BY time_ms, id"};
  // BETWEEN is not true for a null time, so beacons without one need a query of their own. They
  // come last, and only when neither end is given, since they cannot be placed in a range.
  if (!range.from && !range.to) {
    queries.push_back(select + " WHERE time_ms IS NULL" + heard + " ORDER BY id");
  }
  for (const std::string& query : queries) {
    // A cursor: a whole mission is read a part at a time.
    Run("DECLARE beacons_in_range NO SCROLL CURSOR FOR " + query);
    // With 45000 rows the parts are 20000, 20000 and 5000, and the short one ends the loop; with
    // exactly 40000 a third, empty part does. Each FETCH is complete before visit runs, but visit
    // must not end the transaction or start another ForEachBeacon, as the cursor's name is fixed.
    for (;;) {
      const Result rows =
          Run("FETCH FORWARD " + std::to_string(kFetchRows) + " FROM beacons_in_range", {});
      std::vector<StoredBeacon> part;
      part.reserve(static_cast<std::size_t>(rows.Rows()));
      for (int row = 0; row < rows.Rows(); ++row) {
        StoredBeacon beacon;
        beacon.id = rows.Int(row, 0);
        beacon.receptions.push_back({rows.TimeAt(row, 1), static_cast<int>(rows.Int(row, 2)),
                                     static_cast<int>(rows.Int(row, 3))});
        beacon.bytes = rows.Bytes(row, 4);
        part.push_back(std::move(beacon));
      }
      if (withReceptions) AddReceptions(part);
      for (const StoredBeacon& beacon : part) visit(beacon);
      if (rows.Rows() < kFetchRows) break;
    }
    Run("CLOSE beacons_in_range");
  }
}

std::optional<std::int64_t> PostgresStore::Figure(const std::string& name) {
  const Result found = Run("SELECT value FROM meta WHERE key = $1", {name});
  if (found.Rows() == 0) return std::nullopt;
  return found.Int(0, 0);
}

// No value deletes the row, so Figure then returns nullopt. Figures share meta with the keys
// "schema", "beacons" and "receptions", so a figure under one of those names would overwrite it.
void PostgresStore::SetFigure(const std::string& name, std::optional<std::int64_t> value) {
  if (!value) {
    Run("DELETE FROM meta WHERE key = $1", {name});
    return;
  }
  Run("INSERT INTO meta (key, value) VALUES ($1, $2)"
      " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      {name, std::to_string(*value)});
}

// Takes the counts from meta's running totals instead of counting rows. It runs several
// statements, which agree with each other only inside one BeginRead.
ArchiveSummary PostgresStore::Summary() {
  ArchiveSummary summary;
  const Result meta = Run("SELECT key, value FROM meta");
  for (int row = 0; row < meta.Rows(); ++row) {
    if (meta.Text(row, 0) == "beacons") summary.beacons = meta.Int(row, 1);
    if (meta.Text(row, 0) == "receptions") summary.receptions = meta.Int(row, 1);
  }
  // MIN over no rows, or over null times alone, is null and becomes kNoTime.
  summary.first = Run("SELECT MIN(time_ms) FROM beacons").TimeAt(0, 0);
  const Result stations =
      Run("SELECT name, beacons, first_ms, last_ms FROM stations ORDER BY name COLLATE \"C\"");
  for (int row = 0; row < stations.Rows(); ++row) {
    summary.stations.push_back({stations.Text(row, 0), stations.Int(row, 1),
                                stations.TimeAt(row, 2), stations.TimeAt(row, 3)});
    // The latest time comes from the stations, whose last_ms also covers further receptions; a
    // station without times is passed over.
    if (!stations.Null(row, 3)) summary.last = std::max(summary.last, stations.Int(row, 3));
  }
  return summary;
}

}  // namespace vormak
