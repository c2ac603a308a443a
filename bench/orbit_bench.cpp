// The orbit: a million positions (sub-satellite point, sunlight, look
// angles) of a near-Earth and a deep-space set, and the next 100 passes.

#include <benchmark/benchmark.h>

#include <string>

#include "orbit/eclipses.h"
#include "orbit/orbit.h"
#include "orbit/orbit_channels.h"
#include "orbit/pass_prediction.h"
#include "tests/test_support.h"

namespace {

using namespace vormak;

Orbit OrbitOfFile(const std::string& name) {
  const std::string text = test::ReadFile(test::DataPath("tests/data/orbit/" + name));
  return *OrbitOf(ReadTleText(text, name), name, std::nullopt).orbit;
}

void BM_OrbitPoints(benchmark::State& state, const std::string& file) {
  const Orbit orbit = OrbitOfFile(file);
  const Geodetic station{52.5, 13.4, 0.04};
  const std::int64_t epoch = orbit.Sets().front().epochMillis;
  const int points = static_cast<int>(state.range(0));
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < points; ++i) {
      // A beacon every ten seconds, as a mission's table holds them.
      if (const auto p = orbit.At(epoch + std::int64_t{i} * 10000, station)) {
        sum += p->where.latitude + p->look->elevation + (p->sunlit ? 1 : 0);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK_CAPTURE(BM_OrbitPoints, near_earth, std::string("iss.tle"))
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OrbitPoints, deep_space, std::string("molniya.tle"))
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The orbit's seven channels of a million-record table, asked for the first
// time (each iteration a fresh table), as a chart or an export asks.
void BM_OrbitChannels(benchmark::State& state) {
  const Orbit orbit = OrbitOfFile("iss.tle");
  const OrbitChannels channels(orbit, Geodetic{52.5, 13.4, 0.04});
  const int records = static_cast<int>(state.range(0));
  BeaconDecoder decoder;
  decoder.SetMaxRecords(records);
  const std::int64_t epoch = orbit.Sets().front().epochMillis;
  for (int i = 0; i < records; ++i) {
    decoder.SetCurrentTimeMillis(static_cast<std::uint64_t>(epoch + std::int64_t{i} * 10000));
    test::DecodeFrame(decoder, test::MissionBeacon().bytes());
  }
  std::vector<double> out(static_cast<std::size_t>(channels.Count()) *
                          static_cast<std::size_t>(records));
  for (auto _ : state) {
    state.PauseTiming();
    channels.Forget();
    state.ResumeTiming();
    channels.Evaluate(decoder, 1, records, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_OrbitChannels)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Earth's shadow for a chart 1200 pixels wide: the span of a million
// records ten seconds apart (116 days), and a day of them.
void BM_EclipseShading(benchmark::State& state) {
  const Orbit orbit = OrbitOfFile("iss.tle");
  const double from = static_cast<double>(orbit.Sets().front().epochMillis) / 1000;
  const double span = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(EclipseSpans(orbit, from, from + span, span / 1200).size());
  }
}
BENCHMARK(BM_EclipseShading)->Arg(10'000'000)->Arg(86400)->Unit(benchmark::kMillisecond);

void BM_NextPasses(benchmark::State& state) {
  const Orbit orbit = OrbitOfFile("iss.tle");
  const Geodetic station{52.5, 13.4, 0.04};
  for (auto _ : state) {
    const PassSearch search = NextPasses(orbit, station, 1741953600, 100, 0);
    benchmark::DoNotOptimize(search.passes.size());
  }
}
BENCHMARK(BM_NextPasses)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
