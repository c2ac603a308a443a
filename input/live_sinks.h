#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "input/file_source.h"
#include "input/frame_sink.h"

namespace vormak {

// Where a live session hands what it receives: the recording takes the
// frames as they came; the table, the archive and the publisher take each
// beacon as the reader cuts it.

// The frames as they came: a KISS log that grows.
class FrameRecording {
 public:
  virtual ~FrameRecording() = default;
  // Appends `bytes` in one write, so a crash never loses a frame that was
  // handed over.
  virtual WriteFailure Append(std::span<const std::uint8_t> bytes) = 0;
  // What was appended reaches the disk.
  virtual WriteFailure Sync() = 0;
  // Cuts off what was appended after `size` bytes: a frame that never ended.
  virtual WriteFailure Truncate(std::uint64_t size) = 0;
  virtual std::uint64_t Size() const = 0;
};

// Every beacon received, whether the table has room for it or not: its
// bytes, its reception time (milliseconds since 1970 UTC; none when it has
// none) and when it arrived.
class BeaconSink {
 public:
  virtual ~BeaconSink() = default;
  virtual void BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                              std::uint64_t nowMillis) = 0;
};

// Beacon sinks as one sink of a reader: each beacon read once from the
// frame, handed to each with the time it arrived.
class ArrivingBeacons : public FrameSink {
 public:
  explicit ArrivingBeacons(std::vector<BeaconSink*> sinks) : sinks_(std::move(sinks)) {}
  void SetNow(std::uint64_t nowMillis) { now_ = nowMillis; }
  bool Takes() const override { return !sinks_.empty(); }
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin& /*origin*/) override {
    const ReceivedBeacon beacon = ReceivedFrom(frame, binaryMillis);
    for (BeaconSink* sink : sinks_) sink->BeaconReceived(beacon.bytes, beacon.millis, now_);
  }

 private:
  std::vector<BeaconSink*> sinks_;
  std::uint64_t now_ = 0;
};

}  // namespace vormak
