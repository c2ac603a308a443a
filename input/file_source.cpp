/*
 * Opens an input, reads it in blocks or at given offsets, searches it for a byte, and works out
 * where a large file is cut for reading in parts. Open has to succeed first: it sets the
 * descriptor and whether the input is a regular file, and the reads only use these. Each read
 * keeps its own offset, so threads can share one open regular file.
 */
#include "input/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace vormak {
namespace {

constexpr std::size_t kBlockSize = std::size_t{256} << 10;

}  // namespace

std::string ErrnoText(int error) { return std::generic_category().message(error); }

std::vector<std::uint64_t> PartStarts(std::uint64_t size) {
  constexpr std::uint64_t kSplitFrom = std::uint64_t{32} << 20;  // below, a thread costs more
  constexpr std::uint64_t kMostParts = 12;                       // 15 were measured no faster
  std::vector<std::uint64_t> starts;
  if (size < kSplitFrom) return starts;
  // hardware_concurrency may return 0, and clamp needs an upper bound no lower than 1.
  const std::uint64_t cores = std::max(1u, std::thread::hardware_concurrency());
  // A 100 MB file on 8 cores gives 100 / 16 = 6 parts, so five starts, as the first part's 0 is
  // not listed. One core gives one part and an empty list.
  const std::uint64_t parts =
      std::clamp<std::uint64_t>(size / (kSplitFrom / 2), 1, std::min(cores, kMostParts));
  for (std::uint64_t i = 1; i < parts; ++i) starts.push_back(size / parts * i);
  return starts;
}

ReadFailure ReadWhole(const InputFile& file, std::string& text, ReadWatch* watch) {
  return file.ForEachBlock(
      0, UINT64_MAX,
      [&](auto block) { text.append(reinterpret_cast<const char*>(block.data()), block.size()); },
      watch);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

ReadFailure InputFile::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return ErrnoText(errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return ErrnoText(errno);
  // Opening a directory read-only succeeds, so it is turned away here instead of at the first
  // read.
  if (S_ISDIR(info.st_mode)) return ErrnoText(EISDIR);
  regular_ = S_ISREG(info.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (regular_) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::nullopt;
}

ReadFailure InputFile::ForEachBlock(
    std::uint64_t begin, std::uint64_t end,
    const std::function<void(std::span<const std::uint8_t>)>& consume, ReadWatch* watch) const {
  const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
  std::uint64_t offset = begin;
  while (offset < end) {
    if (watch != nullptr && watch->stop) break;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, end - offset));
    ssize_t got;
    do {
      // pread leaves the descriptor's position alone, which lets threads read different ranges at
      // once. A pipe has no offsets: read takes its next bytes, and `begin` skips nothing.
      got = regular_ ? ::pread(fd_, block.get(), want, static_cast<off_t>(offset))
                     : ::read(fd_, block.get(), want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return ErrnoText(errno);
    // The input's end, which is what finishes a read whose `end` is UINT64_MAX.
    if (got == 0) break;
    if (watch != nullptr) watch->bytesRead += static_cast<std::uint64_t>(got);
    consume({block.get(), static_cast<std::size_t>(got)});
    offset += static_cast<std::uint64_t>(got);
    if (watch != nullptr) watch->Tick();
  }
  return std::nullopt;
}

ReadFailure InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    // pread may give fewer bytes than asked, so each turn continues after those already stored.
    const ssize_t got =
        ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ErrnoText(errno);
    if (got == 0) return std::string("the file became shorter while it was read");
    done += static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> InputFile::FindByte(std::uint64_t from, std::uint8_t byte) const {
  std::array<std::uint8_t, 65536> chunk;
  for (std::uint64_t offset = from;;) {
    const ssize_t got = ::pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(offset));
    // The end of the file and a failed read both count as not found.
    if (got <= 0) return std::nullopt;
    if (const void* hit = std::memchr(chunk.data(), byte, static_cast<std::size_t>(got))) {
      return offset +
             static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - chunk.data());
    }
    offset += static_cast<std::uint64_t>(got);
  }
}

}  // namespace vormak
