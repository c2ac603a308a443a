/*
 * Works out what a KISS log should give and compares a decoder with it. Each frame is unescaped
 * into its own vector and may store a beacon, set the timestamp or do neither, and its length and
 * first 512 bytes are kept as reader state. Beacon contents go through BeaconDecoder itself, so a
 * comparison tests the framing, times and state rather than the conversion of channel values.
 */
#include "tests/reference_kiss.h"

#include <algorithm>

#include "decoding/reception_time.h"
#include "input/kiss_reader.h"

namespace vormak::test {
namespace {

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

PlainReading ReadPlainly(const std::vector<std::uint8_t>& log, std::string timestamp) {
  PlainReading out;
  out.timestamp = std::move(timestamp);
  BeaconDecoder decoder;
  const auto first = std::find(log.begin(), log.end(), kFend);
  if (first == log.end()) return out;
  std::vector<std::uint8_t> raw;
  const auto finishFrame = [&] {
    std::vector<std::uint8_t> frame;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Only a complete escape pair is replaced. A FESC before another byte, or at the end of the
      // frame, is kept as data.
      if (raw[i] == kFesc && i + 1 < raw.size() && (raw[i + 1] == kTfend || raw[i + 1] == kTfesc)) {
        frame.push_back(raw[i + 1] == kTfend ? kFend : kFesc);
        ++i;
      } else {
        frame.push_back(raw[i]);
      }
    }
    raw.clear();
    // Two FENDs in a row enclose nothing, and such a gap must leave the last frame's length and
    // buffer as they were.
    if (frame.empty()) return;
    out.frameLength = static_cast<std::int64_t>(frame.size());
    // Clearing first keeps bytes of a longer frame from showing behind a shorter one. The length
    // still records the full size when only 512 bytes fit.
    std::fill(out.frameBuffer.begin(), out.frameBuffer.end(), 0);
    const std::size_t kept = std::min<std::size_t>(frame.size(), 512);
    std::copy_n(frame.begin(), kept, out.frameBuffer.begin());
    bool year = false;
    for (std::size_t i = 0; i + 3 < frame.size(); ++i) {
      year = year || (frame[i] == '2' && frame[i + 1] == '0' && IsDigit(frame[i + 2]) &&
                      IsDigit(frame[i + 3]));
    }
    if (frame.size() == 137 || frame.size() == 138) {
      // A beacon takes the latest time read before it, so the order of frames in the log matters.
      decoder.CurrentTimestamp = out.timestamp;
      decoder.FrameLen = out.frameLength;
      decoder.FrameBuf.StoreFrame(1, frame);
      decoder.DecodeBeacon();
    } else if (frame.size() == 9 && frame[0] == 9) {
      std::uint64_t millis = 0;
      // The eight bytes are big-endian milliseconds: a 1 followed by a 0 at the end makes 256.
      for (std::size_t i = 1; i < 9; ++i) millis = millis << 8 | frame[i];
      out.timestamp = FormatUnixMillisUtc(millis);
    } else if (year) {
      // The first byte is not part of the text. The year test needs four bytes, so begin + 1 is
      // within the frame.
      out.timestamp.assign(frame.begin() + 1, frame.begin() + static_cast<std::ptrdiff_t>(kept));
    }
  };
  for (auto it = first + 1; it != log.end(); ++it) {
    if (*it == kFend) {
      finishFrame();
    } else {
      raw.push_back(*it);
    }
  }
  // A log may end without a closing FEND; after one, raw is empty and this does nothing.
  finishFrame();
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    const BeaconRecord record = decoder.Record(r);
    out.rxTimes.push_back(record.RxTime);
    out.values.push_back(record.Values);
  }
  return out;
}

bool Matches(const BeaconDecoder& decoder, const PlainReading& expected) {
  if (decoder.RecordCount() != static_cast<int>(expected.values.size())) return false;
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    const auto i = static_cast<std::size_t>(r - 1);
    if (decoder.Record(r).RxTime != expected.rxTimes[i]) return false;
    if (decoder.Record(r).Values != expected.values[i]) return false;
  }
  if (decoder.CurrentTimestamp != expected.timestamp) return false;
  if (decoder.FrameLen != expected.frameLength) return false;
  // Buffer positions count from 1 and the vector from 0.
  for (int pos = 1; pos <= 512; ++pos) {
    if (decoder.FrameBuf[pos] != expected.frameBuffer[static_cast<std::size_t>(pos - 1)]) {
      return false;
    }
  }
  return true;
}

}  // namespace vormak::test
