/*
 * Writes output so that a reader of the path finds either the old file or the complete new one.
 * ResolveOutput decides the way: a refused target returns its reason, a stream is written
 * directly, and any other goes through a temporary file that is renamed at the end. The first
 * failure is kept, stops further writing and is what the caller gets; an empty WriteFailure means
 * success.
 */
#include "export/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "export/output_target.h"

namespace vormak {
namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

mode_t CurrentUmask() {
  // The mask can only be read by setting another, so it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

WriteFailure WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorText(errno);
    }
    // write may take only part of the content; the rest goes in the next round.
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// A device, a FIFO or a socket takes the content as it comes: there is no
// file to replace.
WriteFailure WriteStream(const OutputTarget& target,
                         const std::function<void(const PieceWriter&)>& produce) {
  std::string opening;
  const int fd = OpenOutputStream(target, opening);
  if (fd < 0) return opening;
  WriteFailure failure;
  produce([&](std::string_view piece) {
    // produce cannot be stopped, so pieces after a failure are ignored.
    if (!failure) failure = WriteAll(fd, piece);
  });
  if (::close(fd) != 0 && !failure) failure = ErrorText(errno);
  return failure;
}

}  // namespace

WriteFailure WriteFileAtomically(const std::string& path, std::string_view content) {
  return WriteFileAtomically(path, [content](const PieceWriter& write) { write(content); });
}

WriteFailure WriteFileAtomically(const std::string& path,
                                 const std::function<void(const PieceWriter&)>& produce) {
  const OutputTarget target = ResolveOutput(path);
  if (target.kind == OutputTarget::Kind::Refused) return target.reason;
  if (target.kind == OutputTarget::Kind::Stream) return WriteStream(target, produce);

  const std::size_t slash = target.path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  // In the target's own folder, because rename cannot cross file systems.
  std::string temp = folder + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ErrorText(errno);

  struct stat existing {};
  const bool replacing = ::stat(target.path.c_str(), &existing) == 0;
  // mkostemp makes the file for its owner alone, so the mode must be set: a new file under umask
  // 022 gets 0644.
  const mode_t mode = replacing ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
  WriteFailure failure;
  // The owner too, where we may (root writing a user's file): not the
  // permissions alone.
  if (replacing) (void)!::fchown(fd, existing.st_uid, existing.st_gid);
  if (::fchmod(fd, mode) != 0) failure = ErrorText(errno);
  if (!failure) {
    produce([&](std::string_view piece) {
      if (!failure) failure = WriteAll(fd, piece);
    });
  }
  // The data must reach the disk before the rename puts the new file in the old one's place.
  if (!failure && ::fsync(fd) != 0) failure = ErrorText(errno);
  if (::close(fd) != 0 && !failure) failure = ErrorText(errno);
  if (!failure && ::rename(temp.c_str(), target.path.c_str()) != 0) failure = ErrorText(errno);
  if (failure) ::unlink(temp.c_str());
  return failure;
}

std::string WrittenText(const std::string& path) { return path + " has been written"; }

std::string WriteFailureText(const std::string& path, const std::string& reason) {
  return path + " could not be written: " + reason;
}

}  // namespace vormak
