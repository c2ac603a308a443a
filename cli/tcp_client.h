#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "input/server_address.h"

namespace vormak::cli {

// SIGINT and SIGTERM, turned into a descriptor that waits can watch.
class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();
  int Fd() const;
  bool Raised() const;
  // The same, for what polls a flag (a transfer's progress).
  const std::atomic<bool>& RaisedFlag() const;
};

// A TCP connection to a KISS server, read without blocking the process
// against a stop signal.
class TcpConnection {
 public:
  // Connects to the first address of `server` that answers. Nothing when a
  // stop signal came first; `failure` says why there is no connection.
  static std::optional<TcpConnection> Connect(const ServerAddress& server, const StopSignals& stop,
                                              std::string& failure);
  TcpConnection(TcpConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TcpConnection& operator=(TcpConnection&&) = delete;
  ~TcpConnection();

  enum class Event { Data, Closed, Failed, Stopped, TimedOut };
  // Waits for bytes up to `timeout` (none: for ever) and reads them into
  // `buffer`; `received` says how many. `failure` says why on Failed.
  Event Read(std::span<std::uint8_t> buffer, std::size_t& received,
             std::optional<std::chrono::milliseconds> timeout, const StopSignals& stop,
             std::string& failure);

 private:
  explicit TcpConnection(int fd) : fd_(fd) {}
  int fd_;
};

// Waits `duration`, or less when a stop signal comes; false then.
bool WaitUnlessStopped(std::chrono::milliseconds duration, const StopSignals& stop);

}  // namespace vormak::cli
