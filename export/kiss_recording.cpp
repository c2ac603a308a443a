/*
 * Opens a path for KISS frames, either a regular file that grows at its end or a stream, behind
 * one type. Open settles which it is and sees to it that a file with content ends with a FEND
 * before frames are added. Append then keeps the running size, which a caller can note before a
 * frame and hand to Truncate to take that frame back out of a file.
 */
#include "export/kiss_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "export/output_target.h"
#include "input/file_source.h"
#include "input/kiss_reader.h"

namespace vormak {

std::unique_ptr<RecordingFile> RecordingFile::Open(const std::string& path, std::string& failure) {
  const OutputTarget target = ResolveOutput(path);
  if (target.kind == OutputTarget::Kind::Refused) {
    failure = target.reason;
    return nullptr;
  }
  if (target.kind == OutputTarget::Kind::Stream) {
    const int fd = OpenOutputStream(target, failure);
    if (fd < 0) return nullptr;
    // A stream has nothing to continue: it starts with a FEND, as a log does.
    std::unique_ptr<RecordingFile> stream(new RecordingFile(fd, path, 0, true));
    if (WriteFailure written = stream->Append(std::span(&kFend, 1))) {
      failure = *written;
      return nullptr;
    }
    return stream;
  }
  // Reading is needed for the look at the last byte below; O_APPEND puts each write at the current
  // end, also after Truncate has moved it.
  const int fd = ::open(target.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    failure = ErrnoText(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = ErrnoText(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    failure = "not a regular file";
    ::close(fd);
    return nullptr;
  }
  // From here the object owns the descriptor, so the early returns below close it through the
  // destructor.
  std::unique_ptr<RecordingFile> file(
      new RecordingFile(fd, path, static_cast<std::uint64_t>(info.st_size), false));
  // An empty file keeps this starting value and gets no FEND.
  std::uint8_t last = kFend;
  if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1) {
    failure = ErrnoText(errno);
    return nullptr;
  }
  if (last != kFend) {
    if (WriteFailure written = file->Append(std::span(&kFend, 1))) {
      failure = *written;
      return nullptr;
    }
  }
  return file;
}

RecordingFile::~RecordingFile() { ::close(fd_); }

WriteFailure RecordingFile::Append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoText(errno);
    }
    // Counted per write, so the size stays right when an error follows a partial one: with 6 of 10
    // bytes taken, it has grown by 6.
    size_ += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

WriteFailure RecordingFile::Sync() {
  if (stream_) return std::nullopt;
  if (::fsync(fd_) != 0) return ErrnoText(errno);
  return std::nullopt;
}

WriteFailure RecordingFile::Truncate(std::uint64_t size) {
  // What went into a stream is gone; the reader takes a frame that never
  // ended as what it is, no beacon.
  if (stream_) return std::nullopt;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrnoText(errno);
  size_ = size;
  return std::nullopt;
}

}  // namespace vormak
