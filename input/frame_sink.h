#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/framing_state.h"

namespace vormak {

// Where a beacon came from as its input says: a SatNOGS export line's
// observation id and station ("" where the input names none).
struct FrameOrigin {
  std::string_view observation;
  std::string_view station;
};

// Whoever takes the beacons a reader cuts from its input: the table, an
// archive's writer, a publisher. A reader only frames; each sink decides
// what a beacon is to it.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Whether the next beacon is wanted: a reader skips the work of one that
  // is not, and tells the sink with Refused.
  virtual bool Takes() const { return true; }
  virtual void Refused() {}
  // A beacon in `frame.FrameBuf`, received at `binaryMillis` where it came
  // with a binary time, else at the frame's current time.
  virtual void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
                      const FrameOrigin& origin) = 0;
};

// The record table as a sink: a beacon becomes its next record; a full
// table counts it as dropped.
class TableSink : public FrameSink {
 public:
  explicit TableSink(BeaconDecoder& table) : table_(table) {}
  bool Takes() const override { return !table_.TableFull(); }
  void Refused() override { table_.CountDropped(1); }
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin& /*origin*/) override {
    table_.DecodeBeaconFrom(frame, binaryMillis);
  }

 private:
  BeaconDecoder& table_;
};

// A beacon as the sinks that keep or send beacons take it: its bytes and
// reception time, read once from the frame.
struct ReceivedBeacon {
  BeaconBytes bytes;
  std::optional<std::int64_t> millis;
};
inline ReceivedBeacon ReceivedFrom(const FramingState& frame,
                                   std::optional<std::uint64_t> binaryMillis) {
  ReceivedBeacon beacon{{}, ReceptionMillis(frame, binaryMillis)};
  beacon.bytes.CopyFrom(frame.FrameBuf);
  return beacon;
}

// Hands every beacon to several sinks in turn, each asked whether it takes it.
class FrameSinks : public FrameSink {
 public:
  explicit FrameSinks(std::vector<FrameSink*> sinks) : sinks_(std::move(sinks)) {}
  bool Takes() const override {
    for (const FrameSink* sink : sinks_)
      if (sink->Takes()) return true;
    return false;
  }
  void Refused() override {
    for (FrameSink* sink : sinks_) sink->Refused();
  }
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin& origin) override {
    for (FrameSink* sink : sinks_) {
      if (sink->Takes()) {
        sink->Beacon(frame, binaryMillis, origin);
      } else {
        sink->Refused();
      }
    }
  }

 private:
  std::vector<FrameSink*> sinks_;
};

}  // namespace vormak
