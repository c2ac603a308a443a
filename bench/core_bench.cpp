// The core on its own: the readers over large files, DecodeBeacon, the CSV
// export of a full table and ShowRecord. The large files come from
// make_bench_data; set VORMAK_BENCH_DATA to their folder.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "bench/bench_data.h"
#include "decoding/record_view.h"
#include "export/csv_export.h"
#include "input/kiss_reader.h"
#include "input/satnogs_reader.h"
#include "publish/line_protocol.h"
#include "telemetry/channel_limits.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

std::string DataFile(const char* name) {
  const char* folder = std::getenv("VORMAK_BENCH_DATA");
  return (std::filesystem::path(folder != nullptr ? folder : "build/bench-data") / name).string();
}

template <class Read>
void ReadFile(benchmark::State& state, const char* name, Read read) {
  const std::string path = DataFile(name);
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("no benchmark data: run make_bench_data");
    return;
  }
  BeaconDecoder decoder;
  for (auto _ : state) {
    decoder.EmptyTable();
    if (read(path, decoder)) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  state.counters["records"] = decoder.RecordCount();
  state.counters["dropped"] = static_cast<double>(decoder.DroppedBeacons());
}

void BM_KissTraffic200MB(benchmark::State& state) {
  ReadFile(state, "traffic-200mb.kss", [](const std::string& path, BeaconDecoder& decoder) {
    return ReadKissFile(path, decoder);
  });
}
BENCHMARK(BM_KissTraffic200MB)->Unit(benchmark::kMillisecond);

void BM_KissAllBeacons100MB(benchmark::State& state) {
  ReadFile(state, "beacons-100mb.kss", [](const std::string& path, BeaconDecoder& decoder) {
    return ReadKissFile(path, decoder);
  });
}
BENCHMARK(BM_KissAllBeacons100MB)->Unit(benchmark::kMillisecond);

void BM_Satnogs500kLines(benchmark::State& state) {
  ReadFile(state, "satnogs-500k.csv", [](const std::string& path, BeaconDecoder& decoder) {
    return ReadSatnogsCsv(path, decoder);
  });
}
BENCHMARK(BM_Satnogs500kLines)->Unit(benchmark::kMillisecond);

// A beacon with varied bytes, loaded into a decoder.
void LoadBeacon(BeaconDecoder& decoder, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  test::FrameBuilder frame(138);
  for (int pos = 1; pos <= 138; ++pos) frame.Set(pos, {static_cast<std::uint8_t>(random())});
  decoder.FrameLen = 138;
  decoder.FrameBuf.StoreFrame(1, frame.bytes());
  decoder.CurrentTimestamp = "2024-12-11 06:53:20";
}

void BM_DecodeBeacon(benchmark::State& state) {
  BeaconDecoder decoder;
  LoadBeacon(decoder, 1);
  for (auto _ : state) {
    if (decoder.TableFull()) {
      state.PauseTiming();
      decoder.EmptyTable();
      state.ResumeTiming();
    }
    decoder.DecodeBeacon();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeBeacon)->Unit(benchmark::kNanosecond);

// The same into tables that have never held records (the first load).
void BM_DecodeBeaconIntoNewTable(benchmark::State& state) {
  auto decoder = std::make_unique<BeaconDecoder>();
  LoadBeacon(*decoder, 1);
  for (auto _ : state) {
    if (decoder->TableFull()) {
      state.PauseTiming();
      decoder = std::make_unique<BeaconDecoder>();
      LoadBeacon(*decoder, 1);
      state.ResumeTiming();
    }
    decoder->DecodeBeacon();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeBeaconIntoNewTable)->Unit(benchmark::kNanosecond);

BeaconDecoder FullTable() {
  BeaconDecoder decoder;
  for (int r = 0; r < kMaxRecords; ++r) {
    LoadBeacon(decoder, static_cast<std::uint64_t>(r));
    decoder.DecodeBeacon();
  }
  return decoder;
}

void BM_CsvExport5000(benchmark::State& state) {
  const BeaconDecoder decoder = FullTable();
  const ChannelTexts captions = CatalogueCaptions();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string csv = CsvExportText(decoder, captions, '.');
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CsvExport5000)->Unit(benchmark::kMillisecond);

void BM_ShowRecord(benchmark::State& state) {
  const BeaconDecoder decoder = FullTable();
  RecordView view;
  int r = 1;
  for (auto _ : state) {
    view.ShowRecord(decoder.Record(r));
    r = r % kMaxRecords + 1;
  }
}
BENCHMARK(BM_ShowRecord)->Unit(benchmark::kMicrosecond);

// A record's values and texts, from its bytes and time as the table keeps them.
void BM_DecodeRecord(benchmark::State& state) {
  const BeaconDecoder decoder = FullTable();
  BeaconRecord record;
  int r = 1;
  for (auto _ : state) {
    decoder.DecodeInto(r, record);
    benchmark::DoNotOptimize(record.Values.data());
    r = r % kMaxRecords + 1;
  }
}
BENCHMARK(BM_DecodeRecord)->Unit(benchmark::kNanosecond);

// The first `records` beacons of the million-beacon log, or the reason to skip.
bool ReadMission(benchmark::State& state, BeaconDecoder& decoder, int records) {
  const std::string path = DataFile("beacons-1m.kss");
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("no benchmark data: run make_bench_data");
    return false;
  }
  decoder.SetMaxRecords(records);
  if (ReadKissFile(path, decoder)) {
    state.SkipWithError("read failed");
    return false;
  }
  return true;
}

// A million records checked against the limits of 1, 8 and all 43
// channels, the alarms raised and cleared as the table's alarm list has them.
void BM_AlarmsOfTable1M(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder, 1'000'000)) return;
  // The first N channels' lines.
  const std::string all = bench::LimitsCrossedOften(decoder);
  std::size_t end = 0;
  for (int line = 0; line < state.range(0); ++line) end = all.find('\n', end) + 1;
  const LimitSet limits = ParseLimits(all.substr(0, end), "limits.ini");
  const bool columnsKept = state.range(1) != 0;
  std::size_t alarms = 0;
  std::size_t columnBytes = 0;
  // Columns kept: made before, as by an earlier reader of the table.
  if (columnsKept) benchmark::DoNotOptimize(AlarmsOfTable(decoder, limits).size());
  for (auto _ : state) {
    if (!columnsKept) {
      state.PauseTiming();
      decoder.Columns().Drop();  // end to end: the columns made again
      state.ResumeTiming();
    }
    alarms = AlarmsOfTable(decoder, limits).size();
    benchmark::DoNotOptimize(alarms);
    columnBytes = decoder.Columns().BytesPerRecord();
  }
  state.counters["records"] = decoder.RecordCount();
  state.counters["alarms"] = static_cast<double>(alarms);
  // Memory a record takes: its bytes in the table, and the columns in use.
  state.counters["table_B/rec"] = 128;
  state.counters["columns_B/rec"] = static_cast<double>(columnBytes);
}
BENCHMARK(BM_AlarmsOfTable1M)
    ->ArgNames({"channels", "columns_kept"})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({kChannelCount, 0})
    ->Args({kChannelCount, 1})
    ->Unit(benchmark::kMillisecond);

// What limits add to showing one record: its 43 values checked, as the
// window does for the record the selector stands on.
void BM_CheckShownRecord(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder, 1'000'000)) return;
  const LimitSet limits = ParseLimits(bench::LimitsCrossedOften(decoder), "limits.ini");
  int record = 1;
  for (auto _ : state) {
    std::array<LimitCheck, kChannelCount> checks{};
    for (int ch = 0; ch < kChannelCount; ++ch) {
      if (limits[ch]) {
        checks[static_cast<std::size_t>(ch)] =
            CheckLimits(*limits[ch], ch, decoder.Value(record, ch));
      }
    }
    benchmark::DoNotOptimize(checks);
    record = record % decoder.RecordCount() + 7919;
  }
}
BENCHMARK(BM_CheckShownRecord)->Unit(benchmark::kNanosecond);

// Beacons into line protocol, a batch of 5000 at a time as the publisher
// hands them to its spool.
void BM_EncodePoints(benchmark::State& state) {
  BeaconDecoder decoder;
  if (!ReadMission(state, decoder, 100'000)) return;
  const PointTags tags{"QX9ZZ", "beacons-1m.kss", std::nullopt};
  std::string lines;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int r = 1; r <= decoder.RecordCount(); ++r) {
      AppendBeaconPoint(lines, decoder.Bytes(r), *decoder.RxMillis(r), tags);
      if (r % 5000 == 0) {
        benchmark::DoNotOptimize(lines.data());
        bytes += lines.size();
        lines.clear();
      }
    }
    bytes += lines.size();
    lines.clear();
  }
  state.SetItemsProcessed(state.iterations() * decoder.RecordCount());
  state.counters["bytes/point"] = static_cast<double>(bytes) / decoder.RecordCount();
}
BENCHMARK(BM_EncodePoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vormak

BENCHMARK_MAIN();
