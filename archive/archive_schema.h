#pragma once

#include <string>

namespace vormak {

// The words the engines spell differently; the schema itself is one.
struct SqlDialect {
  const char* bigInteger;  // a 64-bit whole number
  const char* serialKey;   // a key the engine numbers as rows come
  const char* blob;        // bytes
  const char* keyedTable;  // after a table kept in its key's order
};
inline constexpr SqlDialect kSqliteDialect{"INTEGER", "INTEGER PRIMARY KEY", "BLOB",
                                           " WITHOUT ROWID"};
inline constexpr SqlDialect kPostgresDialect{"BIGINT", "SERIAL PRIMARY KEY", "BYTEA", ""};

// The statements that bring the schema from version `step` to `step + 1`
// (0 to kArchiveSchema - 1), in the engine's words.
std::string SchemaStep(int step, const SqlDialect& dialect);

}  // namespace vormak
