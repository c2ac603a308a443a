#include "input/kiss_reader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "decoding/reception_time.h"
#include "input/byte_scan.h"

namespace vormak {
namespace {

constexpr std::uint8_t kTimeCommand = 9;
constexpr std::uint64_t kTimeFrameLength = 9;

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

// A later part's records follow those before; those it decoded before its
// first reception time take the time the table ended with.
void JoinPart(BeaconDecoder& decoder, BeaconDecoder& part, const KissReader& reader,
              ReadWatch* watch) {
  const FramingState tableEnd = decoder;
  decoder.AppendTable(std::move(part), static_cast<std::size_t>(reader.RecordsBeforeTime()),
                      tableEnd, [watch] {
                        if (watch != nullptr) watch->Tick();
                      });
  if (reader.SawTime()) decoder.TakeTimeFrom(part);
  if (reader.SawFrame()) {
    decoder.FrameBuf = part.FrameBuf;
    decoder.FrameLen = part.FrameLen;
  }
}

// The bytes of `file` from `begin` up to `end` (or its end) through `reader`.
ReadFailure ReadThrough(const InputFile& file, KissReader& reader, std::uint64_t begin,
                        std::uint64_t end, ReadWatch* watch) {
  ReadFailure failure = file.ForEachBlock(
      begin, end, [&reader](auto block) { reader.Feed(block); }, watch);
  reader.Finish();
  return failure;
}

// The offsets just after the first FEND from each of `from` on, in order,
// each once; offsets past the file or without a FEND after them are dropped.
std::vector<std::uint64_t> CutsAt(const InputFile& file, const std::vector<std::uint64_t>& from) {
  std::vector<std::uint64_t> cuts;
  if (!file.CanReadRanges()) return cuts;
  for (const std::uint64_t offset : from) {
    if (offset == 0 || (!cuts.empty() && offset < cuts.back())) continue;
    const std::optional<std::uint64_t> fend = file.FindByte(offset, kFend);
    if (!fend) break;
    if (cuts.empty() || *fend + 1 > cuts.back()) cuts.push_back(*fend + 1);
  }
  return cuts;
}

// Reads `file` whole: the part before the first cut into `decoder`, the
// others side by side into tables of their own, joined after it in order.
// The FEND before a cut ends the part before and begins the next one's
// first frame.
ReadFailure ReadKissInParts(const InputFile& file, BeaconDecoder& decoder,
                            const std::vector<std::uint64_t>& cuts, ReadWatch* watch) {
  if (cuts.empty()) {
    KissReader reader(decoder);
    return ReadThrough(file, reader, 0, UINT64_MAX, watch);
  }
  struct Part {
    BeaconDecoder table;
    KissReader reader{table, true};
    ReadFailure failure;
  };
  std::vector<std::unique_ptr<Part>> parts;
  std::mutex doneMutex;
  std::condition_variable partDone;
  std::size_t done = 0;
  ReadFailure failure;
  {
    // Every thread made before any begins: a thread's making waits for the
    // page faults of those already reading.
    std::latch start(1);
    std::vector<std::jthread> workers;
    try {
      for (std::size_t i = 0; i < cuts.size(); ++i) {
        parts.push_back(std::make_unique<Part>());
        Part& part = *parts.back();
        part.table.SetMaxRecords(decoder.MaxRecords());
        const std::uint64_t end = i + 1 < cuts.size() ? cuts[i + 1] : UINT64_MAX;
        workers.emplace_back([&, watch, begin = cuts[i], end] {
          start.wait();
          part.failure = ReadThrough(file, part.reader, begin, end, watch);
          const std::lock_guard lock(doneMutex);
          ++done;
          partDone.notify_one();
        });
      }
    } catch (...) {
      start.count_down();  // those made read their parts and are joined
      throw;
    }
    start.count_down();
    KissReader firstReader(decoder);
    failure = ReadThrough(file, firstReader, 0, cuts.front(), watch);
    // The watcher hears on while later parts are still being read, and no
    // longer than that.
    if (watch != nullptr) {
      std::unique_lock lock(doneMutex);
      while (!partDone.wait_for(lock, std::chrono::milliseconds(20),
                                [&] { return done == cuts.size(); })) {
        lock.unlock();
        watch->Tick();
        lock.lock();
      }
    }
  }
  for (const std::unique_ptr<Part>& part : parts) {
    JoinPart(decoder, part->table, part->reader, watch);
    if (!failure) failure = part->failure;
  }
  return failure;
}

}  // namespace

ReadFailure ReadKissFileSplitAt(const std::string& path, BeaconDecoder& decoder,
                                std::uint64_t splitAt) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  return ReadKissInParts(file, decoder, CutsAt(file, {splitAt}), nullptr);
}

ReadFailure ReadKissFileInParts(const std::string& path, BeaconDecoder& decoder,
                                const std::vector<std::uint64_t>& splits) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  return ReadKissInParts(file, decoder, CutsAt(file, splits), nullptr);
}

ReadFailure ReadKissFile(const std::string& path, FramingState& state, FrameSink& sink,
                         ReadWatch* watch) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  if (watch != nullptr) watch->size = file.Size();
  KissReader reader(state, sink);
  return ReadThrough(file, reader, 0, UINT64_MAX, watch);
}

ReadFailure ReadKissFile(const std::string& path, BeaconDecoder& decoder, ReadWatch* watch) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  if (watch != nullptr) watch->size = file.Size();
  return ReadKissInParts(file, decoder, CutsAt(file, PartStarts(file.Size())), watch);
}

}  // namespace vormak
