#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "decoding/beacon_decoder.h"
#include "input/file_source.h"

namespace vormak {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// Cuts a KISS byte stream into frames and hands each to the decoder.
//
// Every FEND ends the frame in progress and begins the next one; bytes
// before the first FEND are not part of any frame and empty frames are
// skipped. Frames of 137 or 138 bytes are beacons. A 9-byte frame with
// command byte 9 carries a binary reception time; any other frame that
// holds a year "20dd" in text is a reception-time text.
//
// The stream can arrive in pieces of any size; only the first 512 bytes of
// a frame are kept, so memory stays bounded for any input.
class KissReader {
 public:
  explicit KissReader(BeaconDecoder& decoder) : decoder_(decoder) {}

  void Feed(std::span<const std::uint8_t> bytes);
  // Processes a last frame that the end of the stream cut off.
  void Finish();

 private:
  void FeedFrameBytes(const std::uint8_t* p, const std::uint8_t* end);
  void Append(const std::uint8_t* p, std::size_t n);
  void AppendByte(std::uint8_t b) { Append(&b, 1); }
  void Remember(const std::uint8_t* p, std::size_t n);
  void EndFrame();
  void ProcessFrame();

  static constexpr std::size_t kKept = 512;

  BeaconDecoder& decoder_;
  bool seenFend_ = false;
  bool escapePending_ = false;
  std::uint64_t length_ = 0;  // unescaped bytes of the frame so far
  std::array<std::uint8_t, kKept> head_{};
  // For frames longer than what is kept: the year test over the rest.
  bool yearBeyondHead_ = false;
  std::array<std::uint8_t, 3> lastBytes_{};
};

ReadFailure ReadKissFile(const std::string& path, BeaconDecoder& decoder);

}  // namespace vormak
