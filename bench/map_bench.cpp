// The map at mission size: a million records' track drawn (the reduction to
// pixel cells, the lines and a replot), and the map's own data read.

#include <benchmark/benchmark.h>

#include <cmath>

#include "orbit/orbit.h"
#include "tests/test_support.h"
#include "ui/map/map_view.h"

namespace {

using namespace vormak;

// A million records ten seconds apart along the tests' near-Earth orbit.
MapData Mission() {
  const std::string text = test::ReadFile(test::DataPath("tests/data/orbit/iss.tle"));
  const Orbit orbit(ReadTleText(text, "iss.tle").sets);
  const std::int64_t epoch = orbit.Sets().front().epochMillis;
  MapData map;
  map.caption = "Battery Volt";
  map.unit = "V";
  for (int i = 0; i < 1'000'000; ++i) {
    const std::int64_t t = epoch + std::int64_t{i} * 10000;
    const auto p = orbit.At(t, std::nullopt);
    if (!p) continue;
    map.track.push_back(
        {i + 1, p->where.longitude, p->where.latitude, static_cast<double>(t) / 1000, p->sunlit});
    map.values.push_back(7 + std::sin(i * 0.001));
  }
  map.valueRange = {{6, 8}};
  map.selected = 500000;
  return map;
}

void BM_MapDraw(benchmark::State& state) {
  static const MapData mission = Mission();
  static const Coastlines land = ReadCoastlines();
  MapView view(land);
  view.resize(1200, 640);
  for (auto _ : state) {
    state.PauseTiming();
    MapData given = mission;  // the window hands its data over, moved
    state.ResumeTiming();
    view.Draw(std::move(given));
    view.repaint();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mission.track.size()));
}
BENCHMARK(BM_MapDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LandRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadCoastlines().rings.size());
}
BENCHMARK(BM_LandRead)->Unit(benchmark::kMillisecond);

}  // namespace
