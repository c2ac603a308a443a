// The window with 5000 records: choosing a channel (chart included),
// moving the record selector, and opening a log until the view shows it.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "bench/bench_data.h"
#include "bench/mission_fixture.h"
#include "bench/quiet_platform.h"
#include "input/kiss_reader.h"
#include "input/satnogs_reader.h"
#include "tests/test_support.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/trend_chart.h"
#include "ui/window/main_window.h"
#include "ui/window/window_limits.h"

namespace vormak {
namespace {

using bench::MissionFixture;
using bench::NoDialog;
using bench::NoMessages;
using bench::NoPointer;
using bench::NoPrograms;

// A log of 5000 beacons with a reception time before each and varied values.
const std::string& LogOf5000() {
  // Both statics are made on the first call, so the log is written once per process however many
  // benchmarks open it. The folder comes first because the path's initializer writes into it.
  static const test::TempDir dir;
  static const std::string path = [] {
    test::Bytes log;
    for (int i = 0; i < kMaxRecords; ++i) {
      test::FrameBuilder beacon(138);
      for (int pos = 22; pos <= 138; ++pos) {
        // Each position moves on by 7 from one beacon to the next, modulo 256: position 22 holds
        // 170 in beacon 0 and 177 in beacon 1. Constant bytes would leave the chart flat lines to
        // draw.
        beacon.Set(pos, {static_cast<std::uint8_t>((pos * 31 + i * 7) & 0xFF)});
      }
      // Adding 10 keeps minutes and seconds at two digits without padding: beacon 4999 gets
      // 10:43:59. The seconds start over every 50 beacons and the minute steps every 60, so the
      // times don't rise steadily through the log.
      const std::string time =
          "2024-12-11 10:" + std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50);
      // The time travels as a frame of its own, a zero byte and then the text, just ahead of the
      // beacon it belongs to.
      const test::Bytes frames =
          test::KissLog({test::Concat({{0}, test::TextBytes(time)}), beacon.bytes()});
      log.insert(log.end(), frames.begin(), frames.end());
    }
    const std::string file = (dir / "5000.kss").string();
    test::WriteFile(file, log);
    return file;
  }();
  return path;
}

struct Fixture {
  NoDialog dialog;
  NoPointer pointer;
  NoMessages messages;
  NoPrograms programs;
  // Holds pointers to the four members above, so it has to stay declared after them: it is then
  // built last and destroyed first.
  MainWindow window{WindowEnvironment{"/nonexistent", &dialog, &pointer, &messages, &programs,
                                      nullptr, "", "", ""}};
  Fixture() {
    window.show();
    window.OpenFiles({QString::fromStdString(LogOf5000())});
    // Handles the events left over from showing and opening here, so that they don't count in the
    // first timed step.
    QCoreApplication::processEvents();
  }
};

// Steps through the channels in order and starts over after the last, so each step selects another
// channel than the one before. Handling the events inside the loop puts the repaint in the
// measured time.
void BM_SelectChannelWithChart(benchmark::State& state) {
  Fixture f;
  int channel = 0;
  for (auto _ : state) {
    f.window.SelectChannel(channel);
    QCoreApplication::processEvents();  // the chart paints
    channel = (channel + 1) % kChannelCount;
  }
  state.counters["records"] = f.window.Decoder().RecordCount();
}
BENCHMARK(BM_SelectChannelWithChart)->Unit(benchmark::kMillisecond);

void BM_ShowPosition(benchmark::State& state) {
  Fixture f;
  auto* selector = f.window.findChild<QScrollBar*>("RecordSelector");
  int position = 1;
  for (auto _ : state) {
    selector->setValue(position);  // what a click on the selector does
    QCoreApplication::processEvents();
    // Runs from 1 to kMaxRecords and back to 1. The value has to change at each step: a scroll bar
    // set to the value it already has emits no valueChanged, and nothing would be measured.
    position = position % kMaxRecords + 1;
  }
}
BENCHMARK(BM_ShowPosition)->Unit(benchmark::kMicrosecond);

// The fixture has opened this log once already, so each step times opening it again in a window
// that is showing records.
void BM_OpenLogUntilShown(benchmark::State& state) {
  Fixture f;
  const QString path = QString::fromStdString(LogOf5000());
  for (auto _ : state) {
    f.window.OpenFiles({path});
    QCoreApplication::processEvents();
  }
  state.counters["records"] = f.window.Decoder().RecordCount();
}
BENCHMARK(BM_OpenLogUntilShown)->Unit(benchmark::kMillisecond);

// A SatNOGS export of 100,000 lines, a tenth of them beacons: the position
// box counts lines while it is read.
const std::string& Export100k() {
  static const test::TempDir dir;
  static const std::string path = [] {
    const std::string beacon = test::HexUpper(test::SatnogsBeacon('B'));
    std::string other = beacon;
    // With two hex digits a byte, index 4 is the high half of the third byte. Changing that one
    // digit keeps the line's length, so both kinds of line cost the same to scan.
    other[4] = '0';
    std::string text;
    for (int i = 0; i < 100'000; ++i) {
      text += "2024-12-10 08:53:13|" + (i % 10 == 0 ? beacon : other) + "|123|Station 1\r\n";
    }
    const std::string file = (dir / "export.csv").string();
    test::WriteFile(file, text);
    return file;
  }();
  return path;
}

// The same file as in the core-only benchmark below; the difference between the two is roughly the
// window's share.
void BM_OpenSatnogs100kLines(benchmark::State& state) {
  Fixture f;
  const QString path = QString::fromStdString(Export100k());
  for (auto _ : state) {
    f.window.OpenFiles({path});
    QCoreApplication::processEvents();
  }
  state.counters["records"] = f.window.Decoder().RecordCount();
}
BENCHMARK(BM_OpenSatnogs100kLines)->Unit(benchmark::kMillisecond);

void BM_ReadSatnogs100kLinesCoreOnly(benchmark::State& state) {
  BeaconDecoder decoder;
  for (auto _ : state) {
    // Empties the table so that each pass starts from no records instead of adding to those of the
    // last; the emptying is part of the measured time.
    decoder.EmptyTable();
    benchmark::DoNotOptimize(ReadSatnogsCsv(Export100k(), decoder));
  }
}
BENCHMARK(BM_ReadSatnogs100kLinesCoreOnly)->Unit(benchmark::kMillisecond);

void BM_SelectChannelWithChart1M(benchmark::State& state) {
  MissionFixture f(state);
  // The fixture can come back without a window, so this test must stand before any use of it, here
  // and in the benchmarks below.
  if (!f.window) return;
  int channel = 0;
  for (auto _ : state) {
    f.window->SelectChannel(channel);
    QCoreApplication::processEvents();  // the chart paints
    channel = (channel + 1) % kChannelCount;
  }
  state.counters["records"] = f.window->Decoder().RecordCount();
}
BENCHMARK(BM_SelectChannelWithChart1M)->Unit(benchmark::kMillisecond);

void BM_ShowPosition1M(benchmark::State& state) {
  // Argument 1 puts limits on the channels, argument 0 leaves them off; the rest of the run is the
  // same.
  MissionFixture f(state, state.range(0) == 1);
  state.SetLabel(state.range(0) == 1 ? "limits on all channels" : "no limits");
  if (!f.window) return;
  auto* selector = f.window->findChild<QScrollBar*>("RecordSelector");
  int position = 1;
  for (auto _ : state) {
    selector->setValue(position);
    QCoreApplication::processEvents();
    // Jumps 7919 records a step (1, 7920, 15839) instead of going to the neighbour, so successive
    // steps touch distant parts of the table.
    position = position % 1'000'000 + 7919;
  }
  state.counters["records"] = f.window->Decoder().RecordCount();
}
BENCHMARK(BM_ShowPosition1M)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The chart's data of one channel over a million records, with and without
// each record's level against the channel's limits.
void BM_ChartData1M(benchmark::State& state) {
  // Limits are on in the window for both arguments, so the two cases differ only in the pointer
  // handed to BuildChartData.
  MissionFixture f(state, true);
  if (!f.window) return;
  const bool limits = state.range(0) == 1;
  state.SetLabel(limits ? "with limits" : "without limits");
  const BeaconDecoder& decoder = f.window->Decoder();
  const LimitSet* channelLimits = limits ? &f.window->Limits().Limits() : nullptr;
  for (auto _ : state) {
    const ChartData data =
        BuildChartData(decoder, 8, true, ChartData::Axis::Records, {}, channelLimits);
    // Keeps the compiler from dropping the build, whose result is not used otherwise.
    benchmark::DoNotOptimize(data.values.data());
  }
}
BENCHMARK(BM_ChartData1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The chart at a million records, in each style along each axis: choosing
// a channel, a zoom step of the wheel and of the keys, a pan step of a drag.
struct ChartSetup {
  bool bars;
  bool time;
};
// Turns the two benchmark arguments into a setup: the first is 0 for bars and 1 for a line, the
// second 0 for records and 1 for time. Arguments 1 and 0 thus run as "line, records".
ChartSetup SetupOf(const benchmark::State& state) {
  return {state.range(0) == 0, state.range(1) == 1};
}
// Brings the window to the wanted style and axis before the timing starts. The check box and the
// menu action both toggle, so each is used only when the current state differs; an unconditional
// click could switch the wrong way. The repaint is done here too, outside the measured loop.
void Prepare(MissionFixture& f, const ChartSetup& setup, benchmark::State& state) {
  auto* check = f.window->findChild<QCheckBox*>("BarsCheck");
  if (check->isChecked() != setup.bars) check->click();
  if (f.window->Chart()->TimeAxis() != setup.time) {
    f.window->findChild<QAction*>("MnuTimeAxis")->trigger();
  }
  QCoreApplication::processEvents();
  state.SetLabel(std::string(setup.bars ? "bars" : "line") + (setup.time ? ", time" : ", records"));
}

// Runs once for each of the four pairs of style and axis, at least two seconds each.
void BM_ChooseChannel1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!f.window) return;
  Prepare(f, SetupOf(state), state);
  int channel = 0;
  for (auto _ : state) {
    f.window->SelectChannel(channel);
    QCoreApplication::processEvents();
    channel = (channel + 1) % kChannelCount;
  }
}
BENCHMARK(BM_ChooseChannel1M)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// Zooms in until a tenth of the records shows, then out again, a step a time.
void BM_WheelZoomStep1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!f.window) return;
  Prepare(f, SetupOf(state), state);
  TrendChart* chart = f.window->Chart();
  const QPoint at = chart->axisRect()->rect().center();
  int step = 0;
  for (auto _ : state) {
    // Twelve steps in, twelve out: steps 0 to 11 send +120, one notch of a usual wheel, and steps
    // 12 to 23 send -120. The zoom thus swings between two ends and doesn't run into a limit and
    // stay there.
    const int direction = (step++ / 12) % 2 == 0 ? 120 : -120;
    QWheelEvent wheel(at, chart->mapToGlobal(at), {}, QPoint(0, direction), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_WheelZoomStep1M)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

void BM_KeyZoomStep1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!f.window) return;
  Prepare(f, SetupOf(state), state);
  int step = 0;
  for (auto _ : state) {
    // Six presses of plus, then six of minus. The keys go to the window, not to the chart, so its
    // key handling is measured as well.
    QTest::keyClick(f.window.get(), (step++ / 6) % 2 == 0 ? Qt::Key_Plus : Qt::Key_Minus);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_KeyZoomStep1M)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// Zoomed to a quarter, then dragged 20 pixels a move, back and forth.
void BM_PanStep1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!f.window) return;
  Prepare(f, SetupOf(state), state);
  bench::PanBackAndForth(f.window->Chart(), state);
}
BENCHMARK(BM_PanStep1M)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2);

// Hovering the chart names the record under the pointer.
void BM_ChartToolTip1M(benchmark::State& state) {
  MissionFixture f(state);
  if (!f.window) return;
  TrendChart* chart = f.window->Chart();
  int x = chart->axisRect()->left();
  for (auto _ : state) {
    const QPoint at(x, chart->axisRect()->center().y());
    QHelpEvent rest(QEvent::ToolTip, at, chart->mapToGlobal(at));
    QApplication::sendEvent(chart, &rest);
    // Moves a pixel to the right each time and returns to the left edge after the right one, so
    // the whole width is asked about. Events aren't processed in this loop: it times the handling
    // of the help event alone.
    x = x < chart->axisRect()->right() ? x + 1 : chart->axisRect()->left();
  }
}
BENCHMARK(BM_ChartToolTip1M)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vormak
