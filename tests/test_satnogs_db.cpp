/*
 * Runs a Python script as a child process in place of a real server and reads back what it was
 * asked. The constructor writes the configuration, then waits for the script to create a ready
 * file or to exit, trying up to five times. Configuration, log and ready file share one temporary
 * folder.
 */
#include "tests/test_satnogs_db.h"

#include <ctime>
#include <sstream>
#include <stdexcept>

#include "tests/test_kiss_server.h"

namespace vormak::test {

TestStandIn::TestStandIn(const std::string& name, const nlohmann::json& config, int port) {
  WriteFile(dir_ / "config.json", config.dump());
  const std::string script = DataPath("tests/" + name).string();
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A port given by the caller is kept through all attempts; only port 0 draws another one each
    // time.
    port_ = port != 0 ? port : FreePort();
    // A ready file left by an earlier attempt would end the next wait at once.
    std::filesystem::remove(dir_ / "ready");
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/python3", script, std::to_string(port_), (dir_ / "config.json").string(),
        LogPath().string(), (dir_ / "ready").string()});
    bool ended = false;
    WaitUntil(
        [&] {
          ended = server_->Wait(std::chrono::milliseconds(0)) != -1;
          return ended || std::filesystem::exists(dir_ / "ready");
        },
        std::chrono::seconds(10));
    if (!ended && std::filesystem::exists(dir_ / "ready")) return;
    // The port was taken between the probe and the bind: another one.
  }
  throw std::runtime_error(name + " did not start: " + server_->Err());
}

TestStandIn::~TestStandIn() = default;

std::vector<nlohmann::json> TestStandIn::Requests() const {
  std::vector<nlohmann::json> out;
  // No log yet means no requests, not an error.
  if (!std::filesystem::exists(LogPath())) return out;
  std::istringstream lines(ReadFile(LogPath()));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

std::string ApiTime(std::int64_t unixSeconds) {
  const std::time_t t = unixSeconds;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace vormak::test
