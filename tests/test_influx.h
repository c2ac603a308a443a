#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/child_process.h"
#include "tests/test_support.h"

namespace vormak::test {

// An InfluxDB server of a test's own (influxd from Debian's package): its
// configuration, data and write-ahead log in a temporary folder, HTTP on a
// free port below the ephemeral range, every other listener off.
class TestInflux {
 public:
  // `maxBodySize`: the largest request body it takes (0: its default);
  // `authentication`: logins required, user "admin" with Password().
  explicit TestInflux(std::uint64_t maxBodySize = 0, bool authentication = false);
  TestInflux(const TestInflux&) = delete;
  TestInflux& operator=(const TestInflux&) = delete;
  ~TestInflux();

  void Start();  // returns once it answers
  void Stop();
  // The server's process, while it runs.
  int Pid() const { return server_ ? server_->Pid() : -1; }

  // http://127.0.0.1:PORT/write?db=DB
  std::string WriteUrl(const std::string& database) const;
  // A query's answer as CSV (times in milliseconds); throws when it fails.
  std::string Query(const std::string& database, const std::string& query) const;
  void CreateDatabase(const std::string& database) const;
  // Line protocol written as it stands; the status.
  long Write(const std::string& database, const std::string& lines) const;
  static std::string Password() { return "dashboard-test"; }
  // The points of measurement "vormak1".
  std::uint64_t Points(const std::string& database) const;

 private:
  TempDir dir_;
  int port_ = 0;
  bool authentication_ = false;
  std::string Login() const;
  std::unique_ptr<ChildProcess> server_;
};

// The cells of a CSV answer: rows of fields split at commas outside quotes.
std::vector<std::vector<std::string>> CsvCells(const std::string& text);

}  // namespace vormak::test
