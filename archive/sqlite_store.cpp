/*
 * Carries out the archive's operations as SQL on one SQLite connection. Statement binds parameters
 * in order and turns failed steps into ArchiveError; Prepared keeps the often used ones in
 * numbered slots, and plain commands go through Exec. A beacon's row holds its first reception and
 * the receptions table the further ones, so Apply splits them and the reading methods put them
 * together again. Apply also keeps the running totals in meta and the time spans in stations,
 * which Summary reads instead of counting. Changes belong between BeginWrite and Commit or
 * Rollback, as Apply opens no transaction itself.
 */
#include "archive/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <unordered_map>

#include "archive/archive_schema.h"

namespace vormak {
namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // and a NUL: 16 bytes
// The length of the IN lists in AddReceptions and ForEachWithDigests. Their SQL is built once with
// this many placeholders, so both loops must bind exactly this many values, whatever the size of
// the last chunk.
constexpr std::size_t kDigestsAtOnce = 64;

// "?,?,?"
std::string Params(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ",?";
  return text;
}

}  // namespace

// A prepared statement, reset after each use.
class SqliteStore::Statement {
 public:
  Statement(SqliteStore& store, const char* sql) : store_(store) {
    // On an error SQLite leaves stmt_ null, so nothing is left to finalize when Fail throws out of
    // the constructor and the destructor does not run.
    if (sqlite3_prepare_v3(store.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
        SQLITE_OK) {
      store.Fail("cannot prepare a statement");
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement& Reset() {
    // A reset alone keeps the old bindings. Clearing them makes a parameter that is not bound
    // again read as NULL instead of the last use's value. next_ returns to 1 because SQLite counts
    // parameters from 1.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    next_ = 1;
    return *this;
  }
  Statement& Bind(std::int64_t v) {
    sqlite3_bind_int64(stmt_, next_++, v);
    return *this;
  }
  // Stores kNoTime as NULL, which Time turns back into kNoTime. As NULL it stays out of MIN and
  // out of range comparisons in SQL.
  Statement& BindTime(std::int64_t millis) {
    if (millis == kNoTime) {
      sqlite3_bind_null(stmt_, next_++);
    } else {
      sqlite3_bind_int64(stmt_, next_++, millis);
    }
    return *this;
  }
  Statement& Bind(const std::string& text) {
    // SQLITE_STATIC makes SQLite keep the pointer and copy nothing: the text must live unchanged
    // until the statement has been stepped. The blob binding below has the same rule.
    sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
  }
  Statement& Bind(const BeaconBytes& bytes) {
    const std::span<const std::uint8_t> raw = bytes.Raw();
    sqlite3_bind_blob(stmt_, next_++, raw.data(), static_cast<int>(raw.size()), SQLITE_STATIC);
    return *this;
  }
  // True while rows come.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is copied before the reset, since a later call on the connection may overwrite
    // it.
    const std::string what = sqlite3_errmsg(store_.db_);
    sqlite3_reset(stmt_);
    throw ArchiveError(what);
  }
  // For statements whose rows nobody wants. A failure leaves as an exception from Step, which has
  // reset the statement already.
  void Run() {
    Step();
    sqlite3_reset(stmt_);
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::int64_t Time(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL ? kNoTime
                                                             : sqlite3_column_int64(stmt_, column);
  }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The size comes from SQLite, not from a terminator, so a NUL inside the text is kept. NULL
    // becomes an empty string.
    return text != nullptr
               ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
               : std::string();
  }
  BeaconBytes Bytes(int column) const {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    // SQLite gives a null pointer for NULL and for a blob of no bytes; both become an empty span.
    return BeaconBytes::FromRaw({blob, blob == nullptr ? 0 : size});
  }

 private:
  SqliteStore& store_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, ArchiveAccess access) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && access != ArchiveAccess::Create) throw ArchiveError("no such archive");
  // An empty file passes as a new archive, since SQLite takes a file of no bytes as an empty
  // database. Any other file must start with the 16 bytes of the magic; a shorter one fails on
  // gcount.
  if (exists && info.st_size > 0) {
    // Anything else is not ours to touch, not even to try it as a database.
    char head[16] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ArchiveError("cannot be read");
    file.read(head, sizeof head);
    if (file.gcount() != sizeof head || std::memcmp(head, kSqliteMagic, sizeof head) != 0) {
      throw ArchiveError("not an archive: no SQLite database");
    }
  }
  const int mode = access == ArchiveAccess::Read     ? SQLITE_OPEN_READONLY
                   : access == ArchiveAccess::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                     : SQLITE_OPEN_READWRITE;
  auto store = std::unique_ptr<SqliteStore>(new SqliteStore(OpenDatabase(path, mode)));
  // The comparison works only because OpenDatabase turns on extended result codes; the plain code
  // would be SQLITE_READONLY, which does not tell this case from others.
  if (access == ArchiveAccess::Read && store->FirstRead() == SQLITE_READONLY_ROLLBACK) {
    // A writer that stopped mid-transaction left its journal: the next
    // writer rolls it back to the last whole state, and only a writer may.
    // Do that first, as any addition would, then read.
    store.reset();
    {
      // The inner block closes this writing connection before the file is opened read-only again.
      // Its first read is what performs the rollback.
      SqliteStore mender(OpenDatabase(path, SQLITE_OPEN_READWRITE));
      if (mender.FirstRead() != SQLITE_OK) {
        throw ArchiveError(
            "left half-written by a program that stopped, and not to be mended here: " +
            std::string(sqlite3_errmsg(mender.db_)));
      }
    }
    store.reset(new SqliteStore(OpenDatabase(path, mode)));
  }
  // A new archive: large pages, whose B-trees take rows faster, and WAL
  // from its first transaction on, so that a writer killed in it leaves no
  // journal that only a writer could roll back. A file that is there keeps
  // its journal until it proves to be an archive.
  if (access != ArchiveAccess::Read && (!exists || info.st_size == 0)) {
    // The page size has to come first: it can no longer change once the database is in WAL mode.
    store->Exec("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL");
  }
  // Both settings belong to the connection, so each opening sets them. With WAL, NORMAL syncs at
  // checkpoints and not at each commit: a power cut may lose the last commits but leaves the
  // database whole. A negative cache size counts KiB, here 24 MiB.
  store->Exec("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -24576");
  return store;
}

// Must run outside a transaction, as SQLite refuses to switch to WAL inside one. The block around
// the query finalizes it first, so that no open read stands in the way of the switch.
void SqliteStore::Ready(ArchiveAccess access) {
  if (access == ArchiveAccess::Read) return;
  // WAL: readers go on while one writer writes; set once, kept in the file.
  bool wal = false;
  {
    Statement mode(*this, "PRAGMA journal_mode");
    wal = mode.Step() && mode.Text(0) == "wal";
  }
  if (!wal) Exec("PRAGMA journal_mode = WAL");
}

sqlite3* SqliteStore::OpenDatabase(const std::string& path, int mode) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's own locking, so one connection and its statements must not be used
  // by two threads at once. NOFOLLOW refuses a path with a symbolic link in it.
  const int flags = mode | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string what = db != nullptr ? sqlite3_errmsg(db) : "cannot be opened";
    // SQLite may hand back a connection even when opening fails, and it has to be closed. Closing
    // a null one does nothing.
    sqlite3_close(db);
    throw ArchiveError(what);
  }
  sqlite3_extended_result_codes(db, 1);
  // A lock held by another connection is waited for up to 60000 ms before a statement fails as
  // busy.
  sqlite3_busy_timeout(db, 60000);
  return db;
}

// Returns SQLite's code instead of throwing, because Open must tell a journal that needs a writer
// from success and from other failures.
int SqliteStore::FirstRead() {
  // The first read of the file meets a journal left behind, if any.
  return sqlite3_exec(db_, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
}

SqliteStore::SqliteStore(sqlite3* db) : db_(db) {}

SqliteStore::~SqliteStore() {
  // Statements must be finalized before the connection closes: sqlite3_close refuses while any is
  // left, and the member itself would be destroyed only after this body.
  statements_.clear();
  sqlite3_close(db_);
}

void SqliteStore::Fail(const std::string& what) const {
  throw ArchiveError(what + ": " + sqlite3_errmsg(db_));
}

void SqliteStore::Exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string what = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw ArchiveError(what);
  }
}

// Gives the statement of a slot, prepared on first use and reset on each. The SQL counts only the
// first time, so a slot number must go with one text throughout; NameId and FindStation share slot
// 0 with the same text. A second call for a slot ends whatever its earlier user was still reading.
SqliteStore::Statement& SqliteStore::Prepared(int which, const char* sql) {
  if (statements_.size() <= static_cast<std::size_t>(which)) {
    statements_.resize(static_cast<std::size_t>(which) + 1);
  }
  // The vector holds pointers, so growing it leaves the statements where they are. Apply depends
  // on this when it collects several references before using them.
  auto& slot = statements_[static_cast<std::size_t>(which)];
  if (!slot) slot = std::make_unique<Statement>(*this, sql);
  return slot->Reset();
}

// Gives 0 for a database with nothing in it, which UpgradeSchema can then fill from step 0. One
// that has objects but no meta is refused, so that a stranger's database is not changed.
int SqliteStore::SchemaVersion() {
  Statement tables(*this, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'meta'");
  tables.Step();
  if (tables.Int(0) == 0) {
    Statement any(*this, "SELECT COUNT(*) FROM sqlite_master");
    any.Step();
    if (any.Int(0) != 0) throw ArchiveError("not an archive: a database of something else");
    return 0;
  }
  Statement version(*this, "SELECT value FROM meta WHERE key = 'schema'");
  if (!version.Step()) throw ArchiveError("not an archive: no schema version");
  return static_cast<int>(version.Int(0));
}

void SqliteStore::UpgradeSchema(int from, int to) {
  // Runs the steps from up to but not including to: 1 to 3 runs steps 1 and 2, and equal versions
  // run none.
  for (int step = from; step < to; ++step) Exec(SchemaStep(step, kSqliteDialect));
}

// IMMEDIATE takes the write lock at once, so the wait for another writer happens here and not in
// the middle of the work. What is read afterwards, such as the highest beacon id, stays true until
// the commit.
void SqliteStore::BeginWrite() { Exec("BEGIN IMMEDIATE"); }
// A plain BEGIN takes no snapshot yet; the first read does. From then on, reads see one state
// until the transaction ends.
void SqliteStore::BeginRead() { Exec("BEGIN"); }
void SqliteStore::Commit() { Exec("COMMIT"); }
void SqliteStore::Rollback() noexcept {
  // SQLite ends a transaction by itself after some errors, a full disk among them. Autocommit is
  // then on again and there is nothing to roll back.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Finds a name's id or adds the name, so it needs a connection that may write. Table names cannot
// be bound as parameters, hence a text and a slot for each table; any table but "stations" means
// sources.
int SqliteStore::NameId(const char* table, const std::string& name) {
  const bool stations = std::strcmp(table, "stations") == 0;
  Statement& find = Prepared(stations ? 0 : 1, stations ? "SELECT id FROM stations WHERE name = ?"
                                                        : "SELECT id FROM sources WHERE name = ?");
  find.Bind(name);
  if (find.Step()) {
    const auto id = static_cast<int>(find.Int(0));
    // The id is read before the reset, which ends the row. Without the reset the half-read query
    // would keep its read open after the method returns.
    find.Reset();
    return id;
  }
  Statement& add = Prepared(stations ? 2 : 3, stations ? "INSERT INTO stations (name) VALUES (?)"
                                                       : "INSERT INTO sources (name) VALUES (?)");
  add.Bind(name).Run();
  // Relies on the id column being the table's rowid, which is what SQLite reports for the row just
  // inserted.
  return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

std::vector<int> SqliteStore::StationIds(const std::vector<std::string>& names) {
  std::vector<int> ids;
  for (const std::string& name : names) ids.push_back(NameId("stations", name));
  return ids;
}

std::vector<int> SqliteStore::SourceIds(const std::vector<std::string>& names) {
  std::vector<int> ids;
  for (const std::string& name : names) ids.push_back(NameId("sources", name));
  return ids;
}

// Unlike StationIds it adds nothing, so it also works on a read-only connection.
std::optional<int> SqliteStore::FindStation(const std::string& name) {
  Statement& find = Prepared(0, "SELECT id FROM stations WHERE name = ?");
  find.Bind(name);
  if (!find.Step()) return std::nullopt;
  const auto id = static_cast<int>(find.Int(0));
  find.Reset();
  return id;
}

std::string SqliteStore::NameOf(const char* table, int id) {
  const bool stations = std::strcmp(table, "stations") == 0;
  Statement& find = Prepared(stations ? 4 : 5, stations ? "SELECT name FROM stations WHERE id = ?"
                                                        : "SELECT name FROM sources WHERE id = ?");
  find.Bind(id);
  // An unknown id gives an empty name, not an error.
  std::string name = find.Step() ? find.Text(0) : std::string();
  find.Reset();
  return name;
}

std::string SqliteStore::StationName(int id) { return NameOf("stations", id); }
std::string SqliteStore::SourceName(int id) { return NameOf("sources", id); }

// Appends to each beacon the receptions beyond the one it already has, in time order. The ids must
// be distinct: the map keeps the first index of a repeated one, and the later copy would get
// nothing.
void SqliteStore::AddReceptions(std::vector<StoredBeacon>& beacons) {
  // Many beacons a statement, as their digests are looked up: most have
  // few further receptions, and a statement each would cost more.
  static const std::string kMany =
      "SELECT beacon_id, station_id, source_id, time_ms FROM receptions WHERE beacon_id IN (" +
      Params(kDigestsAtOnce) + ") ORDER BY beacon_id, time_ms, station_id, source_id";
  std::unordered_map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < beacons.size(); ++i) at.emplace(beacons[i].id, i);
  for (std::size_t from = 0; from < beacons.size(); from += kDigestsAtOnce) {
    Statement& further = Prepared(6, kMany.c_str());
    for (std::size_t i = 0; i < kDigestsAtOnce; ++i) {
      // The last chunk repeats its last beacon to fill the list.
      further.Bind(beacons[std::min(from + i, beacons.size() - 1)].id);
    }
    while (further.Step()) {
      beacons[at.at(further.Int(0))].receptions.push_back(
          {further.Int(3), static_cast<int>(further.Int(1)), static_cast<int>(further.Int(2))});
    }
  }
}

// Visits each stored beacon whose digest is asked for, with its first reception only;
// AddReceptions brings the rest. Equal digests do not prove equal bytes, so the bytes come along
// for comparing. A digest that stands in two chunks brings its rows twice. The callback must not
// call this method again, as that would reset the query it is being fed from.
void SqliteStore::ForEachWithDigests(std::span<const std::int32_t> digests,
                                     const std::function<void(StoredBeacon& row)>& visit) {
  // Many digests a statement: most of a large addition finds nothing, and
  // a statement each would cost more than the lookups.
  static const std::string kMany =
      "SELECT id, digest, time_ms, station_id, source_id, bytes FROM beacons WHERE digest IN (" +
      Params(kDigestsAtOnce) + ")";
  StoredBeacon row;
  for (std::size_t from = 0; from < digests.size(); from += kDigestsAtOnce) {
    Statement& find = Prepared(7, kMany.c_str());
    for (std::size_t i = 0; i < kDigestsAtOnce; ++i) {
      // The last chunk repeats its last digest to fill the list.
      find.Bind(digests[std::min(from + i, digests.size() - 1)]);
    }
    while (find.Step()) {
      // One row object serves all visits and each field is set anew, so the callback may move
      // parts out of it but must not keep a reference.
      row.id = find.Int(0);
      row.digest = static_cast<std::int32_t>(find.Int(1));
      row.receptions.assign(
          1, {find.Time(2), static_cast<int>(find.Int(3)), static_cast<int>(find.Int(4))});
      row.bytes = find.Bytes(5);
      visit(row);
    }
  }
}

std::int64_t SqliteStore::NextBeaconId() {
  // An empty table gives 0 and so a first id of 1. The number is not reserved: it holds only
  // within the write transaction in which it was read.
  Statement& last = Prepared(8, "SELECT COALESCE(MAX(id), 0) FROM beacons");
  last.Step();
  const std::int64_t next = last.Int(0) + 1;
  last.Reset();
  return next;
}

void SqliteStore::Apply(const ArchiveChanges& changes) {
  Statement& addBeacon =
      Prepared(9,
               "INSERT INTO beacons (id, digest, time_ms, station_id, source_id, bytes)"
               " VALUES (?, ?, ?, ?, ?, ?)");
  Statement& addReception = Prepared(
      10, "INSERT INTO receptions (beacon_id, station_id, source_id, time_ms) VALUES (?, ?, ?, ?)");
  Statement& setFirst =
      Prepared(11, "UPDATE beacons SET time_ms = ?, station_id = ?, source_id = ? WHERE id = ?");
  Statement& dropReceptions = Prepared(12, "DELETE FROM receptions WHERE beacon_id = ?");
  Statement& dropBeacon = Prepared(13, "DELETE FROM beacons WHERE id = ?");
  // Removals come before additions, so a beacon added under an id just removed is not deleted
  // again. Its receptions go with it, or they would be left for a beacon that is gone.
  for (const std::int64_t id : changes.removed) {
    dropReceptions.Reset().Bind(id).Run();
    dropBeacon.Reset().Bind(id).Run();
  }
  // Further receptions store their time as a plain integer, and both readers take it with Int,
  // without the NULL that stands for kNoTime in beacons.
  const auto add = [&](std::int64_t beacon, const StoredReception& r) {
    addReception.Reset().Bind(beacon).Bind(r.station).Bind(r.source).Bind(r.millis).Run();
  };
  for (const StoredBeacon& beacon : changes.added) {
    // An added beacon needs at least one reception. The first goes into the beacon's own row and
    // those from index 1 into receptions.
    const StoredReception& first = beacon.receptions.front();
    addBeacon.Reset()
        .Bind(beacon.id)
        .Bind(beacon.digest)
        .BindTime(first.millis)
        .Bind(first.station)
        .Bind(first.source)
        .Bind(beacon.bytes)
        .Run();
    for (std::size_t i = 1; i < beacon.receptions.size(); ++i) add(beacon.id, beacon.receptions[i]);
  }
  for (const ArchiveChanges::Reception& f : changes.firstChanged) {
    const StoredReception& r = f.reception;
    setFirst.Reset().BindTime(r.millis).Bind(r.station).Bind(r.source).Bind(f.beacon).Run();
  }
  for (const ArchiveChanges::Reception& f : changes.further) add(f.beacon, f.reception);
  // Signed, since a merge can remove more than it adds: 2 added and 5 removed change the total by
  // -3.
  const auto beacons = static_cast<std::int64_t>(changes.added.size()) -
                       static_cast<std::int64_t>(changes.removed.size());
  Prepared(14, "UPDATE meta SET value = value + ? WHERE key = 'beacons'").Bind(beacons).Run();
  Prepared(15, "UPDATE meta SET value = value + ? WHERE key = 'receptions'")
      .Bind(changes.receptionsAdded)
      .Run();
  // SQLite's min and max of several values give NULL if one is NULL, so coalesce puts the new time
  // in place of a missing old one. With first_ms 500 and a new 300 the result is 300; with
  // first_ms NULL it is min(300, 300). A change without a time keeps the old value. Spans only
  // widen here: removing beacons does not narrow them.
  Statement& station = Prepared(
      16,
      "UPDATE stations SET beacons = beacons + ?,"
      " first_ms = CASE WHEN ? IS NULL THEN first_ms ELSE min(coalesce(first_ms, ?), ?) END,"
      " last_ms = CASE WHEN ? IS NULL THEN last_ms ELSE max(coalesce(last_ms, ?), ?) END"
      " WHERE id = ?");
  for (const ArchiveChanges::StationChange& s : changes.stations) {
    station.Reset().Bind(s.beacons).BindTime(s.first).BindTime(s.first).BindTime(s.first);
    station.BindTime(s.last).BindTime(s.last).BindTime(s.last).Bind(s.station).Run();
  }
}

void SqliteStore::ForEachBeacon(const ArchiveRange& range, bool withReceptions,
                                const std::function<void(const StoredBeacon&)>& visit) {
  std::optional<int> station;
  if (range.station) {
    station = FindStation(*range.station);
    if (!station) return;  // a station that heard nothing
  }
  // The beacons in order, and their further receptions in the same order,
  // read side by side.
  const std::string heard = station
                                ? " AND (b.station_id = ?3 OR EXISTS (SELECT 1 FROM receptions h"
                                  " WHERE h.beacon_id = b.id AND h.station_id = ?3))"
                                : "";
  // Walks two queries in step. Both need the same conditions and the same beacon order: a
  // reception whose beacon the first query left out would never match, and all receptions after it
  // would be held up.
  const auto run = [&](const std::string& where, const std::string& order, bool bounded) {
    Statement beacons(*this, ("SELECT b.id, b.time_ms, b.station_id, b.source_id, b.bytes"
                              " FROM beacons b WHERE " +
                              where + heard + " ORDER BY " + order)
                                 .c_str());
    Statement further(*this, ("SELECT r.beacon_id, r.station_id, r.source_id, r.time_ms"
                              " FROM beacons b JOIN receptions r ON r.beacon_id = b.id WHERE " +
                              where + heard + " ORDER BY " + order + ", r.time_ms")
                                 .c_str());
    for (Statement* query : {&beacons, &further}) {
      if (bounded) {
        query->Bind(range.from.value_or(std::numeric_limits<std::int64_t>::min() + 1))
            .Bind(range.to.value_or(std::numeric_limits<std::int64_t>::max()));
      } else {
        // The zeros also make the condition ?1 = ?2 true in the query for beacons without a time.
        query->Bind(0).Bind(0);  // unused: the station is ?3
      }
      if (station) query->Bind(*station);
    }
    // Holds whether further stands on a row not yet used. Without receptions wanted, that query is
    // never stepped.
    bool more = withReceptions && further.Step();
    while (beacons.Step()) {
      StoredBeacon beacon;
      beacon.id = beacons.Int(0);
      beacon.receptions.push_back(
          {beacons.Time(1), static_cast<int>(beacons.Int(2)), static_cast<int>(beacons.Int(3))});
      beacon.bytes = beacons.Bytes(4);
      // Takes the receptions of this beacon and stops on the first row of a later one, which waits
      // there for its turn.
      while (more && further.Int(0) == beacon.id) {
        beacon.receptions.push_back(
            {further.Int(3), static_cast<int>(further.Int(1)), static_cast<int>(further.Int(2))});
        more = further.Step();
      }
      visit(beacon);
    }
  };
  run("b.time_ms BETWEEN ?1 AND ?2", "b.time_ms, b.id", true);
  // A NULL time fails BETWEEN, so beacons without a time need a run of their own. They come after
  // all the others, and only when neither end of the range is set.
  if (!range.from && !range.to) run("b.time_ms IS NULL AND ?1 = ?2", "b.id", false);
}

// Figures share the meta table with the keys schema, beacons and receptions, so a figure must not
// take one of those names.
std::optional<std::int64_t> SqliteStore::Figure(const std::string& name) {
  Statement find(*this, "SELECT value FROM meta WHERE key = ?");
  find.Bind(name);
  if (!find.Step()) return std::nullopt;
  return find.Int(0);
}

void SqliteStore::SetFigure(const std::string& name, std::optional<std::int64_t> value) {
  // No value removes the row, so that Figure gives nullopt again.
  if (!value) {
    Statement(*this, "DELETE FROM meta WHERE key = ?").Bind(name).Run();
    return;
  }
  Statement(*this,
            "INSERT INTO meta (key, value) VALUES (?, ?)"
            " ON CONFLICT (key) DO UPDATE SET value = excluded.value")
      .Bind(name)
      .Bind(*value)
      .Run();
}

ArchiveSummary SqliteStore::Summary() {
  ArchiveSummary summary;
  Statement meta(*this, "SELECT key, value FROM meta");
  while (meta.Step()) {
    if (meta.Text(0) == "beacons") summary.beacons = meta.Int(1);
    if (meta.Text(0) == "receptions") summary.receptions = meta.Int(1);
  }
  Statement first(*this, "SELECT MIN(time_ms) FROM beacons");
  // MIN passes over NULL, and on an empty table gives one row of NULL, which Time reads as
  // kNoTime.
  if (first.Step()) summary.first = first.Time(0);
  Statement stations(*this, "SELECT name, beacons, first_ms, last_ms FROM stations ORDER BY name");
  while (stations.Step()) {
    summary.stations.push_back(
        {stations.Text(0), stations.Int(1), stations.Time(2), stations.Time(3)});
    // The latest time comes from the stations and not from beacons, because it may belong to a
    // further reception.
    if (stations.Time(3) != kNoTime) summary.last = std::max(summary.last, stations.Time(3));
  }
  return summary;
}

std::string SqliteStore::IntegrityCheck() {
  // The check gives one row, "ok", or a row for each problem; several are joined with line breaks.
  Statement check(*this, "PRAGMA integrity_check");
  std::string result;
  while (check.Step()) result += (result.empty() ? "" : "\n") + check.Text(0);
  return result;
}

void SqliteStore::SetMaxPageCount(long long pages) {
  // The limit holds for this connection only and is not stored in the file.
  Exec("PRAGMA max_page_count = " + std::to_string(pages));
}

// Moves the WAL's content into the database file and cuts the WAL to no bytes. It cannot run
// inside this connection's own write transaction.
void SqliteStore::Checkpoint() { Exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

}  // namespace vormak
