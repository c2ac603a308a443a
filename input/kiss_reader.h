#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "input/file_source.h"
#include "input/frame_sink.h"

namespace vormak {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// Cuts a KISS byte stream into frames and hands each beacon to its sink.
//
// Every FEND ends the frame in progress and begins the next one; bytes
// before the first FEND are not part of any frame and empty frames are
// skipped. Frames of 137 or 138 bytes are beacons. A 9-byte frame with
// command byte 9 carries a binary reception time; any other frame that
// holds a year "20dd" in text is a reception-time text.
//
// The stream can arrive in pieces of any size. A frame is looked at where it
// lies in the piece: its length, escapes and year are counted on the raw
// bytes, and only a frame the decoder needs is unescaped. Of a frame that
// runs across pieces only the first raw bytes that make its first 512 are
// kept, so memory stays bounded for any input. The state's frame buffer is
// brought up to date for beacons the sink takes and, by Finish, for the
// last frame.
class KissReader {
 public:
  // `insideFrame`: the stream starts just after a FEND, as the second part of
  // a file read side by side does.
  KissReader(FramingState& state, FrameSink& sink, bool insideFrame = false)
      : state_(state), sink_(sink), seenFend_(insideFrame) {}
  // Into a table, which is its own framing state.
  explicit KissReader(BeaconDecoder& decoder, bool insideFrame = false)
      : ownTable_(decoder), state_(decoder), sink_(*ownTable_), seenFend_(insideFrame) {}
  KissReader(const KissReader&) = delete;
  KissReader& operator=(const KissReader&) = delete;

  void Feed(std::span<const std::uint8_t> bytes);
  // Processes a last frame that the end of the stream cut off and leaves the
  // frame buffer holding the last frame.
  void Finish();

  // For joining a file read in parts: whether a reception time was met, how
  // many beacons the sink took before the first one, and whether any frame was.
  bool SawTime() const { return sawTime_; }
  int RecordsBeforeTime() const { return recordsBeforeTime_; }
  bool SawFrame() const { return lastLength_ > 0; }

  // For a live stream, which arrives a frame at a time: the length the frame
  // in progress would have if a FEND ended it now, how many reception-time
  // frames were met so far, and dropping the frame in progress when the
  // stream breaks off (what follows is read as after the start of a stream).
  std::uint64_t OpenFrameLength() const { return carrying_ ? carriedLength_ - pairs_ : 0; }
  std::uint64_t TimeFrames() const { return timeFrames_; }
  void AbandonFrame();

 private:
  static constexpr std::size_t kKept = 512;
  // Raw bytes enough for the first 512 unescaped ones.
  static constexpr std::size_t kRawKept = 2 * kKept + 2;

  // A frame as it lies in the stream: its first raw bytes, and what the
  // whole of it counts.
  struct RawFrame {
    std::span<const std::uint8_t> head;  // at most kRawKept raw bytes
    std::uint64_t rawLength = 0;
    std::uint64_t pairs = 0;  // FESC TFEND and FESC TFESC, one byte each unescaped
    std::uint64_t Length() const { return rawLength - pairs; }
  };

  void EndFrame(const RawFrame& frame);
  void Carry(const std::uint8_t* p, const std::uint8_t* end);
  void CheckSeam(const std::uint8_t* p, const std::uint8_t* end);
  void KeepSeam(const std::uint8_t* frameStart, const std::uint8_t* end);
  // The first unescaped bytes of a frame, up to 512.
  std::span<const std::uint8_t> Unescape(const RawFrame& frame);

  std::optional<TableSink> ownTable_;
  FramingState& state_;
  FrameSink& sink_;
  bool seenFend_;

  // What the frame in progress has counted so far.
  bool year_ = false;
  std::uint64_t pairs_ = 0;
  // A frame carried over from earlier pieces.
  bool carrying_ = false;
  bool fescAtEnd_ = false;  // its last byte so far is a FESC
  std::uint64_t carriedLength_ = 0;
  std::array<std::uint8_t, kRawKept> carried_{};
  std::array<std::uint8_t, 3> seam_{};  // its last raw bytes, for a year across pieces
  std::size_t seamLength_ = 0;

  std::array<std::uint8_t, kKept> unescaped_{};

  // The last frame, for the frame buffer at the end.
  RawFrame last_;
  std::uint64_t lastLength_ = 0;
  std::array<std::uint8_t, kRawKept> lastCopy_{};

  // A binary reception time is written out only when a record or the end
  // needs it: logs of beacons alone carry one before every frame.
  void WritePendingTime();
  void WriteOwedTime();
  bool timePending_ = false;
  std::uint64_t pendingMillis_ = 0;
  // A binary time given to beacons while its text is not yet the decoder's:
  // it is written once when the piece ends, not for every beacon.
  bool textOwed_ = false;
  std::uint64_t binaryMillis_ = 0;

  bool sawTime_ = false;
  int recordsBeforeTime_ = 0;
  std::uint64_t timeFrames_ = 0;
};

inline bool IsBeaconLength(std::uint64_t n) { return n == 137 || n == 138; }

// Reads a KISS log. Large files are read in parts side by side, one a core
// up to twelve, with the same result as one pass.
ReadFailure ReadKissFile(const std::string& path, BeaconDecoder& decoder,
                         ReadWatch* watch = nullptr);
// Reads a KISS log in one pass, handing its beacons to `sink`.
ReadFailure ReadKissFile(const std::string& path, FramingState& state, FrameSink& sink,
                         ReadWatch* watch = nullptr);

// Reads a KISS log in two parts split at the first FEND from `splitAt` on;
// 0 reads it in one pass. For tests that hold the parts to one pass.
ReadFailure ReadKissFileSplitAt(const std::string& path, BeaconDecoder& decoder,
                                std::uint64_t splitAt);
// The same in parts split at the first FEND from each of `splits` on.
ReadFailure ReadKissFileInParts(const std::string& path, BeaconDecoder& decoder,
                                const std::vector<std::uint64_t>& splits);

}  // namespace vormak
