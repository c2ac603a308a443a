#pragma once

// A whole mission in the window, for benchmarks: a million-beacon log of
// make_bench_data (VORMAK_BENCH_DATA names its folder) and
// MAX_RECORDS=1000000.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/bench_data.h"
#include "bench/quiet_platform.h"
#include "input/kiss_reader.h"
#include "tests/test_support.h"
#include "ui/chart/trend_chart.h"
#include "ui/window/main_window.h"

namespace vormak::bench {

struct MissionFixture {
  test::TempDir programFolder;
  NoDialog dialog;
  NoPointer pointer;
  NoMessages messages;
  NoPrograms programs;
  std::unique_ptr<MainWindow> window;
  // With `limits`, a limits file beside the program sets every channel's.
  explicit MissionFixture(benchmark::State& state, bool limits = false,
                          const std::string& name = "beacons-1m.kss") {
    const char* folder = std::getenv("VORMAK_BENCH_DATA");
    const std::string log = std::string(folder != nullptr ? folder : "") + "/" + name;
    if (folder == nullptr || !std::filesystem::exists(log)) {
      state.SkipWithError("no benchmark data: run make_bench_data, set VORMAK_BENCH_DATA");
      return;
    }
    test::WriteFile(programFolder / "conf.ini", std::string("MAX_RECORDS=1000000\n"));
    if (limits) {
      BeaconDecoder sample;  // the first 5000 records
      if (!ReadKissFile(log, sample)) {
        test::WriteFile(programFolder / "limits.ini", LimitsCrossedOften(sample));
      }
    }
    window = std::make_unique<MainWindow>(
        WindowEnvironment{QString::fromStdString(programFolder.path().string()), &dialog, &pointer,
                          &messages, &programs, nullptr, "", "", ""});
    window->show();
    window->OpenFiles({QString::fromStdString(log)});
    QCoreApplication::processEvents();
  }
};

// The chart zoomed to a quarter, then dragged 20 pixels a step, back and
// forth, a step an iteration.
inline void PanBackAndForth(TrendChart* chart, benchmark::State& state) {
  chart->ZoomSteps(2);
  QCoreApplication::processEvents();
  const QPoint start = chart->axisRect()->rect().center();
  QTest::mousePress(chart, Qt::LeftButton, {}, start);
  int step = 0;
  for (auto _ : state) {
    const int offset = 20 * ((step % 20) < 10 ? step % 10 : 10 - step % 10);
    ++step;
    QMouseEvent move(QEvent::MouseMove, start + QPoint(offset, 0), chart->mapToGlobal(start),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(chart, &move);
    QCoreApplication::processEvents();
  }
  QTest::mouseRelease(chart, Qt::LeftButton, {}, start);
}

}  // namespace vormak::bench
