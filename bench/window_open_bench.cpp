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

#include "bench/quiet_platform.h"
#include "tests/test_support.h"
#include "ui/main_window.h"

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
  test::WriteFile(programFolder / "conf.ini",
                  "MAX_RECORDS=" + std::string(argc > 2 ? argv[2] : "1000000") + "\n");
  bench::NoDialog dialog;
  bench::NoPointer pointer;
  bench::NoMessages messages;
  bench::NoPrograms programs;
  MainWindow window{WindowEnvironment{QString::fromStdString(programFolder.path().string()),
                                      &dialog, &pointer, &messages, &programs, nullptr, "", "",
                                      ""}};
  window.show();

  QElapsedTimer clock;
  qint64 last = -1, largest = 0;
  int progressTexts = 0;
  QString lastProgress;
  auto* status = window.findChild<QLineEdit*>("Text4");
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(1);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last >= 0) largest = std::max(largest, now - last);
    last = now;
    if (status->text().endsWith(" MB read") && status->text() != lastProgress) {
      lastProgress = status->text();
      ++progressTexts;
    }
  });
  qint64 loadNanos = 0;
  QTimer::singleShot(50, &window, [&] {
    const qint64 start = clock.nsecsElapsed();
    window.OpenFiles({QString::fromLocal8Bit(argv[1])});
    loadNanos = clock.nsecsElapsed() - start;
    QTimer::singleShot(50, &app, &QApplication::quit);
  });
  clock.start();
  heartbeat.start();
  QApplication::exec();
  std::printf(
      "opened %d records in %.0f ms: largest event-loop gap %.1f ms, %d progress texts "
      "(last: %s)\n",
      window.Decoder().RecordCount(), static_cast<double>(loadNanos) / 1e6,
      static_cast<double>(largest) / 1e6, progressTexts, lastProgress.toStdString().c_str());
  return 0;
}
