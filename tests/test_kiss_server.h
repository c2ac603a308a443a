#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "tests/test_support.h"

namespace vormak::test {

// One client of the test server, driven step by step from the test.
class ServerClient {
 public:
  explicit ServerClient(int fd) : fd_(fd) {}
  ServerClient(ServerClient&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ServerClient& operator=(ServerClient&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~ServerClient();

  // Sends `bytes` in pieces of `piece` bytes, each its own write.
  void Send(const Bytes& bytes, std::size_t piece = SIZE_MAX);
  void Close();  // in order
  void Reset();  // a broken connection

 private:
  int fd_;
};

// A KISS TCP server of our own on the loopback, for faults no real server
// makes on purpose.
class TestKissServer {
 public:
  explicit TestKissServer(int port = 0);  // 0: a free port
  TestKissServer(const TestKissServer&) = delete;
  TestKissServer& operator=(const TestKissServer&) = delete;
  ~TestKissServer();

  int Port() const { return port_; }
  std::optional<ServerClient> Accept(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port nothing listens on at the moment.
int FreePort();

}  // namespace vormak::test
