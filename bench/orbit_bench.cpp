// The orbit: a million positions (sub-satellite point, sunlight, look
// angles) of a near-Earth and a deep-space set, and the next 100 passes.

#include <benchmark/benchmark.h>

#include <string>

#include "orbit/orbit.h"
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
