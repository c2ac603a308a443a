#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/test_support.h"

namespace vormak::test {

// Our stand-in for SatNOGS DB (satnogs_db_standin.py beside this file) on a
// free port of 127.0.0.1 below the ephemeral range, configured as that
// file says; every request it answered in its log.
class TestSatnogsDb {
 public:
  // `port`: where it listens (0: a free port).
  explicit TestSatnogsDb(const nlohmann::json& config, int port = 0);
  TestSatnogsDb(const TestSatnogsDb&) = delete;
  TestSatnogsDb& operator=(const TestSatnogsDb&) = delete;
  ~TestSatnogsDb();

  // http://127.0.0.1:PORT
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The requests answered so far, oldest first.
  std::vector<nlohmann::json> Requests() const;
  // The log file, for looking into it as it grows.
  std::filesystem::path LogPath() const { return dir_ / "log.jsonl"; }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> server_;
};

}  // namespace vormak::test
