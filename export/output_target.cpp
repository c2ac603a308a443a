/*
 * Decides what an output path stands for before anything is opened, then opens the kind that takes
 * a stream. ResolveOutput follows links one at a time, so the final path is known even when
 * nothing exists there yet. OpenOutputStream looks at that path again and either connects to a
 * socket or opens the device or FIFO.
 */
#include "export/output_target.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vormak {
namespace {

// As the kernel gives up on a chain of links.
constexpr int kMostLinks = 40;

// Keeps the slash, so a link's relative target can be put straight behind it. A bare name gives an
// empty folder, which leaves the target relative to the working directory.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int ConnectSocket(const std::string& path, std::string& failure) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating NUL, which the copy below takes along.
  if (path.size() >= sizeof address.sun_path) {
    failure = "the socket's path is too long";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    failure = ErrnoText(errno);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    failure = ErrnoText(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

OutputTarget ResolveOutput(const std::string& path) {
  OutputTarget target{OutputTarget::Kind::File, path, {}};
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(target.path.c_str(), &info) != 0) return target;  // made new, or failing then
    if (S_ISLNK(info.st_mode)) {
      // Forty links are followed and one more is refused, so links that form a loop come to an
      // end.
      if (links == kMostLinks) return {OutputTarget::Kind::Refused, target.path, ErrnoText(ELOOP)};
      // Some links, such as those in /proc, report size 0; they get a buffer of 4097 bytes.
      std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
      const ssize_t n = ::readlink(target.path.c_str(), next.data(), next.size());
      if (n < 0) return {OutputTarget::Kind::Refused, target.path, ErrnoText(errno)};
      next.resize(static_cast<std::size_t>(n));
      // A link /a/b that holds "c" leads to /a/c, one that holds "/c" to /c.
      target.path = next.starts_with('/') ? next : FolderOf(target.path) + next;
      continue;
    }
    if (S_ISREG(info.st_mode)) return target;
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
      target.kind = OutputTarget::Kind::Stream;
      return target;
    }
    target.kind = OutputTarget::Kind::Refused;
    target.reason = S_ISDIR(info.st_mode) ? "it is a folder; name a file to write"
                                          : "it is a block device, not a file";
    return target;
  }
}

int OpenOutputStream(const OutputTarget& target, std::string& failure) {
  struct stat info {};
  // A socket's path cannot be opened with open(), only connected to.
  if (::stat(target.path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
    return ConnectSocket(target.path, failure);
  }
  // A FIFO waits here for its reader, as a shell's redirection does.
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) failure = ErrnoText(errno);
  return fd;
}

}  // namespace vormak
