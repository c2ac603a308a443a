#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vormak {

// Why a file could not be read; nothing when it could.
using ReadFailure = std::optional<std::string>;
// Why a file could not be written; nothing when it was.
using WriteFailure = std::optional<std::string>;

// A read watched from elsewhere: how far it got, and a request to stop it,
// which keeps what was read. `tick` is called after each block and now and
// then while a second part is awaited, on the thread that made the watch
// only, so a window can show progress and take the stop request.
struct ReadWatch {
  std::atomic<std::uint64_t> bytesRead{0};
  std::atomic<bool> stop{false};
  std::uint64_t size = 0;  // 0: not known (a pipe)
  std::function<void()> tick;
  std::thread::id owner = std::this_thread::get_id();
  void Tick() const {
    if (tick && std::this_thread::get_id() == owner) tick();
  }
};

// A file read in blocks, whole or in ranges; ranges of one open file can be
// read from several threads at once.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  ReadFailure Open(const std::string& path);
  // Size at opening; 0 for pipes and devices, which are read to their end.
  std::uint64_t Size() const { return size_; }
  bool CanReadRanges() const { return regular_; }

  // Hands the bytes from `begin` up to `end` (or the end of the file) to
  // `consume` in large blocks.
  // A watch, if any, counts the bytes, ticks and is asked to stop between blocks.
  ReadFailure ForEachBlock(std::uint64_t begin, std::uint64_t end,
                           const std::function<void(std::span<const std::uint8_t>)>& consume,
                           ReadWatch* watch = nullptr) const;
  // Fills `out` from `offset`; a file that ends before is a failure.
  ReadFailure ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // The offset of the first `byte` at or after `from`, if any.
  std::optional<std::uint64_t> FindByte(std::uint64_t from, std::uint8_t byte) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool regular_ = false;
};

// Where a file of `size` bytes is cut to be read in parts side by side:
// none below 32 MB, else one part a core, up to twelve, of at least 16 MB.
std::vector<std::uint64_t> PartStarts(std::uint64_t size);

// A pipe or device read whole into `text` (or up to a stop).
ReadFailure ReadWhole(const InputFile& file, std::string& text, ReadWatch* watch);

// The reason for the current errno, as the system words it.
std::string ErrnoText(int error);

}  // namespace vormak
