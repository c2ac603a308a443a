#pragma once

#include <string>

#include "tests/test_support.h"

namespace vormak::test {

// A PostgreSQL server of a test's own: a new cluster in a temporary folder
// (initdb and pg_ctl from Debian's packages), on a free port below the
// ephemeral range, its Unix socket in that folder, logins by password.
// Run as the "postgres" user when the test runs as root, as initdb wants.
class TestPostgres {
 public:
  // `sharedBuffersMb`: the server's buffer cache; benchmarks want more.
  explicit TestPostgres(int sharedBuffersMb = 64);
  TestPostgres(const TestPostgres&) = delete;
  TestPostgres& operator=(const TestPostgres&) = delete;
  ~TestPostgres();  // stops it

  // A new, empty database, as a URI without its password.
  std::string NewDatabase();
  // The URI of `database`, over the socket in the folder.
  std::string Uri(const std::string& database) const;
  const std::string& Password() const { return password_; }
  void Stop();
  void Start();

 private:
  void Run(const std::vector<std::string>& command) const;

  TempDir dir_;
  std::string bin_;
  int port_ = 0;
  std::string password_ = "mission-archive-test";
  int databases_ = 0;
  bool running_ = false;
};

// The one server of a test program, started when first asked for; sets
// PGPASSWORD for this process and the programs it starts.
TestPostgres& SharedPostgres();

}  // namespace vormak::test
