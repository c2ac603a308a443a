#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "input/kiss_reader.h"
#include "input/live_sinks.h"

namespace vormak {

// What a front end hears from a live session.
class LiveListener {
 public:
  virtual ~LiveListener() = default;
  // A beacon was decoded into the table; it is its last record.
  virtual void RecordAdded(const BeaconRecord& /*record*/) {}
  // A beacon found the table full: it is recorded but not in the table.
  virtual void BeaconDropped() {}
};

// Decodes a KISS stream as it arrives from a modem's KISS TCP server, and
// records it. It only reads what it is fed, with the time it arrived; the
// transports bring the bytes.
//
// The stream is read exactly as a KISS log is. Every complete frame is
// appended to the recording (as it came, between FENDs) before it is
// decoded, so reading the recording later gives the same table. A beacon
// takes the last reception-time frame received since the beacon before it;
// with none, the clock when its closing FEND arrived, which also goes into
// the recording as a binary time frame just before the beacon.
class LiveSession {
 public:
  // `recording` may be null: decode only. `beacons` hear of every beacon,
  // `frames` take each as the reader cuts it, frame and all. None of them
  // is owned.
  LiveSession(BeaconDecoder& decoder, FrameRecording* recording, LiveListener& listener,
              std::vector<BeaconSink*> beacons = {}, const std::vector<FrameSink*>& frames = {});

  // Bytes received at `nowMillis` (milliseconds since 1970, UTC). A failure
  // to record ends the session: nothing more is read.
  WriteFailure Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMillis);

  // The connection broke off. A frame it cut off is neither recorded nor
  // decoded; returns how many of its bytes were dropped. The next connection
  // starts as a new stream.
  std::uint64_t ConnectionLost();

  // Syncs the recording when due; call it now and then while the stream is
  // quiet. The recording is synced at least every 10 s while frames arrive.
  WriteFailure Tick(std::uint64_t nowMillis);
  // When Tick next has work, if ever.
  std::optional<std::uint64_t> NextSyncAt() const;

  // Ends the session: a frame in progress is dropped, the recording synced.
  WriteFailure End();

  // Beacons received this session, whether the table had room or not.
  std::uint64_t Beacons() const { return beacons_; }
  const std::optional<std::string>& Failure() const { return failure_; }

  static constexpr std::uint64_t kSyncIntervalMillis = 10000;
  // Raw bytes of a frame kept in memory; a longer frame goes to the
  // recording in pieces as it arrives.
  static constexpr std::size_t kHeldFrameBytes = 64 << 10;

 private:
  void FrameBytes(std::span<const std::uint8_t> bytes);
  WriteFailure EndFrame(std::uint64_t nowMillis);
  WriteFailure Write(std::span<const std::uint8_t> bytes, std::uint64_t nowMillis);
  WriteFailure Fail(WriteFailure failure);

  BeaconDecoder& decoder_;
  FrameRecording* recording_;
  LiveListener& listener_;
  // The reader hands each beacon to the table and the beacon sinks alike.
  TableSink table_;
  ArrivingBeacons arriving_;
  FrameSinks sinks_;
  KissReader reader_;

  bool inFrame_ = false;        // a FEND was met on this connection
  std::uint64_t frameRaw_ = 0;  // raw bytes of the frame in progress
  std::vector<std::uint8_t> held_;
  bool spilled_ = false;  // its start is in the recording already
  std::uint64_t frameStart_ = 0;
  bool timeSinceBeacon_ = false;

  bool unsynced_ = false;
  std::uint64_t syncAt_ = 0;
  std::uint64_t beacons_ = 0;
  std::optional<std::string> failure_;
};

// A KISS frame as it stands in a log: FEND, the escaped bytes, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);
// The binary reception-time frame: command 9, then the milliseconds since
// 1970 as a big-endian 64-bit number.
std::vector<std::uint8_t> TimeFrame(std::uint64_t millis);

// Waits between attempts to reach a server: 1, 2, 4 ... 30 s, from 1 again
// after a connection succeeded.
class ReconnectBackoff {
 public:
  int NextDelaySeconds();
  void Connected() { failures_ = 0; }

 private:
  int failures_ = 0;
};

// Status texts, the same in both front ends.
std::string ConnectedText(const std::string& server);
std::string ConnectionLostText(const std::string& server, const std::string& reason,
                               int delaySeconds);
std::string CannotConnectText(const std::string& server, const std::string& reason,
                              int delaySeconds);
std::string CutFrameText(std::uint64_t bytes);
// "connected to HOST:PORT, 12 beacons, last 10:49:19"; `lastTime` is the
// reception time of the last beacon, if any.
std::string LiveStatusText(const std::string& server, std::uint64_t beacons,
                           const std::string& lastTime);

}  // namespace vormak
