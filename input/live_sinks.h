#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "decoding/beacon_decoder.h"
#include "input/file_source.h"

namespace vormak {

// Where a live session hands what it receives, besides its table. The
// session declares them; the recording, the archive and the publisher
// implement them.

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

}  // namespace vormak
