// Several channels on one chart, one channel against another and passes
// compared, at a million records in the window.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "bench/mission_fixture.h"
#include "input/kiss_reader.h"
#include "ui/chart/trend_chart.h"
#include "ui/report/pass_report.h"

namespace vormak {
namespace {

using bench::MissionFixture;

// Eight channels of three units on three axes: volts, milliamperes and the
// six EPS temperatures.
const ChartSet kEight{"Eight", {8, 9, 16, 17, 18, 19, 20, 21}};

// The chart of eight channels as lines on the time axis.
bool EightOnTimeAxis(MissionFixture& f) {
  if (!f.window) return false;
  f.window->findChild<QAction*>("MnuTimeAxis")->trigger();
  f.window->ShowChartSet(kEight);
  QCoreApplication::processEvents();
  return f.window->ChartChannels().size() == 8;
}

// Choosing a channel: it takes the selected one's place, the seven others
// stay (PA Temp and ADCS Temp #1 in turn, both of a unit on the chart).
void BM_EightChannelsChoose1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!EightOnTimeAxis(f)) return;
  int step = 0;
  std::size_t least = kEight.channels.size();
  for (auto _ : state) {
    f.window->SelectChannel(step++ % 2 == 0 ? 29 : 30);
    QCoreApplication::processEvents();
    least = std::min(least, f.window->ChartChannels().size());
  }
  state.counters["channels"] = static_cast<double>(least);
}
BENCHMARK(BM_EightChannelsChoose1M)->Unit(benchmark::kMillisecond)->MinTime(2);

// The eighth channel added and taken off again, in turn.
void BM_EightChannelsAddOrTakeOff1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!EightOnTimeAxis(f)) return;
  for (auto _ : state) {
    f.window->ToggleChartChannel(21);
    QCoreApplication::processEvents();
  }
  state.counters["channels"] = static_cast<double>(f.window->ChartChannels().size());
}
BENCHMARK(BM_EightChannelsAddOrTakeOff1M)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_EightChannelsZoomStep1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!EightOnTimeAxis(f)) return;
  int step = 0;
  for (auto _ : state) {
    QTest::keyClick(f.window.get(), (step++ / 6) % 2 == 0 ? Qt::Key_Plus : Qt::Key_Minus);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_EightChannelsZoomStep1M)->Unit(benchmark::kMillisecond)->MinTime(2);

// Zoomed to a quarter, then dragged 20 pixels a move, back and forth.
void BM_EightChannelsPanStep1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!EightOnTimeAxis(f)) return;
  bench::PanBackAndForth(f.window->Chart(), state);
}
BENCHMARK(BM_EightChannelsPanStep1M)->Unit(benchmark::kMillisecond)->MinTime(2);

// Compare Passes of the last eight passes, from the trend on the time axis:
// a million beacons in passes of 600.
void BM_ComparePasses8Of1M(benchmark::State& state) {
  MissionFixture f(state, false, "passes-1m.kss");
  if (!f.window) return;
  f.window->findChild<QAction*>("MnuTimeAxis")->trigger();
  QCoreApplication::processEvents();
  f.messages.choice = 6;  // "8"
  std::size_t passes = 0;
  for (auto _ : state) {
    f.window->ComparePasses();
    QCoreApplication::processEvents();
    state.PauseTiming();
    passes = f.window->Chart()->Shown().passes.size();
    f.window->ShowOneChannel();  // the trend again, as the user left it
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_ComparePasses8Of1M)->Unit(benchmark::kMillisecond)->MinTime(2);

// Plot Against: the selected channel against another, a million points
// reduced per pixel cell; each time against another channel.
void BM_PlotAgainst1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!f.window) return;
  f.window->SelectChannel(8);
  QCoreApplication::processEvents();
  int choice = 0;
  std::size_t most = 0;
  for (auto _ : state) {
    f.messages.choice = choice;
    f.window->PlotAgainst();
    QCoreApplication::processEvents();
    most = std::max(most, f.window->Chart()->PointsDrawn().size());
    choice = (choice + 1) % (kChannelCount - 1);
  }
  state.counters["most points drawn"] = static_cast<double>(most);
}
BENCHMARK(BM_PlotAgainst1M)->Unit(benchmark::kMillisecond)->MinTime(2);

// The report of the last pass of a million-beacon mission (about 12,000
// passes): the passes and every channel's figures, the four chart sets and
// the page.
void BM_LastPassReport1M(benchmark::State& state) {
  const char* folder = std::getenv("VORMAK_BENCH_DATA");
  const std::string path =
      (std::filesystem::path(folder != nullptr ? folder : "build/bench-data") / "mission-1m.kss")
          .string();
  BeaconDecoder decoder;
  decoder.SetMaxRecords(1'000'000);
  if (!std::filesystem::exists(path) || ReadKissFile(path, decoder)) {
    state.SkipWithError("no benchmark data: run make_bench_data");
    return;
  }
  const std::string pdf =
      (std::filesystem::temp_directory_path() / "vormak-bench-pass-report.pdf").string();
  const ChannelTable table;
  const LimitSet limits =
      ParseLimits("8 = warning 7.5..8.2\n26 = warning 7.5..8.2\n", "limits.ini");
  const PassReportSource source{decoder, table, limits, nullptr, BuiltInChartSets(), '.', {}};
  int pages = 0;
  for (auto _ : state) pages = WritePassReport(pdf, source, true).pages;
  std::filesystem::remove(pdf);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_LastPassReport1M)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vormak
