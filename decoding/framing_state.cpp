/*
 * Keeps a reception time as text and, when it came from a binary clock, as exact milliseconds
 * beside it. SetCurrentTimeMillis stores the pair, and BinaryMillis hands out the milliseconds
 * only while the text still matches. CurrentMillis and ReceptionMillis otherwise parse the text,
 * which yields whole seconds.
 */
#include "decoding/framing_state.h"

#include "decoding/reception_time.h"

namespace vormak {
namespace {

std::optional<std::int64_t> TextMillis(std::string_view text) {
  // The whole text as a time, else its first 19 characters: as the table
  // keeps a time (the former) and reads a kept text back (the latter).
  std::optional<std::int64_t> seconds = ParseUtcText(text);
  if (!seconds) seconds = ParseUtcText(text.substr(0, 19));
  if (!seconds) return std::nullopt;
  return *seconds * 1000;
}

}  // namespace

void FramingState::SetCurrentTimeMillis(std::uint64_t millis) {
  CurrentTimestamp.clear();
  AppendUnixSecondsUtc(CurrentTimestamp, static_cast<std::int64_t>(millis / 1000));
  haveBinary_ = millis < static_cast<std::uint64_t>(kLargestMillis);  // else kept as its text
  // The older binaryText_ and binaryMillis_ stay behind here; haveBinary_ keeps them from being
  // used.
  if (!haveBinary_) return;
  binaryText_ = CurrentTimestamp;
  binaryMillis_ = static_cast<std::int64_t>(millis);
}

std::optional<std::int64_t> FramingState::BinaryMillis() const {
  // CurrentTimestamp is public, so comparing the texts is what notices a direct assignment. After
  // setting 1500 this gives 1500, where the text alone would give 1000.
  if (haveBinary_ && CurrentTimestamp == binaryText_) return binaryMillis_;
  return std::nullopt;
}

void FramingState::TakeTimeFrom(const FramingState& other) {
  // With the text alone copied, BinaryMillis would lose the milliseconds or return older ones kept
  // for the same second.
  CurrentTimestamp = other.CurrentTimestamp;
  binaryText_ = other.binaryText_;
  binaryMillis_ = other.binaryMillis_;
  haveBinary_ = other.haveBinary_;
}

std::optional<std::int64_t> FramingState::CurrentMillis() const {
  if (const std::optional<std::int64_t> binary = BinaryMillis()) return binary;
  const std::optional<std::int64_t> seconds =
      ParseUtcText(std::string_view(CurrentTimestamp).substr(0, 19));
  if (!seconds) return std::nullopt;
  return *seconds * 1000;
}

std::optional<std::int64_t> ReceptionMillis(const FramingState& frame,
                                            std::optional<std::uint64_t> binary) {
  if (binary) {
    if (*binary < static_cast<std::uint64_t>(kLargestMillis))
      return static_cast<std::int64_t>(*binary);
    return TextMillis(FormatUnixSecondsUtc(static_cast<std::int64_t>(*binary / 1000)));
  }
  if (const std::optional<std::int64_t> millis = frame.BinaryMillis()) return millis;
  return TextMillis(frame.CurrentTimestamp);
}

}  // namespace vormak
