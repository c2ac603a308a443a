#include "archive/archive_schema.h"

#include <stdexcept>
#include <string_view>

namespace vormak {
namespace {

// {BIG}, {SERIAL}, {BLOB} and {KEYED} stand for the dialect's words.
constexpr std::string_view kSteps[] = {
    // 1: beacons with their first reception inline, the further ones apart.
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value {BIG} NOT NULL){KEYED};"
    "INSERT INTO meta VALUES ('schema', 1), ('beacons', 0), ('receptions', 0);"
    "CREATE TABLE stations (id {SERIAL}, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE sources (id {SERIAL}, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE beacons (id {BIG} PRIMARY KEY, digest INTEGER NOT NULL, time_ms {BIG},"
    " station_id INTEGER NOT NULL, source_id INTEGER NOT NULL, bytes {BLOB} NOT NULL);"
    "CREATE INDEX beacons_digest ON beacons (digest);"
    "CREATE INDEX beacons_time ON beacons (time_ms);"
    "CREATE TABLE receptions (beacon_id {BIG} NOT NULL, station_id INTEGER NOT NULL,"
    " source_id INTEGER NOT NULL, time_ms {BIG} NOT NULL,"
    " PRIMARY KEY (beacon_id, station_id, source_id, time_ms)){KEYED};",
    // 2: each station's beacons, first and last reception, kept as they change.
    "ALTER TABLE stations ADD COLUMN beacons {BIG} NOT NULL DEFAULT 0;"
    "ALTER TABLE stations ADD COLUMN first_ms {BIG};"
    "ALTER TABLE stations ADD COLUMN last_ms {BIG};"
    "CREATE TEMP TABLE heard AS SELECT station_id, id AS beacon_id, time_ms FROM beacons"
    " UNION ALL SELECT station_id, beacon_id, time_ms FROM receptions;"
    "UPDATE stations SET"
    " beacons = (SELECT COUNT(DISTINCT beacon_id) FROM heard WHERE station_id = stations.id),"
    " first_ms = (SELECT MIN(time_ms) FROM heard WHERE station_id = stations.id),"
    " last_ms = (SELECT MAX(time_ms) FROM heard WHERE station_id = stations.id);"
    "DROP TABLE heard;"
    "UPDATE meta SET value = 2 WHERE key = 'schema';",
};

}  // namespace

std::string SchemaStep(int step, const SqlDialect& dialect) {
  if (step < 0 || step >= static_cast<int>(std::size(kSteps))) {
    throw std::out_of_range("no schema step " + std::to_string(step));
  }
  const std::pair<std::string_view, std::string_view> words[] = {
      {"{BIG}", dialect.bigInteger},
      {"{SERIAL}", dialect.serialKey},
      {"{BLOB}", dialect.blob},
      {"{KEYED}", dialect.keyedTable},
  };
  const std::string_view text = kSteps[step];
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [token, word] : words) {
      if (text.substr(i, token.size()) == token) {
        out += word;
        i += token.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace vormak
