#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/frame_buffer.h"

namespace vormak {

// What a reader knows while it cuts its input into frames: the last frame,
// its length and the reception time current for the next beacon. A reader
// hands each beacon on in it; the table is one of those it hands them to.
struct FramingState {
  FrameBuffer FrameBuf;
  std::int64_t FrameLen = 0;
  std::string CurrentTimestamp;

  // CurrentTimestamp from a binary time (milliseconds since 1970): its
  // milliseconds are kept while CurrentTimestamp stays that time's text.
  void SetCurrentTimeMillis(std::uint64_t millis);
  // CurrentTimestamp in milliseconds, if it reads as a time.
  std::optional<std::int64_t> CurrentMillis() const;
  // The milliseconds of the binary time CurrentTimestamp was set from,
  // while it still is its text.
  std::optional<std::int64_t> BinaryMillis() const;
  // The current time of another state, milliseconds and all.
  void TakeTimeFrom(const FramingState& other);

 private:
  std::string binaryText_;
  std::int64_t binaryMillis_ = 0;
  bool haveBinary_ = false;
};

// Milliseconds a reception time is kept to; times beyond are kept as their text.
inline constexpr std::int64_t kLargestMillis = std::int64_t{1} << 61;

// A beacon's reception time in milliseconds, as the table would read it back:
// `binary` where the reader gave one, else the state's current time.
std::optional<std::int64_t> ReceptionMillis(const FramingState& frame,
                                            std::optional<std::uint64_t> binary);

}  // namespace vormak
