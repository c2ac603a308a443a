#include "input/kiss_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "decoding/reception_time.h"
#include "input/byte_scan.h"

namespace vormak {
namespace {

constexpr std::uint8_t kTimeCommand = 9;
constexpr std::uint64_t kTimeFrameLength = 9;
// Below this size a second thread costs more than it saves.
constexpr std::uint64_t kSplitThreshold = std::uint64_t{32} << 20;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
// "20" and two digits: a year from 2000 to 2099 in text, from p[0] to p[3].
bool StartsYear(const std::uint8_t* p) {
  return p[0] == '2' && p[1] == '0' && IsDigit(p[2]) && IsDigit(p[3]);
}

}  // namespace

void KissReader::Feed(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;  // its data may be null, which memchr must not see
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  if (!seenFend_) {
    const void* first = std::memchr(p, kFend, bytes.size());
    if (first == nullptr) return;
    seenFend_ = true;
    p = static_cast<const std::uint8_t*>(first) + 1;
  }
  if (carrying_) {
    // The frame carried over: finish its year test and its last escape.
    CheckSeam(p, end);
    if (fescAtEnd_ && p < end) {
      if (*p == kTfend || *p == kTfesc) ++pairs_;
      fescAtEnd_ = false;
    }
  }

  const std::uint8_t* frameStart = p;
  for (const std::uint8_t* base = p; base < end;) {
    const auto n = static_cast<unsigned>(std::min<std::ptrdiff_t>(64, end - base));
    const ByteMasks masks = ScanWindow(base, n);
    std::uint64_t events = masks.fend | masks.fesc;
    std::uint64_t twos = masks.two;
    for (;;) {
      const unsigned e = events != 0 ? static_cast<unsigned>(__builtin_ctzll(events)) : 64;
      // A '2' before the next FEND or FESC belongs to the frame in progress.
      // Escapes never make or break a year, so the raw bytes tell; one that
      // runs past the piece's end is left to the seam.
      for (std::uint64_t candidates = year_ ? 0 : twos & BitsBelow(e); candidates != 0;
           candidates &= candidates - 1) {
        const std::uint8_t* two = base + __builtin_ctzll(candidates);
        if (end - two > 3 && StartsYear(two)) {
          year_ = true;
          break;
        }
      }
      if (events == 0) break;
      twos &= ~BitsBelow(e);
      events &= events - 1;
      const std::uint8_t* q = base + e;
      if (*q == kFesc) {
        // Its partner byte is neither FEND, FESC nor '2', so the masks stay right.
        if (q + 1 == end) {
          fescAtEnd_ = true;
        } else if (q[1] == kTfend || q[1] == kTfesc) {
          ++pairs_;
        }
        continue;
      }
      // FEND: the frame ends here.
      RawFrame frame;
      if (carrying_) {
        Carry(frameStart, q);
        frame = {{carried_.data(), std::min<std::size_t>(carriedLength_, kRawKept)},
                 carriedLength_,
                 pairs_};
        carrying_ = false;
      } else {
        const auto raw = static_cast<std::uint64_t>(q - frameStart);
        frame = {{frameStart, std::min<std::size_t>(raw, kRawKept)}, raw, pairs_};
      }
      if (frame.rawLength > 0) EndFrame(frame);
      year_ = false;
      pairs_ = 0;
      fescAtEnd_ = false;
      carriedLength_ = 0;
      seamLength_ = 0;
      frameStart = q + 1;
    }
    base += n;
  }

  // The piece ends inside a frame: keep what is needed of it.
  if (carrying_ || frameStart < end) {
    Carry(frameStart, end);
    carrying_ = true;
    KeepSeam(frameStart, end);
  }
  // Whoever reads the decoder between pieces finds its current time as text.
  WriteOwedTime();
  // The last frame must outlive the piece it lies in.
  const auto at = reinterpret_cast<std::uintptr_t>(last_.head.data());
  if (!last_.head.empty() && at >= reinterpret_cast<std::uintptr_t>(bytes.data()) &&
      at < reinterpret_cast<std::uintptr_t>(end)) {
    std::copy(last_.head.begin(), last_.head.end(), lastCopy_.begin());
    last_.head = {lastCopy_.data(), last_.head.size()};
  }
}

void KissReader::Carry(const std::uint8_t* p, const std::uint8_t* end) {
  const auto n = static_cast<std::size_t>(end - p);
  if (carriedLength_ < kRawKept) {
    const std::size_t kept =
        std::min<std::size_t>(n, kRawKept - static_cast<std::size_t>(carriedLength_));
    std::memcpy(carried_.data() + carriedLength_, p, kept);
  }
  carriedLength_ += n;
}

void KissReader::KeepSeam(const std::uint8_t* frameStart, const std::uint8_t* end) {
  // The last three raw bytes of the frame in progress, across pieces.
  const std::uint8_t* from = std::max(frameStart, end - 3);
  const auto fresh = static_cast<std::size_t>(end - from);
  std::array<std::uint8_t, 6> joined{};
  std::copy_n(seam_.begin(), seamLength_, joined.begin());
  std::copy(from, end, joined.begin() + static_cast<std::ptrdiff_t>(seamLength_));
  const std::size_t total = seamLength_ + fresh;
  seamLength_ = std::min<std::size_t>(total, 3);
  std::copy_n(joined.begin() + static_cast<std::ptrdiff_t>(total - seamLength_), seamLength_,
              seam_.begin());
}

void KissReader::CheckSeam(const std::uint8_t* p, const std::uint8_t* end) {
  if (seamLength_ == 0 || year_) return;
  std::array<std::uint8_t, 6> joined{};
  std::copy_n(seam_.begin(), seamLength_, joined.begin());
  const std::size_t fresh = std::min<std::size_t>(3, static_cast<std::size_t>(end - p));
  std::copy_n(p, fresh, joined.begin() + static_cast<std::ptrdiff_t>(seamLength_));
  const std::size_t total = seamLength_ + fresh;
  for (std::size_t i = 0; i + 3 < total && !year_; ++i) year_ = StartsYear(&joined[i]);
}

std::span<const std::uint8_t> KissReader::Unescape(const RawFrame& frame) {
  const std::span<const std::uint8_t> raw = frame.head;
  // Without escape pairs the raw bytes are the frame: a FESC that escapes
  // nothing stays as it is.
  if (frame.pairs == 0) return raw.first(std::min(raw.size(), kKept));
  const std::uint8_t* p = raw.data();
  const std::uint8_t* const end = p + raw.size();
  std::size_t k = 0;
  while (p < end && k < kKept) {
    // The bytes up to the next FESC go across as they are.
    const auto* fesc =
        static_cast<const std::uint8_t*>(std::memchr(p, kFesc, static_cast<std::size_t>(end - p)));
    const std::uint8_t* const stop = fesc != nullptr ? fesc : end;
    const std::size_t n = std::min(static_cast<std::size_t>(stop - p), kKept - k);
    std::memcpy(unescaped_.data() + k, p, n);
    k += n;
    p += n;
    if (p != fesc || k == kKept) continue;
    if (p + 1 < end && (p[1] == kTfend || p[1] == kTfesc)) {
      unescaped_[k++] = p[1] == kTfend ? kFend : kFesc;
      p += 2;
    } else {
      unescaped_[k++] = *p++;
    }
  }
  return {unescaped_.data(), k};
}

void KissReader::EndFrame(const RawFrame& frame) {
  const std::uint64_t length = frame.Length();
  last_ = frame;
  lastLength_ = length;
  if (IsBeaconLength(length)) {
    if (!sink_.Takes()) {
      sink_.Refused();
    } else {
      if (timePending_) {
        binaryMillis_ = pendingMillis_;
        textOwed_ = true;
        timePending_ = false;
      }
      state_.FrameLen = static_cast<std::int64_t>(length);
      state_.FrameBuf.StoreFrame(1, Unescape(frame));
      sink_.Beacon(state_, textOwed_ ? std::optional<std::uint64_t>(binaryMillis_) : std::nullopt,
                   {});
      if (!sawTime_) ++recordsBeforeTime_;
    }
  } else if (length == kTimeFrameLength && frame.head[0] == kTimeCommand) {
    const std::span<const std::uint8_t> bytes = Unescape(frame);
    pendingMillis_ = 0;
    for (std::size_t i = 1; i < kTimeFrameLength; ++i)
      pendingMillis_ = pendingMillis_ << 8 | bytes[i];
    timePending_ = true;
    sawTime_ = true;
    ++timeFrames_;
  } else if (year_) {
    // The text after the command byte, as far as the frame buffer keeps it.
    const std::span<const std::uint8_t> bytes = Unescape(frame);
    state_.CurrentTimestamp.assign(reinterpret_cast<const char*>(bytes.data()) + 1,
                                   bytes.size() - 1);
    timePending_ = false;
    textOwed_ = false;
    sawTime_ = true;
    ++timeFrames_;
  }
}

void KissReader::AbandonFrame() {
  carrying_ = false;
  carriedLength_ = 0;
  pairs_ = 0;
  year_ = false;
  fescAtEnd_ = false;
  seamLength_ = 0;
  seenFend_ = false;
}

void KissReader::WriteOwedTime() {
  if (!textOwed_) return;
  state_.SetCurrentTimeMillis(binaryMillis_);
  textOwed_ = false;
}

void KissReader::WritePendingTime() {
  if (!timePending_) return;
  state_.SetCurrentTimeMillis(pendingMillis_);
  timePending_ = false;
}

void KissReader::Finish() {
  if (carrying_) {
    EndFrame({{carried_.data(), std::min<std::size_t>(carriedLength_, kRawKept)},
              carriedLength_,
              pairs_});
    carrying_ = false;
    carriedLength_ = 0;
    pairs_ = 0;
  }
  year_ = false;
  WriteOwedTime();
  WritePendingTime();
  if (lastLength_ > 0) {
    state_.FrameLen = static_cast<std::int64_t>(lastLength_);
    state_.FrameBuf.StoreFrame(1, Unescape(last_));
  }
}

namespace {

// The second part's records follow the first part's; those it decoded before
// its first reception time take the time the first part ended with.
void JoinSecondPart(BeaconDecoder& decoder, BeaconDecoder& second, const KissReader& reader,
                    ReadWatch* watch) {
  const FramingState firstPartEnd = decoder;
  decoder.AppendTable(std::move(second), static_cast<std::size_t>(reader.RecordsBeforeTime()),
                      firstPartEnd, [watch] {
                        if (watch != nullptr) watch->Tick();
                      });
  if (reader.SawTime()) decoder.TakeTimeFrom(second);
  if (reader.SawFrame()) {
    decoder.FrameBuf = second.FrameBuf;
    decoder.FrameLen = second.FrameLen;
  }
}

// Reads `file` whole, in two parts split at the first FEND from `splitAt` on
// when `splitAt` is not 0.
ReadFailure ReadKiss(const InputFile& file, BeaconDecoder& decoder, std::uint64_t splitAt,
                     ReadWatch* watch) {
  const std::optional<std::uint64_t> fend =
      (splitAt > 0 && file.CanReadRanges()) ? file.FindByte(splitAt, kFend) : std::nullopt;
  if (!fend) {
    KissReader reader(decoder);
    ReadFailure failure = file.ForEachBlock(
        0, UINT64_MAX, [&](auto block) { reader.Feed(block); }, watch);
    reader.Finish();
    return failure;
  }
  // The FEND at the cut ends the first part's last frame and begins the
  // second part's first one.
  const std::uint64_t cut = *fend + 1;
  BeaconDecoder second;
  second.SetMaxRecords(decoder.MaxRecords());
  KissReader secondReader(second, true);
  ReadFailure secondFailure;
  std::atomic<bool> secondDone{false};
  std::jthread worker([&] {
    secondFailure = file.ForEachBlock(
        cut, UINT64_MAX, [&](auto block) { secondReader.Feed(block); }, watch);
    secondReader.Finish();
    secondDone = true;
  });
  KissReader firstReader(decoder);
  ReadFailure failure = file.ForEachBlock(
      0, cut, [&](auto block) { firstReader.Feed(block); }, watch);
  firstReader.Finish();
  // The watcher hears on while the second part is still being read.
  while (watch != nullptr && !secondDone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch->Tick();
  }
  worker.join();
  JoinSecondPart(decoder, second, secondReader, watch);
  return failure ? failure : secondFailure;
}

}  // namespace

ReadFailure ReadKissFileSplitAt(const std::string& path, BeaconDecoder& decoder,
                                std::uint64_t splitAt) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  return ReadKiss(file, decoder, splitAt, nullptr);
}

ReadFailure ReadKissFile(const std::string& path, FramingState& state, FrameSink& sink,
                         ReadWatch* watch) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  if (watch != nullptr) watch->size = file.Size();
  KissReader reader(state, sink);
  ReadFailure failure = file.ForEachBlock(
      0, UINT64_MAX, [&](auto block) { reader.Feed(block); }, watch);
  reader.Finish();
  return failure;
}

ReadFailure ReadKissFile(const std::string& path, BeaconDecoder& decoder, ReadWatch* watch) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  if (watch != nullptr) watch->size = file.Size();
  const bool split = file.Size() >= kSplitThreshold && std::thread::hardware_concurrency() >= 2;
  return ReadKiss(file, decoder, split ? file.Size() / 2 : 0, watch);
}

}  // namespace vormak
