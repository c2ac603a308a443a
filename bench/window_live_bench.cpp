// The window receiving beacons live, 1000 a second for 10 s, from a server
// thread of this process: the largest gap between two ticks of a 1 ms timer
// on the window's thread is the longest the event loop stalled.
// Usage: window_live_bench [SECONDS] [BEACONS_PER_SECOND]

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/bench_data.h"
#include "bench/event_loop_gaps.h"
#include "bench/quiet_platform.h"
#include "tests/test_support.h"
#include "ui/window/main_window.h"

namespace {

using namespace vormak;
using Clock = std::chrono::steady_clock;

using bench::NoDialog;
using bench::NoMessages;
using bench::NoPointer;
using bench::NoPrograms;

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int rate = argc > 2 ? std::atoi(argv[2]) : 1000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));

  // The port stays 0 in the zeroed address, so the system picks a free one and getsockname reads
  // it back. Listening starts before the window connects, so a connection made before the thread
  // reaches accept waits in the queue.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  // The thread uses this function's variables by reference, so it must be joined before they go
  // out of scope.
  std::thread server([&] {
    const int client = ::accept(listener, nullptr, nullptr);
    const auto start = Clock::now();
    const int total = seconds * rate;
    for (int i = 0; i < total; ++i) {
      // Each beacon is due at a time counted from the start, not from the one before, so delays do
      // not add up: at 1000 a second, beacon 2500 is due at 2.5 s. The LL matters, as 9999 *
      // 1000000 overflows a 32-bit int.
      std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / rate));
      const test::Bytes one = bench::LiveBeacon(i);
      // MSG_NOSIGNAL turns a closed connection into an error that ends the loop, where SIGPIPE
      // would end the process.
      if (::send(client, one.data(), one.size(), MSG_NOSIGNAL) <= 0) break;
    }
    ::close(client);
  });

  const test::TempDir dir;
  NoDialog dialog;
  NoPointer pointer;
  NoMessages messages;
  NoPrograms programs;
  MainWindow window{WindowEnvironment{"/nonexistent", &dialog, &pointer, &messages, &programs,
                                      nullptr, "", "", ""}};
  window.show();
  window.Connect(
      {"127.0.0.1:" + QString::number(port), QString::fromStdString((dir / "live.kss").string())});

  // Created once the window is shown, so building the window does not count as a stall.
  const bench::EventLoopGaps gaps;
  // The loop runs a second longer than the sending is planned to take, 11 s for 10, to leave time
  // for the last beacons.
  QTimer::singleShot((seconds + 1) * 1000, &app, &QApplication::quit);
  QApplication::exec();
  // Joining before Disconnect keeps the window's side from closing the connection while the thread
  // may still be sending.
  server.join();
  window.Disconnect();
  std::printf("%d beacons/s for %d s: %d records, largest event-loop gap %.1f ms (%lld ticks)\n",
              rate, seconds, window.Decoder().RecordCount(), gaps.LargestMs(), gaps.Ticks());
  return 0;
}
