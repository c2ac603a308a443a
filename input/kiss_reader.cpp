#include "input/kiss_reader.h"

#include <algorithm>
#include <cstring>

#include "input/reception_time.h"

namespace vormak {
namespace {

constexpr std::uint8_t kTimeCommand = 9;
constexpr std::uint64_t kTimeFrameLength = 9;

bool IsBeaconLength(std::uint64_t n) { return n == 137 || n == 138; }

const std::uint8_t* Find(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t b) {
  const void* found = std::memchr(p, b, static_cast<std::size_t>(end - p));
  return found != nullptr ? static_cast<const std::uint8_t*>(found) : end;
}

}  // namespace

void KissReader::Feed(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  if (!seenFend_) {
    p = Find(p, end, kFend);
    if (p == end) return;
    seenFend_ = true;
    ++p;
  }
  for (;;) {
    const std::uint8_t* fend = Find(p, end, kFend);
    FeedFrameBytes(p, fend);
    if (fend == end) return;
    EndFrame();
    p = fend + 1;
  }
}

void KissReader::Finish() {
  if (seenFend_) EndFrame();
}

void KissReader::FeedFrameBytes(const std::uint8_t* p, const std::uint8_t* end) {
  if (p == end) return;
  if (escapePending_) {
    escapePending_ = false;
    if (*p == kTfend) {
      AppendByte(kFend);
      ++p;
    } else if (*p == kTfesc) {
      AppendByte(kFesc);
      ++p;
    } else {
      AppendByte(kFesc);  // not an escape: the next byte is read as usual
    }
  }
  while (p < end) {
    const std::uint8_t* fesc = Find(p, end, kFesc);
    Append(p, static_cast<std::size_t>(fesc - p));
    if (fesc == end) return;
    if (fesc + 1 == end) {
      escapePending_ = true;
      return;
    }
    const std::uint8_t next = fesc[1];
    if (next == kTfend) {
      AppendByte(kFend);
      p = fesc + 2;
    } else if (next == kTfesc) {
      AppendByte(kFesc);
      p = fesc + 2;
    } else {
      AppendByte(kFesc);
      p = fesc + 1;
    }
  }
}

void KissReader::Remember(const std::uint8_t* p, std::size_t n) {
  if (n >= lastBytes_.size()) {
    std::copy_n(p + n - lastBytes_.size(), lastBytes_.size(), lastBytes_.begin());
  } else {
    std::copy(lastBytes_.begin() + static_cast<std::ptrdiff_t>(n), lastBytes_.end(),
              lastBytes_.begin());
    std::copy_n(p, n, lastBytes_.end() - static_cast<std::ptrdiff_t>(n));
  }
}

void KissReader::Append(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return;
  std::size_t kept = 0;
  if (length_ < kKept) {
    kept = std::min<std::size_t>(n, kKept - static_cast<std::size_t>(length_));
    std::memcpy(head_.data() + length_, p, kept);
    Remember(p, kept);
    length_ += kept;
  }
  if (kept == n) return;
  // Bytes past the kept head are only tested for a year; the last three
  // bytes before them are enough to catch one written across the seam.
  const std::uint8_t* rest = p + kept;
  const std::size_t restSize = n - kept;
  if (!yearBeyondHead_) {
    std::array<std::uint8_t, 6> seam{};
    const std::size_t after = std::min<std::size_t>(restSize, 3);
    std::copy(lastBytes_.begin(), lastBytes_.end(), seam.begin());
    std::copy_n(rest, after, seam.begin() + 3);
    yearBeyondHead_ =
        ContainsYearText({seam.data(), 3 + after}) || ContainsYearText({rest, restSize});
  }
  Remember(rest, restSize);
  length_ += restSize;
}

void KissReader::EndFrame() {
  if (escapePending_) AppendByte(kFesc);  // a lone FESC at the end stays
  if (length_ > 0) ProcessFrame();
  escapePending_ = false;
  length_ = 0;
  yearBeyondHead_ = false;
}

void KissReader::ProcessFrame() {
  const std::span<const std::uint8_t> head(head_.data(), std::min<std::size_t>(length_, kKept));
  decoder_.FrameLen = static_cast<std::int64_t>(length_);
  decoder_.FrameBuf.StoreFrame(1, head);
  if (IsBeaconLength(length_)) {
    decoder_.DecodeBeacon();
    return;
  }
  if (length_ == kTimeFrameLength && head[0] == kTimeCommand) {
    std::uint64_t millis = 0;
    for (std::size_t i = 1; i < kTimeFrameLength; ++i) millis = millis << 8 | head[i];
    decoder_.CurrentTimestamp = FormatUnixMillisUtc(millis);
  } else if (yearBeyondHead_ || ContainsYearText(head)) {
    // The text after the command byte, as far as the frame buffer keeps it.
    decoder_.CurrentTimestamp.assign(reinterpret_cast<const char*>(head.data()) + 1,
                                     head.size() - 1);
  }
}

ReadFailure ReadKissFile(const std::string& path, BeaconDecoder& decoder) {
  KissReader reader(decoder);
  ReadFailure failure = ForEachBlock(path, [&](auto block) { reader.Feed(block); });
  reader.Finish();
  return failure;
}

}  // namespace vormak
