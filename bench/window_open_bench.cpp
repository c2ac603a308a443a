// The window opening a large log: the largest gap between two ticks of a
// 1 ms timer while it reads is the longest the window stopped answering,
// and the progress texts it showed are counted.
// Usage: window_open_bench LOG [MAX_RECORDS]

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

#include "bench/event_loop_gaps.h"
#include "bench/quiet_platform.h"
#include "tests/test_support.h"
#include "ui/window/main_window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_open_bench LOG [MAX_RECORDS]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  using namespace vormak;

  const test::TempDir programFolder;
  // The window gets this folder in its environment, so the file is written before the window is
  // made. Without a second argument the limit is 1,000,000 records.
  test::WriteFile(programFolder / "conf.ini",
                  "MAX_RECORDS=" + std::string(argc > 2 ? argv[2] : "1000000") + "\n");
  // These four must outlive the window, which holds pointers to them.
  bench::NoDialog dialog;
  bench::NoPointer pointer;
  bench::NoMessages messages;
  bench::NoPrograms programs;
  MainWindow window{WindowEnvironment{QString::fromStdString(programFolder.path().string()),
                                      &dialog, &pointer, &messages, &programs, nullptr, "", "",
                                      ""}};
  window.show();

  int progressTexts = 0;
  QString lastProgress;
  auto* status = window.findChild<QLineEdit*>("StatusLine");
  // Counts a progress text when it differs from the last one counted, so a text that stays over
  // many ticks counts once. The lambda refers to the variables above, which therefore have to be
  // declared before it.
  const bench::EventLoopGaps gaps([&] {
    if (status->text().endsWith(" MB read") && status->text() != lastProgress) {
      lastProgress = status->text();
      ++progressTexts;
    }
  });
  qint64 loadNanos = 0;
  // Opens the log from inside the event loop, 50 ms after it starts, so the ticks are already
  // running and the window has had time to appear. Quitting waits another 50 ms: a tick after the
  // load is needed to close the last gap, or a stall at the end would be missed.
  QTimer::singleShot(50, &window, [&] {
    const qint64 start = gaps.NowNanos();
    window.OpenFiles({QString::fromLocal8Bit(argv[1])});
    loadNanos = gaps.NowNanos() - start;
    QTimer::singleShot(50, &app, &QApplication::quit);
  });
  QApplication::exec();
  std::printf(
      "opened %d records in %.0f ms: largest event-loop gap %.1f ms, %d progress texts "
      "(last: %s)\n",
      window.Decoder().RecordCount(), static_cast<double>(loadNanos) / 1e6, gaps.LargestMs(),
      progressTexts, lastProgress.toStdString().c_str());
  return 0;
}
