// vormak-cli --connect through the loopback, against a server in this
// process that sends beacons as gr-satellites does (a binary time frame
// before each), with the recording on:
//   throughput N   N beacons as fast as they can go; beacons per second
//   latency N US   a beacon every US microseconds; from the closing FEND
//                  leaving the server to its row on standard output
// Usage: live_bench CLI throughput N | CLI latency N US

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_data.h"
#include "tests/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using vormak::test::Bytes;

// A beacon with varied values after its time frame, as one KISS piece.

int Listen(int& port) {
  // The address is zeroed, so its port is 0 and the system picks a free one; getsockname reads it
  // back for the caller. Listening starts before the child is launched, so its connection can
  // queue until accept is called.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd, 1);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// A running child. Its pid has to be passed to WaitFor once, which reaps it and gets its exit
// code.
struct Cli {
  pid_t pid;
  int out;  // its standard output
};

// With `rows` the child's standard output goes into the pipe, otherwise to /dev/null, so that
// nobody has to drain it. Standard error is discarded in both cases.
Cli StartCli(const char* cli, int port, const std::string& recording, bool rows) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::exit(1);
  const std::string server = "127.0.0.1:" + std::to_string(port);
  const pid_t pid = ::fork();
  // The child's branch: it either becomes the CLI through execl or leaves with 127, and does not
  // return into the benchmark.
  if (pid == 0) {
    ::dup2(rows ? pipeFds[1] : ::open("/dev/null", O_WRONLY), 1);
    ::dup2(::open("/dev/null", O_WRONLY), 2);
    ::close(pipeFds[0]);
    ::execl(cli, cli, "--connect", server.c_str(), "--once", "--record", recording.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent has closed its own write end by now. If it kept it open, a read on this pipe would
  // not see end of file after the child exits.
  return {pid, pipeFds[0]};
}

// send may accept part of the data, so the loop continues from where it stopped. MSG_NOSIGNAL
// turns a closed connection into an error return, which ends the benchmark with exit code 1,
// instead of a SIGPIPE.
void SendAll(int fd, const Bytes& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + i, bytes.size() - i, MSG_NOSIGNAL);
    if (n <= 0) std::exit(1);
    i += static_cast<std::size_t>(n);
  }
}

// Gives the exit code, or -1 if the child was ended by a signal.
int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Throughput(const char* cli, int beacons) {
  const vormak::test::TempDir dir;
  // The whole stream is built beforehand, so generating beacons is not part of the measured time.
  Bytes stream;
  for (int i = 0; i < beacons; ++i) {
    const Bytes one = vormak::bench::LiveBeacon(i);
    stream.insert(stream.end(), one.begin(), one.end());
  }
  int port = 0;
  const int listener = Listen(port);
  const Cli child = StartCli(cli, port, (dir / "r.kss").string(), false);
  const int client = ::accept(listener, nullptr, nullptr);
  // Starts after the connection is accepted, which leaves out the child's launch. The end is taken
  // after the child has exited, so its processing of the last bytes and its shutdown count.
  const auto start = Clock::now();
  SendAll(client, stream);
  ::close(client);
  const int status = WaitFor(child.pid);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%d beacons (%.1f MB) in %.3f s: %.0f beacons/s, exit %d\n", beacons,
              static_cast<double>(stream.size()) / 1e6, seconds, beacons / seconds, status);
  return status;
}

int Latency(const char* cli, int beacons, int intervalUs) {
  const vormak::test::TempDir dir;
  int port = 0;
  const int listener = Listen(port);
  const Cli child = StartCli(cli, port, (dir / "r.kss").string(), true);
  const int client = ::accept(listener, nullptr, nullptr);
  // Without TCP_NODELAY, Nagle's algorithm could hold back a small beacon until earlier data is
  // acknowledged, and that wait would show up as latency.
  const int on = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  std::vector<Clock::time_point> sent(static_cast<std::size_t>(beacons));
  std::vector<Clock::time_point> seen;
  seen.reserve(static_cast<std::size_t>(beacons));
  // Reads on its own thread so that rows are timed while the main thread sleeps or sends, and so
  // that the child does not block on a full pipe.
  std::thread reader([&] {
    char buffer[1 << 16];
    int newlines = 0;
    for (;;) {
      const ssize_t n = ::read(child.out, buffer, sizeof buffer);
      if (n <= 0) break;
      // One time per read: rows that arrive together share it.
      const auto now = Clock::now();
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') continue;
        if (newlines++ > 0) seen.push_back(now);  // the first line is the header
      }
    }
  });
  const auto start = Clock::now();
  for (int i = 0; i < beacons; ++i) {
    // Each deadline is counted from the common start, so a late send does not shift the ones after
    // it.
    std::this_thread::sleep_until(start + std::chrono::microseconds(i * intervalUs));
    const Bytes one = vormak::bench::LiveBeacon(i);
    SendAll(client, one);
    // Taken when send has returned, that is, when the system has accepted the last byte.
    sent[static_cast<std::size_t>(i)] = Clock::now();
  }
  ::close(client);
  const int status = WaitFor(child.pid);
  // `seen` belongs to the reader until this join; reading it earlier would be a data race.
  reader.join();
  // Rows are matched to beacons by order alone, so a missing or extra row would make the
  // differences meaningless.
  if (seen.size() != sent.size()) {
    std::printf("rows: %zu of %d\n", seen.size(), beacons);
    return 1;
  }
  std::vector<double> ms;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ms.push_back(std::chrono::duration<double, std::milli>(seen[i] - sent[i]).count());
  }
  std::sort(ms.begin(), ms.end());
  // Rank in the sorted times, rounded down: with 1000 beacons the median is index 499 and p99
  // index 989.
  const auto at = [&](double q) {
    return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  std::printf(
      "%d beacons, one every %d us: row after %.3f ms median, %.3f ms p99, %.3f ms max, "
      "exit %d\n",
      beacons, intervalUs, at(0.5), at(0.99), ms.back(), status);
  return status;
}

}  // namespace

// The exit code is the CLI's own after a complete run, 1 when the row count is off or a socket
// call fails, and 2 for wrong usage.
int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[2]) == "throughput") {
    return Throughput(argv[1], std::atoi(argv[3]));
  }
  if (argc >= 5 && std::string(argv[2]) == "latency") {
    return Latency(argv[1], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  std::fprintf(stderr, "usage: live_bench CLI throughput N | CLI latency N US\n");
  return 2;
}
