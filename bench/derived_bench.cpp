// Derived channels over a whole mission: three of them over a million
// records, the CSV export with and without them, and what they add to
// showing one record.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "decoding/number_format.h"
#include "decoding/record_view.h"
#include "derived/derived_channels.h"
#include "export/csv_export.h"
#include "input/kiss_reader.h"

namespace vormak {
namespace {

// Three lines, one per channel. The result buffers below are sized for exactly three, so they must
// change along with this text.
const char* const kThree =
    "Battery Power (W) = battery_volt * battery_curr / 1000\n"
    "OBC Clock Offset (s) = obc_time - reception_time\n"
    "Time Since Reset (h) = (obc_time - last_reset_time) / 3600\n";

std::unique_ptr<DerivedChannels> Three() {
  DerivedLines lines = ParseDerivedLines(kThree, "derived.ini");
  return DerivedChannels::Compile(lines.lines, lines.problems);
}

// On false the benchmark has already been marked as skipped, and the caller must return without
// entering its timing loop.
bool ReadMission(benchmark::State& state, BeaconDecoder& decoder) {
  const char* folder = std::getenv("VORMAK_BENCH_DATA");
  const std::string path =
      (std::filesystem::path(folder != nullptr ? folder : "build/bench-data") / "beacons-1m.kss")
          .string();
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("no benchmark data: run make_bench_data");
    return false;
  }
  // Set before reading, so that the table has room for the whole log.
  decoder.SetMaxRecords(1'000'000);
  // A result that tests true means the read failed.
  if (ReadKissFile(path, decoder)) {
    state.SkipWithError("read failed");
    return false;
  }
  return true;
}

void BM_DerivedThreeChannels1M(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder)) return;
  const auto derived = Three();
  // Three doubles per record, allocated once outside the loop so that the timing covers the
  // evaluation and not the allocation.
  std::vector<double> out(static_cast<std::size_t>(3 * decoder.RecordCount()));
  for (auto _ : state) {
    derived->Evaluate(decoder, 1, decoder.RecordCount(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["records"] = decoder.RecordCount();
}
BENCHMARK(BM_DerivedThreeChannels1M)->Unit(benchmark::kMillisecond);

// 0: the 43 channels; 1: and the three derived ones.
void BM_CsvExport1M(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder)) return;
  const auto derived = Three();
  const bool with = state.range(0) == 1;
  state.SetLabel(with ? "with three derived channels" : "the 43 channels");
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Reset on each pass, so after the loop it holds the size of one export; the byte rate below
    // multiplies it by the iterations.
    bytes = 0;
    // The sink adds up the piece sizes and discards the text, which keeps disk speed out of the
    // result. A null pointer leaves the derived channels out.
    WriteCsvExport(
        decoder, CatalogueCaptions(), ',',
        [&bytes](std::string_view piece) { bytes += piece.size(); },
        with ? derived.get() : nullptr);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
// The argument is what range(0) returns: 0 without the derived channels, 1 with them.
BENCHMARK(BM_CsvExport1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Showing record r: its values decoded and shown; with derived channels
// also their three values computed and written as their boxes show them.
void BM_ShowRecord(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder)) return;
  const auto derived = Three();
  const bool with = state.range(0) == 1;
  state.SetLabel(with ? "with three derived channels" : "the 43 channels");
  RecordView view(',');
  BeaconRecord record;
  // Room for three channels of one record; reused on each pass, like the record and the texts.
  std::vector<double> values(3);
  std::string texts[3];
  int r = 1;
  for (auto _ : state) {
    decoder.DecodeInto(r, record);
    view.ShowRecord(record);
    if (with) {
      // Evaluates a single record, starting at r, unlike the whole-table call above.
      derived->Evaluate(decoder, r, 1, values);
      for (std::size_t i = 0; i < 3; ++i) {
        // A NaN or infinite result becomes an empty text instead of a number.
        texts[i] = std::isfinite(values[i]) ? FormatTwoDecimals(values[i], ',') : std::string();
      }
      benchmark::DoNotOptimize(texts[2].data());
    }
    // Strides through the table so that successive records lie far apart in memory. With 1,000,000
    // records r goes 1, 7920, 15839 and so on up to 997,795; the next step gives 1,005,714, which
    // is past the end, so it returns to 1.
    r = r % decoder.RecordCount() + 7919;
    if (r > decoder.RecordCount()) r = 1;
  }
}
BENCHMARK(BM_ShowRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vormak

BENCHMARK_MAIN();
