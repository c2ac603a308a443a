#pragma once

// The lines of a SatNOGS export as its reader walks them: from the last to
// the first, in blocks read from a file or a text, long lines kept to their
// head.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "input/file_source.h"
#include "input/satnogs_reader.h"

namespace vormak::export_lines {

inline constexpr std::size_t kTimestampLength = 19;
inline constexpr std::size_t kFrameTextStart = 20;  // 0-based: character 21
inline constexpr std::size_t kHexKept = 1024;       // digits enough for frame positions 2 to 512

// Bytes at given offsets: a file, or a text in memory.
class Source {
 public:
  virtual ~Source() = default;
  virtual ReadFailure ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class FileSource : public Source {
 public:
  explicit FileSource(const InputFile& file) : file_(file) {}
  ReadFailure ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return file_.ReadAt(offset, out);
  }

 private:
  const InputFile& file_;
};

class TextSource : public Source {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  ReadFailure ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    std::memcpy(out.data(), text_.data() + offset, out.size());
    return std::nullopt;
  }

 private:
  std::string_view text_;
};

// What a line gives the reader: its first bytes (the whole line, CR
// removed, unless it is long) and the length of its frame text.
struct LineHead {
  std::string_view text;
  std::uint64_t hexLength = 0;
  std::string_view Timestamp() const { return text.substr(0, kTimestampLength); }
  // The frame text as far as it is kept.
  std::string_view Hex() const {
    if (text.size() <= kFrameTextStart) return {};
    return text.substr(kFrameTextStart, std::min<std::uint64_t>(hexLength, kHexKept));
  }
};

inline std::uint64_t HexLengthOf(std::string_view line) {
  if (line.size() <= kFrameTextStart) return 0;
  const std::string_view hex = line.substr(kFrameTextStart);
  return std::min(hex.find('|'), hex.size());
}

inline LineHead WholeLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return {line, HexLengthOf(line)};
}

// Walks the lines of [begin, end) from the last to the first, reading blocks
// from the end. A line that runs across blocks is joined; of a line longer
// than options.longLine only the head is kept, with where its first "|"
// after the time lies.
class BackwardLines {
 public:
  BackwardLines(const Source& source, std::uint64_t begin, std::uint64_t end,
                const SatnogsScanOptions& options)
      : source_(source), begin_(begin), end_(end), options_(options) {
    // The head of a long line holds at least the time and the digits kept.
    options_.longLine = std::max(options_.longLine, kFrameTextStart + kHexKept);
    options_.blockSize = std::max<std::size_t>(options_.blockSize, 1);
  }

  // `emit(line, first)`; `first` for the range's first line.
  template <class Emit>
  ReadFailure Run(Emit emit) {
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(options_.blockSize);
    lineEnd_ = end_;
    for (std::uint64_t blockEnd = end_; blockEnd > begin_;) {
      if (options_.watch != nullptr && options_.watch->stop) return std::nullopt;
      const std::uint64_t blockStart =
          blockEnd - std::min<std::uint64_t>(options_.blockSize, blockEnd - begin_);
      const auto n = static_cast<std::size_t>(blockEnd - blockStart);
      if (ReadFailure failure = source_.ReadAt(blockStart, {block.get(), n})) return failure;
      if (options_.watch != nullptr) options_.watch->bytesRead += n;
      const char* const b = reinterpret_cast<const char*>(block.get());
      std::size_t i = n;  // bytes of the block not yet given to a line
      while (const void* found = i > 0 ? ::memrchr(b, '\n', i) : nullptr) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - b);
        const std::uint64_t lineStart = blockStart + at + 1;
        // What follows the range's last line end is no line.
        if (lineStart != end_) {
          const std::string_view right(b + at + 1, i - at - 1);
          if (carry_.empty() && !long_) {
            emit(WholeLine(right), false);
          } else {
            Prepend(right, lineStart);
            EmitCarried(lineStart, emit, false);
          }
        }
        lineEnd_ = blockStart + at;
        i = at;
      }
      if (i > 0) Prepend({b, i}, blockStart);
      blockEnd = blockStart;
    }
    if (end_ > begin_) EmitCarried(begin_, emit, true);
    return std::nullopt;
  }

 private:
  // Adds bytes that lie just left of what the current line has so far.
  void Prepend(std::string_view left, std::uint64_t leftStart) {
    if (carry_.empty() && !long_) lastByte_ = left.empty() ? '\0' : left.back();
    if (!long_ && carry_.size() + left.size() <= options_.longLine) {
      carry_.insert(0, left);
      return;
    }
    // A long line: keep its leftmost bytes and note the first "|" of those
    // that drop out on the right.
    std::string joined = std::string(left).append(carry_);
    const std::size_t keep = std::min(joined.size(), options_.longLine);
    const std::size_t bar = joined.find('|', keep);
    if (bar != std::string::npos) droppedBar_ = leftStart + bar;
    joined.resize(keep);
    carry_ = std::move(joined);
    long_ = true;
  }

  template <class Emit>
  void EmitCarried(std::uint64_t lineStart, Emit& emit, bool first) {
    if (!long_) {
      emit(WholeLine(carry_), first);
    } else {
      // The frame text ends at the first "|" from character 21 on, in the
      // kept head or beyond it, or at the line's end.
      const std::uint64_t length = lineEnd_ - lineStart - (lastByte_ == '\r' ? 1 : 0);
      std::uint64_t hexEnd = length;
      const std::size_t bar = carry_.find('|', kFrameTextStart);
      if (bar != std::string::npos) {
        hexEnd = bar;
      } else if (droppedBar_) {
        hexEnd = std::min(*droppedBar_ - lineStart, length);
      }
      emit(LineHead{carry_, hexEnd > kFrameTextStart ? hexEnd - kFrameTextStart : 0}, first);
    }
    carry_.clear();
    long_ = false;
    droppedBar_.reset();
  }

  const Source& source_;
  std::uint64_t begin_;
  std::uint64_t end_;
  SatnogsScanOptions options_;
  std::uint64_t lineEnd_ = 0;  // where the current line's text ends, before its line end
  std::string carry_;          // the current line's bytes seen so far, or its head
  bool long_ = false;
  char lastByte_ = '\0';
  std::optional<std::uint64_t> droppedBar_;
};

}  // namespace vormak::export_lines
