// The passes of a million-beacon mission of about 12,000 passes: the list
// the window shows (one channel's figures), and the --passes CSV of every
// channel against the CSV export of the same table.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "export/atomic_write.h"
#include "export/csv_export.h"
#include "export/passes_csv.h"
#include "input/kiss_reader.h"
#include "telemetry/pass_list.h"

namespace vormak {
namespace {

bool ReadMission(benchmark::State& state, BeaconDecoder& decoder) {
  const char* folder = std::getenv("VORMAK_BENCH_DATA");
  const std::string path =
      (std::filesystem::path(folder != nullptr ? folder : "build/bench-data") / "mission-1m.kss")
          .string();
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("no benchmark data: run make_bench_data");
    return false;
  }
  decoder.SetMaxRecords(1'000'000);
  if (ReadKissFile(path, decoder)) {
    state.SkipWithError("read failed");
    return false;
  }
  return true;
}

// View > Passes…: the time order, the passes and Battery Volt's figures.
void BM_PassList1M(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder)) return;
  const std::vector<int> channels = {8};
  std::size_t passes = 0;
  for (auto _ : state) {
    const auto order = TimeOrderOf(decoder, {});
    passes = PassesOfTable(decoder, *order, ChannelTable(), channels).passes.size();
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_PassList1M)->Unit(benchmark::kMillisecond);

// 0: the CSV export; 1: the pass list of every channel as --passes writes it.
void BM_PassesCsvAgainstCsvExport1M(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder)) return;
  std::size_t bytes = 0;
  const PieceWriter count = [&bytes](std::string_view piece) { bytes += piece.size(); };
  for (auto _ : state) {
    bytes = 0;
    if (state.range(0) == 0) {
      WriteCsvExport(decoder, CatalogueCaptions(), '.', count);
    } else {
      const ChannelTable table;
      std::vector<int> channels(static_cast<std::size_t>(table.Count()));
      std::iota(channels.begin(), channels.end(), 0);
      const auto order = TimeOrderOf(decoder, {});
      const PassList list = PassesOfTable(decoder, *order, table, channels);
      std::string text;
      AppendPassesHeader(text, table);
      for (const PassFigures& pass : list.passes) AppendPassRow(text, pass, '.');
      count(text);
    }
  }
  state.SetLabel(state.range(0) == 0 ? "CSV export" : "--passes");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PassesCsvAgainstCsvExport1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vormak

BENCHMARK_MAIN();
