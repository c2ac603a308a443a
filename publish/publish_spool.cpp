/*
 * Keeps points in one file that a restart can pick up, with a 32-byte header telling how far they
 * were taken. Open locks and repairs the file, Append adds lines at the end, Next copies the
 * oldest out without removing them, and Accept moves the mark past them. The places sent_, size_
 * and Batch::end only grow, and InFile turns them into file offsets, so moving the points inside
 * the file does not spoil a batch already handed out. Nothing here guards against two threads: the
 * caller must serialise its calls.
 */
#include "publish/publish_spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "export/output_target.h"

namespace vormak {
namespace {

constexpr std::string_view kMagic = "VORMAK-SPOOL ";  // then 18 digits and "\n"

// Pads the number with zeros so that the header has the same length whatever the offset and can be
// rewritten in place without touching the first point: 1032 becomes fourteen zeros and "1032".
std::string Header(std::uint64_t offset) {
  std::string digits = std::to_string(offset);
  std::string header(kMagic);
  header += std::string(PublishSpool::kHeaderSize - kMagic.size() - 1 - digits.size(), '0');
  header += digits;
  header += '\n';
  return header;
}

std::string Errno() { return std::strerror(errno); }

}  // namespace

PublishSpool::PublishSpool(std::string path, int fd, std::uint64_t maxBytes)
    : path_(std::move(path)), fd_(fd), maxBytes_(maxBytes) {}

PublishSpool::~PublishSpool() { ::close(fd_); }

std::unique_ptr<PublishSpool> PublishSpool::Open(const std::string& path, std::uint64_t maxBytes,
                                                 std::string& failure) {
  const OutputTarget target = ResolveOutput(path);
  if (target.kind != OutputTarget::Kind::File) {
    // A spool is read back: a stream would swallow its points.
    failure = target.kind == OutputTarget::Kind::Refused
                  ? target.reason
                  : "a spool is read back, so it must be a file, not a device, a FIFO or a socket";
    return nullptr;
  }
  const int fd = ::open(target.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    failure = Errno();
    return nullptr;
  }
  // The spool owns fd from here on, so each failed return below closes it, which also releases the
  // lock.
  std::unique_ptr<PublishSpool> spool(new PublishSpool(path, fd, maxBytes));
  // Two runs sending from one spool would send its points twice and cut
  // each other's: one at a time.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    failure = errno == EWOULDBLOCK ? "in use by another run publishing" : Errno();
    return nullptr;
  }
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) {
    failure = Errno();
    return nullptr;
  }
  // An empty file is a new spool: sent_ and size_ already stand just behind the header, so only
  // the header itself has to be written.
  if (size == 0) {
    if (auto problem = spool->WriteOffset(kHeaderSize)) {
      failure = *problem;
      return nullptr;
    }
    return spool;
  }
  const std::string header = spool->Read(0, kHeaderSize);
  std::uint64_t sent = 0;
  const char* digits = header.data() + kMagic.size();
  const char* end = header.data() + header.size() - 1;
  // The number must run right up to the line end, so a file of another kind is refused before
  // anything in it is changed.
  if (header.size() != kHeaderSize || !header.starts_with(kMagic) || header.back() != '\n' ||
      std::from_chars(digits, end, sent).ptr != end) {
    failure = "it is no spool of points";
    return nullptr;
  }
  spool->size_ = static_cast<std::uint64_t>(size);
  // A crash may have cut the last line: what follows the last line end goes.
  std::uint64_t whole = spool->size_;
  // Searches backwards in steps of 4096 bytes, never into the header. In a file of 10000 bytes
  // with its last line end at byte 5000, the first read covers 5904 to 9999 and finds none, the
  // second covers 1808 to 5903, and whole becomes 5001.
  while (whole > kHeaderSize) {
    const std::uint64_t from =
        std::max<std::uint64_t>(kHeaderSize, whole > 4096 ? whole - 4096 : 0);
    const std::string tail = spool->Read(from, whole - from);
    const std::size_t newline = tail.rfind('\n');
    if (newline != std::string::npos) {
      whole = from + newline + 1;
      break;
    }
    whole = from;
  }
  if (whole != spool->size_ && ::ftruncate(fd, static_cast<off_t>(whole)) != 0) {
    failure = Errno();
    return nullptr;
  }
  spool->size_ = whole;
  // The stored offset may lie past the end just cut. Clamped, sent_ is never above size_, which
  // the unsigned size_ - sent_ relies on.
  spool->sent_ = std::clamp<std::uint64_t>(sent, kHeaderSize, whole);
  // The file does not store how many points wait; they are counted again from the line ends after
  // sent_.
  for (std::uint64_t at = spool->sent_; at < whole;) {
    const std::string block = spool->Read(at, std::min<std::uint64_t>(whole - at, 1 << 20));
    if (block.empty()) break;
    spool->waiting_ += static_cast<std::uint64_t>(std::count(block.begin(), block.end(), '\n'));
    at += block.size();
  }
  return spool;
}

// Takes a place, not a file offset, and returns fewer bytes than asked at the file's end or on an
// error, so callers must look at the size they got.
std::string PublishSpool::Read(std::uint64_t from, std::uint64_t bytes) const {
  std::string out(bytes, '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n =
        ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(InFile(from) + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

// Stores the file offset, not the place: with base_ at 5000, place 5132 is written as 132. The
// next Open starts with base_ at 0, so the header has to be right without it.
std::optional<std::string> PublishSpool::WriteOffset(std::uint64_t offset) {
  const std::string header = Header(InFile(offset));
  if (::pwrite(fd_, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
    return Errno();
  }
  return std::nullopt;
}

std::optional<std::string> PublishSpool::Append(std::string_view lines, std::uint64_t points) {
  std::size_t done = 0;
  while (done < lines.size()) {
    const ssize_t n = ::pwrite(fd_, lines.data() + done, lines.size() - done,
                               static_cast<off_t>(InFile(size_) + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is taken first, since ftruncate may set errno anew.
      const std::string why = n < 0 ? Errno() : "nothing written";
      // What was cut off is no point: the file ends where it ended.
      if (::ftruncate(fd_, static_cast<off_t>(InFile(size_))) != 0) return why;
      return why;
    }
    done += static_cast<std::size_t>(n);
  }
  // Moved only once all bytes are written, so after a failure the next Append starts at the old
  // end.
  size_ += lines.size();
  waiting_ += points;
  // Past the bound, the oldest points go.
  while (size_ - sent_ > maxBytes_ && waiting_ > 0) {
    const std::string block = Read(sent_, std::min<std::uint64_t>(size_ - sent_, 1 << 16));
    const std::size_t newline = block.find('\n');
    if (newline == std::string::npos) break;
    sent_ += newline + 1;
    --waiting_;
    ++dropped_;
  }
  // The header has to follow sent_, or a restart would bring the dropped points back.
  if (dropped_ > 0) {
    if (auto problem = WriteOffset(sent_)) return problem;
    return GiveBackSpace();
  }
  return std::nullopt;
}

std::optional<std::string> PublishSpool::GiveBackSpace() {
  const std::uint64_t gone = InFile(sent_) - kHeaderSize;
  const std::uint64_t waiting = size_ - sent_;
  constexpr std::uint64_t kLeast = std::uint64_t{1} << 20;
  // No move copies more bytes than it gives back, which keeps the copying cheap over time. With a
  // bound of 64 MiB, 200 KiB waiting needs 1 MiB gone first, and 3 MiB waiting needs 3 MiB.
  if (gone < std::max(waiting, std::min(kLeast, maxBytes_))) return std::nullopt;
  // What waits is copied over what is gone, which it cannot overlap, once
  // the header past what is gone is durable, and made durable itself before
  // the header points at it. Stopped before the file is cut, the points
  // after the copy are sent again, as after a power cut.
  if (auto problem = Sync()) return problem;
  for (std::uint64_t done = 0; done < waiting;) {
    const std::string block = Read(sent_ + done, std::min<std::uint64_t>(waiting - done, 1 << 20));
    if (block.empty()) return "the spool ended before its points";
    for (std::size_t put = 0; put < block.size();) {
      const ssize_t n = ::pwrite(fd_, block.data() + put, block.size() - put,
                                 static_cast<off_t>(kHeaderSize + done + put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? Errno() : "nothing written";
      put += static_cast<std::size_t>(n);
    }
    done += block.size();
  }
  if (auto problem = Sync()) return problem;
  // Changed only after the copy, because Read above still needed the old base_. From here
  // InFile(sent_) is 32, while sent_ and size_ keep their values.
  base_ = sent_ - kHeaderSize;
  if (auto problem = WriteOffset(sent_)) return problem;
  if (::ftruncate(fd_, static_cast<off_t>(InFile(size_))) != 0) return Errno();
  return std::nullopt;
}

std::optional<std::string> PublishSpool::Sync() {
  if (::fdatasync(fd_) != 0) return Errno();
  return std::nullopt;
}

// Takes whole lines only: one cut by the end of a block is left to the next read, which starts at
// its first byte. Until Accept or a drop moves sent_, the batch begins with the same point each
// time.
PublishSpool::Batch PublishSpool::Next(std::uint64_t maxPoints) const {
  Batch batch;
  batch.end = sent_;
  std::uint64_t at = sent_;
  while (batch.points < maxPoints && at < size_) {
    const std::string block = Read(at, std::min<std::uint64_t>(size_ - at, 1 << 20));
    if (block.empty()) break;
    std::size_t used = 0;
    while (batch.points < maxPoints) {
      const std::size_t newline = block.find('\n', used);
      if (newline == std::string::npos) break;
      used = newline + 1;
      ++batch.points;
    }
    if (used == 0) break;  // a line longer than a block: not ours
    batch.text.append(block, 0, used);
    at += used;
  }
  batch.end = at;
  return batch;
}

std::optional<std::string> PublishSpool::Accept(const Batch& batch, bool sync) {
  // Append may have dropped these points while they were being sent, and sent_ must not go back.
  if (batch.end <= sent_) return std::nullopt;
  waiting_ -= std::min(waiting_, batch.points);
  sent_ = batch.end;
  // With base_ at 0 and both sent_ and size_ at 5032, base_ becomes 5000 and the next Append
  // writes at file offset 32.
  if (sent_ >= size_) {
    // All taken: the file starts again, so it never grows while the server answers.
    base_ = sent_ - kHeaderSize;
    size_ = sent_;
    // Killed between this and the cut, the next Open finds offset 32 with the old lines behind it:
    // they are sent twice, not lost.
    if (auto problem = WriteOffset(sent_)) return problem;
    if (::ftruncate(fd_, static_cast<off_t>(kHeaderSize)) != 0) return Errno();
    waiting_ = 0;
  } else {
    if (auto problem = WriteOffset(sent_)) return problem;
    if (sync) {
      if (auto problem = Sync()) return problem;
    }
    return GiveBackSpace();
  }
  return sync ? Sync() : std::nullopt;
}

std::string DefaultSpoolPath(const std::optional<std::string>& recording,
                             const std::optional<std::string>& archiveFile) {
  if (recording) return *recording + ".spool";
  if (archiveFile) return *archiveFile + ".spool";
  std::filesystem::path folder;
  // A relative XDG_CACHE_HOME is passed over: it would tie the spool to the folder the program was
  // started in, and a restart from elsewhere would not find the waiting points.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    folder = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    folder = std::filesystem::path(home) / ".cache";
  } else {
    folder = std::filesystem::temp_directory_path();
  }
  folder /= "vormak-cli";
  std::error_code ignored;
  // There is no way to report an error from here; opening a file in a folder that does not exist
  // fails by itself.
  std::filesystem::create_directories(folder, ignored);
  return (folder / "publish.spool").string();
}

}  // namespace vormak
