/*
 * Splits the arriving bytes at FENDs and takes each frame first to the recording, then through the
 * reader to the table and the other sinks. The reader gets a frame's bytes as they come but its
 * closing FEND only from EndFrame, after the write, so a frame whose write failed is not decoded.
 * Writes set a sync deadline that Tick serves. The first failure stays in failure_, and Feed and
 * Tick then return it without further work. The free functions at the end build KISS frames, retry
 * delays and status texts.
 */
#include "input/live_session.h"

#include <algorithm>
#include <cstring>

#include "decoding/reception_time.h"

namespace vormak {

LiveSession::LiveSession(BeaconDecoder& decoder, FrameRecording* recording, LiveListener& listener,
                         std::vector<BeaconSink*> beacons, const std::vector<FrameSink*>& frames)
    : decoder_(decoder),
      recording_(recording),
      listener_(listener),
      table_(decoder),
      arriving_(std::move(beacons)),
      sinks_([&] {
        // These point at the session's own members, and reader_ refers to sinks_ in turn; the
        // caller's sinks must outlive the session.
        std::vector<FrameSink*> all = {&table_, &arriving_};
        all.insert(all.end(), frames.begin(), frames.end());
        return all;
      }()),
      reader_(decoder, sinks_) {}

WriteFailure LiveSession::Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMillis) {
  if (failure_) return failure_;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  while (p < end) {
    const auto* fend =
        static_cast<const std::uint8_t*>(std::memchr(p, kFend, static_cast<std::size_t>(end - p)));
    const std::uint8_t* const segmentEnd = fend != nullptr ? fend : end;
    if (segmentEnd > p) {
      const std::span<const std::uint8_t> segment(p, segmentEnd);
      reader_.Feed(segment);  // bytes before the first FEND it drops itself
      if (inFrame_) FrameBytes(segment);
      if (failure_) return failure_;
    }
    if (fend == nullptr) break;
    // Only a frame with bytes goes through EndFrame, which feeds the FEND itself. A connection's
    // first FEND and back-to-back FENDs go straight to the reader and add nothing to the
    // recording.
    if (inFrame_ && frameRaw_ > 0) {
      if (WriteFailure failure = EndFrame(nowMillis)) return failure;
    } else {
      reader_.Feed({fend, 1});
    }
    inFrame_ = true;
    p = fend + 1;
  }
  return std::nullopt;
}

void LiveSession::FrameBytes(std::span<const std::uint8_t> bytes) {
  frameRaw_ += bytes.size();
  if (recording_ == nullptr) return;
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  if (held_.size() < kHeldFrameBytes) return;
  // A frame this long is no beacon: it goes to the recording as it comes,
  // and is cut off again if it never ends.
  if (!spilled_) {
    // The size is taken before the opening FEND is added, so truncating to it removes that FEND
    // too.
    frameStart_ = recording_->Size();
    held_.insert(held_.begin(), kFend);
    spilled_ = true;
  }
  if (WriteFailure failure = recording_->Append(held_)) Fail(failure);
  held_.clear();
}

WriteFailure LiveSession::EndFrame(std::uint64_t nowMillis) {
  // Must be asked before the FEND is fed, while the frame is still open in the reader.
  const bool beacon = IsBeaconLength(reader_.OpenFrameLength());
  if (beacon && !timeSinceBeacon_) {
    decoder_.SetCurrentTimeMillis(nowMillis);
  }
  if (recording_ != nullptr) {
    std::vector<std::uint8_t> out;
    // Time frame and beacon go out in one write. A beacon is at most 276 raw bytes even if fully
    // escaped, so it is never spilled and the time frame cannot land inside a frame already begun.
    if (beacon && !timeSinceBeacon_) AppendKissFrame(out, TimeFrame(nowMillis));
    if (!spilled_) out.push_back(kFend);
    out.insert(out.end(), held_.begin(), held_.end());
    out.push_back(kFend);
    if (WriteFailure failure = Write(out, nowMillis)) return failure;
  }
  held_.clear();
  spilled_ = false;
  frameRaw_ = 0;

  // The reader does not report what became of a frame, so the counts before and after the FEND
  // tell.
  const int recordsBefore = decoder_.RecordCount();
  const std::uint64_t timesBefore = reader_.TimeFrames();
  static constexpr std::uint8_t kEnd = kFend;
  arriving_.SetNow(nowMillis);
  reader_.Feed({&kEnd, 1});
  if (beacon) {
    ++beacons_;
    timeSinceBeacon_ = false;
    if (decoder_.RecordCount() > recordsBefore) {
      listener_.RecordAdded(decoder_.Record(decoder_.RecordCount()));
    } else {
      listener_.BeaconDropped();
    }
  } else if (reader_.TimeFrames() != timesBefore) {
    // Holds until the next beacon: after time, beacon, beacon, the first takes the received time
    // and the second the clock.
    timeSinceBeacon_ = true;
  }
  return std::nullopt;
}

WriteFailure LiveSession::Write(std::span<const std::uint8_t> bytes, std::uint64_t nowMillis) {
  if (WriteFailure failure = recording_->Append(bytes)) return Fail(failure);
  // Later writes leave the deadline alone: a first write at 1000 ms makes the sync due at 11000,
  // whatever follows.
  if (!unsynced_) {
    unsynced_ = true;
    syncAt_ = nowMillis + kSyncIntervalMillis;
  }
  return Tick(nowMillis);
}

WriteFailure LiveSession::Tick(std::uint64_t nowMillis) {
  if (failure_) return failure_;
  // unsynced_ is set only by Write, so past this line recording_ is not null.
  if (!unsynced_ || nowMillis < syncAt_) return std::nullopt;
  unsynced_ = false;
  if (WriteFailure failure = recording_->Sync()) return Fail(failure);
  return std::nullopt;
}

std::optional<std::uint64_t> LiveSession::NextSyncAt() const {
  if (!unsynced_ || failure_) return std::nullopt;
  return syncAt_;
}

std::uint64_t LiveSession::ConnectionLost() {
  const std::uint64_t cut = inFrame_ ? frameRaw_ : 0;
  // spilled_ implies a recording; a frame still in held_ never reached it and needs no cut.
  if (spilled_ && !failure_) {
    if (WriteFailure failure = recording_->Truncate(frameStart_)) Fail(failure);
  }
  reader_.AbandonFrame();
  inFrame_ = false;
  frameRaw_ = 0;
  held_.clear();
  spilled_ = false;
  return cut;
}

WriteFailure LiveSession::End() {
  // Drops the open frame first, as Finish would otherwise process it as a last frame.
  ConnectionLost();
  reader_.Finish();
  if (failure_) return failure_;
  if (recording_ != nullptr) {
    unsynced_ = false;
    if (WriteFailure failure = recording_->Sync()) return Fail(failure);
  }
  return std::nullopt;
}

WriteFailure LiveSession::Fail(WriteFailure failure) {
  if (!failure_) failure_ = failure;
  return failure_;
}

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
  out.push_back(kFend);
  // Escaping keeps FEND out of the contents: C0 DB becomes C0 DB DC DB DD C0.
  for (const std::uint8_t b : frame) {
    if (b == kFend) {
      out.insert(out.end(), {kFesc, kTfend});
    } else if (b == kFesc) {
      out.insert(out.end(), {kFesc, kTfesc});
    } else {
      out.push_back(b);
    }
  }
  out.push_back(kFend);
}

std::vector<std::uint8_t> TimeFrame(std::uint64_t millis) {
  std::vector<std::uint8_t> frame = {9};
  // High byte first: 1000 ms gives 09, six zero bytes, 03 E8.
  for (int shift = 56; shift >= 0; shift -= 8) {
    frame.push_back(static_cast<std::uint8_t>(millis >> shift));
  }
  return frame;
}

int ReconnectBackoff::NextDelaySeconds() {
  constexpr int kLongest = 30;
  // Gives 1, 2, 4, 8, 16, then 30; testing the count first also keeps the shift small.
  const int delay = failures_ >= 5 ? kLongest : std::min(1 << failures_, kLongest);
  ++failures_;
  return delay;
}

std::string ConnectedText(const std::string& server) { return "connected to " + server; }

std::string ConnectionLostText(const std::string& server, const std::string& reason,
                               int delaySeconds) {
  return "connection to " + server + " lost: " + reason + "; trying again in " +
         std::to_string(delaySeconds) + " s";
}

std::string CannotConnectText(const std::string& server, const std::string& reason,
                              int delaySeconds) {
  return "cannot connect to " + server + ": " + reason + "; trying again in " +
         std::to_string(delaySeconds) + " s";
}

std::string CutFrameText(std::uint64_t bytes) {
  return "a frame cut off after " + std::to_string(bytes) +
         " bytes by the lost connection was neither recorded nor decoded";
}

std::string LiveStatusText(const std::string& server, std::uint64_t beacons,
                           const std::string& lastTime) {
  std::string text = ConnectedText(server) + ", " + std::to_string(beacons) +
                     (beacons == 1 ? " beacon" : " beacons");
  // Takes the clock part of "2024-05-01 10:49:19"; the length test keeps substr from throwing on a
  // short or empty time, which is left out.
  const std::string time = lastTime.size() > 11 ? lastTime.substr(11, 8) : std::string();
  if (!time.empty()) text += ", last " + time;
  return text;
}

}  // namespace vormak
