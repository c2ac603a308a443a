#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/test_support.h"

namespace vormak::test {

// A stand-in of ours for a server that cannot run here: a Python script
// beside this file (PORT CONFIG LOG READY) on a free port of 127.0.0.1 below
// the ephemeral range, configured as the script says; every request it
// answered in its log.
class TestStandIn {
 public:
  // `port`: where it listens (0: a free port).
  TestStandIn(const std::string& script, const nlohmann::json& config, int port = 0);
  TestStandIn(const TestStandIn&) = delete;
  TestStandIn& operator=(const TestStandIn&) = delete;
  ~TestStandIn();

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

// "2025-03-14T10:00:00Z": a time as SatNOGS DB's answers give it, written
// apart from the program's own formatting.
std::string ApiTime(std::int64_t unixSeconds);

// SatNOGS DB's telemetry API and SIDS (satnogs_db_standin.py).
class TestSatnogsDb : public TestStandIn {
 public:
  explicit TestSatnogsDb(const nlohmann::json& config, int port = 0)
      : TestStandIn("satnogs_db_standin.py", config, port) {}
};

// CelesTrak's current element sets (celestrak_standin.py).
class TestCelestrak : public TestStandIn {
 public:
  explicit TestCelestrak(const nlohmann::json& config)
      : TestStandIn("celestrak_standin.py", config) {}
};

}  // namespace vormak::test
