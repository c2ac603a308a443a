/*
 * Lets waits for sockets and timers end as soon as a stop signal comes. OnStopSignal sets a
 * process-wide flag and writes to a process-wide pipe; WaitFor polls that pipe beside the
 * descriptor asked for, and Connect, Read and WaitUnlessStopped wait through it. A StopSignals
 * object has to exist first, because its constructor makes the pipe and installs the handlers.
 */
#include "cli/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace vormak::cli {
namespace {

// Shared by the StopSignals objects of the process and never set back: after one signal, an object
// made later reports Raised from the start.
std::atomic<bool> gStopped{false};
int gStopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  // The flag is set before the byte is written, so a poll woken by the pipe finds it set. The byte
  // is never read: the pipe stays readable and later polls return at once. As the pipe is
  // non-blocking, a full one cannot hang the handler.
  gStopped = true;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(gStopPipe[1], &byte, 1);
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

// Waits for `events` on `fd` or a stop signal; the revents of `fd`, 0 on a
// time-out, -1 when stopped.
int WaitFor(int fd, short events, int timeoutMs, const StopSignals& stop) {
  // With `fd` -1 the pipe alone is polled, which makes this a timer that a stop signal can end.
  pollfd fds[2] = {{stop.Fd(), POLLIN, 0}, {fd, events, 0}};
  for (;;) {
    if (stop.Raised()) return -1;
    const int n = ::poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (stop.Raised()) return -1;
    // The result may hold POLLERR or POLLHUP, which poll reports unasked, so non-zero does not
    // mean success: Connect asks SO_ERROR and Read calls read to find out.
    return n <= 0 ? 0 : fds[1].revents;
  }
}

// Dead peers are noticed within about two minutes; silence between passes
// is normal and ends nothing.
void KeepAlive(int fd) {
  // 60 seconds of silence, then 6 probes 10 seconds apart: 60 + 6 * 10 = 120 seconds.
  const int on = 1, idle = 60, interval = 10, count = 6;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

}  // namespace

StopSignals::StopSignals() {
  // The pipe is made once, and before the handlers are installed, so the handler has a descriptor
  // to write to.
  if (gStopPipe[0] < 0 && ::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);  // a closed standard output is an error to report
}

// Lifetimes should not overlap: the end of one object takes the handlers away from another. The
// pipe, the flag and the ignored SIGPIPE stay as they are.
StopSignals::~StopSignals() {
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
}

int StopSignals::Fd() const { return gStopPipe[0]; }
bool StopSignals::Raised() const { return gStopped; }
const std::atomic<bool>& StopSignals::RaisedFlag() const { return gStopped; }

std::optional<TcpConnection> TcpConnection::Connect(const ServerAddress& server,
                                                    const StopSignals& stop, std::string& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags =
      AI_NUMERICSERV;  // no AI_ADDRCONFIG: a station with loopback alone still reaches localhost
  addrinfo* found = nullptr;
  const std::string port = std::to_string(server.port);
  if (const int error = ::getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found)) {
    failure = error == EAI_SYSTEM ? ErrorText(errno) : ::gai_strerror(error);
    return std::nullopt;
  }
  // Stands when there is no address to try; after that a failed attempt overwrites it, so the
  // caller gets the error of the last one.
  failure = "no address";
  std::optional<TcpConnection> connection;
  for (const addrinfo* a = found; a != nullptr && !connection; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = ErrorText(errno);
      continue;
    }
    // Owns the descriptor from here on: leaving the loop body by `continue` or `break` closes it,
    // while a successful attempt moves it into `connection`.
    TcpConnection candidate(fd);
    int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
      const int events = WaitFor(fd, POLLOUT, -1, stop);
      if (events < 0) break;
      // A wake-up only means that the attempt is over. SO_ERROR replaces EINPROGRESS with its
      // outcome, 0 when connected.
      socklen_t length = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error != 0) {
      failure = ErrorText(error);
      continue;
    }
    KeepAlive(fd);
    connection.emplace(std::move(candidate));
  }
  ::freeaddrinfo(found);
  if (stop.Raised()) return std::nullopt;
  return connection;
}

TcpConnection::~TcpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

TcpConnection::Event TcpConnection::Read(std::span<std::uint8_t> buffer, std::size_t& received,
                                         std::optional<std::chrono::milliseconds> timeout,
                                         const StopSignals& stop, std::string& failure) {
  received = 0;
  // A negative time-out means for ever to poll, so a deadline already passed by 5 ms must become
  // 0, not -5.
  const int timeoutMs =
      timeout ? static_cast<int>(std::max<std::int64_t>(timeout->count(), 0)) : -1;
  const int events = WaitFor(fd_, POLLIN, timeoutMs, stop);
  if (events < 0) return Event::Stopped;
  if (events == 0) return Event::TimedOut;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n > 0) {
      received = static_cast<std::size_t>(n);
      return Event::Data;
    }
    if (n == 0) return Event::Closed;
    if (errno == EINTR) continue;
    // Poll can report a descriptor on which read then finds nothing. That counts as TimedOut,
    // which may thus come before `timeout` has passed.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Event::TimedOut;
    failure = ErrorText(errno);
    return Event::Failed;
  }
}

bool WaitUnlessStopped(std::chrono::milliseconds duration, const StopSignals& stop) {
  const auto end = std::chrono::steady_clock::now() + duration;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return !stop.Raised();
    if (WaitFor(-1, 0, static_cast<int>(left.count()), stop) < 0) return false;
  }
}

}  // namespace vormak::cli
