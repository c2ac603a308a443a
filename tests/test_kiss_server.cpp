/*
 * Gives tests a real TCP listener on the loopback whose end of each connection they steer by hand.
 * TestKissServer listens from its constructor on, and Accept passes each connection to a
 * ServerClient, which owns the descriptor. FreePort uses the server class as a probe: a port it
 * can listen on is free, and the probe lets go of it on return.
 */
#include "tests/test_kiss_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace vormak::test {

ServerClient::~ServerClient() { Close(); }

void ServerClient::Send(const Bytes& bytes, std::size_t piece) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = std::min(piece, bytes.size() - i);
    // May take fewer than `n` bytes, so `i` moves by what was sent. MSG_NOSIGNAL turns a peer that
    // has gone into an exception instead of a SIGPIPE that ends the test program.
    const ssize_t sent = ::send(fd_, bytes.data() + i, n, MSG_NOSIGNAL);
    if (sent <= 0) throw std::runtime_error("send failed");
    i += static_cast<std::size_t>(sent);
  }
}

void ServerClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ServerClient::Reset() {
  // Lingering for zero seconds makes close send a reset instead of the orderly end of stream.
  const linger abort{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
}

TestKissServer::TestKissServer(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 4) != 0) {
    ::close(fd_);
    throw std::runtime_error("the test server cannot listen");
  }
  // Port 0 lets the kernel choose, so the real number has to be read back.
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

TestKissServer::~TestKissServer() { ::close(fd_); }

std::optional<ServerClient> TestKissServer::Accept(std::chrono::milliseconds timeout) {
  pollfd wait{fd_, POLLIN, 0};
  if (::poll(&wait, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
  const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return std::nullopt;
  return ServerClient(client);
}

int FreePort() {
  // Below the kernel's ephemeral ports (32768 and up), so that no connection
  // of another test takes it between now and its use.
  static std::mt19937 random(static_cast<unsigned>(::getpid()));
  for (;;) {
    // 20000 to 31999.
    const int port = 20000 + static_cast<int>(random() % 12000);
    try {
      const TestKissServer probe(port);
      return probe.Port();
    } catch (const std::runtime_error&) {
      // taken: another one
    }
  }
}

}  // namespace vormak::test
