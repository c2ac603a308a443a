/*
 * Loads beacon files and checks both what ends up in the table and what the caller is told. The
 * tests write KISS logs and SatNOGS exports into a temporary directory or a named pipe, hand them
 * to the readers with a BeaconDecoder or a sink, and compare the records, failures and messages.
 * One-letter markers in the beacons show which files were read and in what order. Two listeners
 * stand in for the front end: one notes the events, the other asks for a stop. Later tests read
 * one file into both a sink and a table and expect equal beacons.
 */
#include "input/open_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "input/kiss_reader.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::Bytes;
using test::Concat;
using test::KissLog;
using test::TextBytes;

// The last extension of the file name decides, whatever its case. "/d/pass.csv.kss" ends in .kss,
// "/d/csv" has no dot and "/d.csv/log" has the extension on a directory, so these three count as
// KISS logs.
TEST(FormatForPath, TakesNamesEndingInCsvAsSatnogsExports) {
  const std::pair<const char*, InputFormat> cases[] = {
      {"/d/obs.csv", InputFormat::SatnogsExport}, {"/d/OBS.CSV", InputFormat::SatnogsExport},
      {"x.Csv", InputFormat::SatnogsExport},      {"/d/pass.kss", InputFormat::KissLog},
      {"/d/pass.csv.kss", InputFormat::KissLog},  {"/d/csv", InputFormat::KissLog},
      {"/d.csv/log", InputFormat::KissLog},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(FormatForPath(path), format) << path;
}

TEST(SortedInputPaths, SortsByPathWithoutRegardToCase) {
  EXPECT_EQ(SortedInputPaths({"/d/b.kss", "/d/a.kss", "/d/C.kss"}),
            (std::vector<std::string>{"/d/a.kss", "/d/b.kss", "/d/C.kss"}));
  // Paths that differ in case alone need a second rule, and the expected order is by byte: 'A'
  // (65) before 'a' (97), though the input has them the other way round. "/D/z.kss" comes last
  // because D counts as d; a plain byte comparison would put it first.
  EXPECT_EQ(SortedInputPaths({"/d/a.kss", "/d/A.kss", "/D/z.kss"}),
            (std::vector<std::string>{"/d/A.kss", "/d/a.kss", "/D/z.kss"}));
}

// Writes down what the front end is told, in order.
class Recorder : public LoadListener {
 public:
  void FileStarting(const std::string& path) override { events.push_back("start " + Name(path)); }
  void FileFailed(const std::string& path, const std::string& reason) override {
    events.push_back("failed " + Name(path) + ": " + reason);
  }
  void FileDone(const std::string& path) override { events.push_back("done " + Name(path)); }
  static std::string Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
  }
  std::vector<std::string> events;
};

Bytes Beacon(char marker) { return test::MarkedBeacon(marker); }
using test::Markers;

TEST(ReadInputFiles, ReadsTheRestWhenOneFileCannotBeRead) {
  test::TempDir dir;
  test::WriteFile(dir / "c.kss", KissLog({Beacon('C')}));
  // A.kss alone carries a time, and its frame stands before the beacon; c.kss has no time of its
  // own, so record 2 can have one only from the earlier file.
  test::WriteFile(dir / "A.kss",
                  KissLog({Concat({{0}, TextBytes("2024-01-01 10:00:00")}), Beacon('A')}));
  BeaconDecoder decoder;
  // ReadInputFiles has to empty the table first: if this record survived, the markers below would
  // include an X.
  test::DecodeFrame(decoder, Beacon('X'));  // an earlier load
  Recorder recorder;
  // The paths are given as c, b, A and read as A, b, c. Since b.kss is not written, the failure
  // falls between two files that can be read.
  const LoadResult result = ReadInputFiles(
      decoder, {(dir / "c.kss").string(), (dir / "b.kss").string(), (dir / "A.kss").string()},
      std::nullopt, recorder);

  EXPECT_EQ(Markers(decoder), "AC");
  EXPECT_EQ(decoder.Record(2).RxTime, "2024-01-01 10:00:00") << "the time carries over";
  EXPECT_EQ(result.currentInput, (dir / "c.kss").string());
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(ReadFailureText(result.failures[0]),
            (dir / "b.kss").string() + " could not be read: No such file or directory");
  // A failed file gets its "done" too, after "failed", so a listener can pair it with its "start".
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start A.kss", "done A.kss", "start b.kss",
                                                       "failed b.kss: No such file or directory",
                                                       "done b.kss", "start c.kss", "done c.kss"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.kss"));
}

TEST(ReadInputFiles, ChoosesTheReaderByNameUnlessTold) {
  test::TempDir dir;
  test::WriteFile(dir / "obs.csv",
                  "2024-01-01 10:00:00|" + test::HexUpper(test::SatnogsBeacon('S')));
  test::WriteFile(dir / "pass.kss", KissLog({Beacon('K')}));
  const std::vector<std::string> paths = {(dir / "obs.csv").string(), (dir / "pass.kss").string()};
  Recorder recorder;
  BeaconDecoder decoder;
  ReadInputFiles(decoder, paths, std::nullopt, recorder);
  EXPECT_EQ(Markers(decoder), "SK");
  // A given format overrides the name for both files. The export's text holds no beacon for the
  // KISS reader, so K alone is left; the S of the load before is gone because a new call starts
  // with an empty table.
  ReadInputFiles(decoder, paths, InputFormat::KissLog, recorder);
  EXPECT_EQ(Markers(decoder), "K");
  ReadInputFiles(decoder, paths, InputFormat::SatnogsExport, recorder);
  EXPECT_EQ(Markers(decoder), "S");
}

// A pipe cannot be read from its end or in parts; both readers take it whole.
TEST(ReadInputFile, ReadsFromAPipe) {
  test::TempDir dir;
  const std::string fifo = (dir / "pipe").string();
  const std::pair<InputFormat, std::string> cases[] = {
      {InputFormat::KissLog,
       [] {
         const Bytes log = KissLog({Beacon('K'), Beacon('L')});
         return std::string(log.begin(), log.end());
       }()},
      {InputFormat::SatnogsExport,
       "2024-01-01 10:00:00|" + test::HexUpper(test::SatnogsBeacon('S')) + "\n"},
  };
  for (const auto& [format, content] : cases) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until it is opened for reading, so the writer needs a
    // thread of its own; on a single thread the open would wait forever.
    std::thread writer([&] { test::WriteFile(fifo, content); });
    BeaconDecoder decoder;
    EXPECT_FALSE(ReadInputFile(format, fifo, decoder));
    // The thread refers to this round's content and must end before the round does.
    writer.join();
    EXPECT_EQ(decoder.RecordCount(), format == InputFormat::KissLog ? 2 : 1);
    std::filesystem::remove(fifo);
  }
}

TEST(ReadInputFiles, ReportsBeaconsDroppedAtTheTableLimit) {
  test::TempDir dir;
  const Bytes beacon = KissLog({Beacon('B')});
  Bytes log;
  for (int i = 0; i < kMaxRecords + 7; ++i) log.insert(log.end(), beacon.begin(), beacon.end());
  test::WriteFile(dir / "big.kss", log);
  Recorder recorder;
  BeaconDecoder decoder;
  const LoadResult result = ReadInputFiles(decoder, {(dir / "big.kss").string()}, {}, recorder);
  EXPECT_EQ(decoder.RecordCount(), kMaxRecords);
  EXPECT_EQ(result.droppedBeacons, 7u);
  EXPECT_EQ(DroppedBeaconsText(7, 5000, "--max-records"),
            "7 beacons dropped: the table holds 5000 records; --max-records raises the limit");
  EXPECT_EQ(DroppedBeaconsText(1, 20000, "MAX_RECORDS in conf.ini"),
            "1 beacon dropped: the table holds 20000 records; MAX_RECORDS in conf.ini raises the "
            "limit");
}

// The whole text has to be the number, so a blank on either side or an exponent is refused.
// 99999999999 does not fit a 32-bit int and must give no value instead of a wrapped one.
TEST(ParseRecordLimit, TakesWholeNumbersFromOneToTenMillion) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"1", 1},
      {"5000", 5000},
      {"10000000", 10'000'000},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"10000001", std::nullopt},
      {"1e6", std::nullopt},
      {"", std::nullopt},
      {" 20", std::nullopt},
      {"20 ", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, limit] : cases) EXPECT_EQ(ParseRecordLimit(text), limit) << text;
  EXPECT_EQ(RecordLimitProblem("MAX_RECORDS", "lots"),
            "MAX_RECORDS \"lots\" is no number from 1 to 10000000: the table holds 5000 records");
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

// Stops the read at the first news of progress, as a user's Esc would.
class StopAtFirstProgress : public LoadListener {
 public:
  void BytesRead(std::uint64_t read, std::uint64_t size) override { seen.emplace_back(read, size); }
  void LineProgress(std::int64_t) override { ++lines; }
  // Turns true with the first report of either kind and stays true, so a reader that asks after
  // reporting sends one report and no more.
  bool StopRequested() override { return !seen.empty() || lines > 0; }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  int lines = 0;
};

TEST(ReadInputFiles, TellsTheBytesReadAndStopsWhenAskedKeepingWhatWasRead) {
  const test::TempDir dir;
  // Beacons enough for several blocks of the KISS reader.
  Bytes log;
  for (int i = 0; i < 6000; ++i) {
    const Bytes frame = KissLog({Beacon('A')});
    log.insert(log.end(), frame.begin(), frame.end());
  }
  test::WriteFile(dir / "a.kss", log);
  test::WriteFile(dir / "b.kss", KissLog({Beacon('B')}));
  BeaconDecoder decoder;
  StopAtFirstProgress listener;
  // a.kss sorts first, so the stop falls in the long file of 6000 frames and b.kss is not begun.
  const LoadResult result = ReadInputFiles(
      decoder, {(dir / "b.kss").string(), (dir / "a.kss").string()}, std::nullopt, listener);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.currentInput, (dir / "a.kss").string()) << "b is never read";
  ASSERT_EQ(listener.seen.size(), 1u);
  EXPECT_EQ(listener.seen[0].second, log.size()) << "the size of a regular file";
  EXPECT_GT(listener.seen[0].first, 0u);
  EXPECT_LT(listener.seen[0].first, log.size());
  EXPECT_GT(decoder.RecordCount(), 0) << "what was read is kept";
  EXPECT_LT(decoder.RecordCount(), 5000);
  EXPECT_EQ(StoppedReadingText("/x/a.kss", 3),
            "/x/a.kss: reading stopped; the 3 records read so far are kept");
}

TEST(ReadInputFiles, TellsProgressFromAPipeWithoutItsSize) {
  test::TempDir dir;
  const std::string fifo = (dir / "pipe.kss").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Bytes log = KissLog({Beacon('K'), Beacon('L')});
  std::thread writer([&] { test::WriteFile(fifo, log); });
  BeaconDecoder decoder;
  StopAtFirstProgress listener;
  ReadInputFiles(decoder, {fifo}, std::nullopt, listener);
  writer.join();
  ASSERT_FALSE(listener.seen.empty());
  // Zero stands for an unknown size, so a listener must not divide by it to show a share.
  EXPECT_EQ(listener.seen[0].second, 0u) << "a pipe's size is not known";
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

// A beacon as a sink or the table sees it.
struct Seen {
  BeaconBytes bytes;
  std::optional<std::int64_t> millis;
  std::string observation;
  std::string station;
  // Comparing two vectors of these checks the number, order, times and origins of the beacons
  // along with their bytes.
  friend bool operator==(const Seen&, const Seen&) = default;
};

class SeenSink : public FrameSink {
 public:
  void Beacon(const FramingState& frame, std::optional<std::uint64_t> binaryMillis,
              const FrameOrigin& origin) override {
    const ReceivedBeacon beacon = ReceivedFrom(frame, binaryMillis);
    seen.push_back({beacon.bytes, beacon.millis, std::string(origin.observation),
                    std::string(origin.station)});
  }
  std::vector<Seen> seen;
};

// The table's records, with the origins a SatNOGS export's lines gave them.
std::vector<Seen> TableOf(const std::string& path, InputFormat format) {
  BeaconDecoder table;
  // Raised before the read, as beacons over the limit would be dropped and the table would fall
  // short of the sink.
  table.SetMaxRecords(kLargestTable);
  std::vector<std::pair<std::string, std::string>> origins;
  const ReadFailure failure =
      format == InputFormat::KissLog
          ? ReadKissFile(path, table)
          : ReadSatnogsCsv(path, table, {}, nullptr,
                           [&](std::string_view observation, std::string_view station) {
                             origins.emplace_back(observation, station);
                           });
  EXPECT_FALSE(failure) << path;
  std::vector<Seen> seen;
  // Records count from 1 and origins from 0, so record r takes origins[r - 1]; this needs one
  // callback for one record. A KISS log gives no origins, and both names stay empty.
  for (int r = 1; r <= table.RecordCount(); ++r) {
    Seen record{table.Bytes(r), table.RxMillis(r), {}, {}};
    if (!origins.empty())
      std::tie(record.observation, record.station) = origins[static_cast<std::size_t>(r - 1)];
    seen.push_back(record);
  }
  return seen;
}

TEST(ReadFileInto, HandsASinkEveryBeaconAsTheTableHoldsIt) {
  const test::TempDir dir;
  // Text times, binary times, times that are no date, none before the first.
  const std::string mixed = (dir / "mixed.kss").string();
  test::WriteFile(
      mixed,
      Concat({KissLog({test::MarkedBeacon('a')}),
              KissLog({TextBytes(std::string(1, '\0') + "2025-03-14 10:22:05")}),
              KissLog({test::MarkedBeacon('b'), test::MarkedBeacon('c', 137)}),
              KissLog({TextBytes(std::string(1, '\0') + "2025-13-99 not a time")}),
              KissLog({test::MarkedBeacon('d')}), test::NumberedBeaconLog(1, 40, 1741947725123)}));
  const std::string noise = (dir / "noise.kss").string();
  test::WriteFile(noise, test::Noise(1 << 20, 11));
  const std::pair<std::string, InputFormat> files[] = {
      {mixed, InputFormat::KissLog},
      {noise, InputFormat::KissLog},
      {test::DataPath("tests/data/peer-binary-times.kss").string(), InputFormat::KissLog},
      {test::DataPath("tests/data/grsat-kiss-server-stream.kss").string(), InputFormat::KissLog},
      {test::DataPath("tests/data/direwolf-kiss-tcp-stream.kss").string(), InputFormat::KissLog},
      {test::DataPath("samples/pass-kiss.kss").string(), InputFormat::KissLog},
      {test::DataPath("tests/data/satnogs-current-export.csv").string(),
       InputFormat::SatnogsExport},
      {test::DataPath("samples/pass-satnogs.csv").string(), InputFormat::SatnogsExport},
  };
  for (const auto& [path, format] : files) {
    SeenSink sink;
    ASSERT_FALSE(ReadFileInto(path, format, sink)) << path;
    const std::vector<Seen> table = TableOf(path, format);
    // Two empty lists would compare equal, so a file that yields no beacon has to fail here.
    EXPECT_GT(table.size(), 0u) << path;
    EXPECT_EQ(sink.seen, table) << path;
  }
}

TEST(FrameSinks, AFullTableRefusesWhatTheOtherSinksStillTake) {
  const test::TempDir dir;
  const std::string log = (dir / "log.kss").string();
  test::WriteFile(log, test::NumberedBeaconLog(1, 30, 1741947725000));
  BeaconDecoder table;
  table.SetMaxRecords(10);
  TableSink tableSink(table);
  SeenSink kept;
  // The sinks are passed by address, so they are declared first and outlive this object.
  FrameSinks both({&tableSink, &kept});
  ASSERT_FALSE(ReadFileInto(log, InputFormat::KissLog, both));
  EXPECT_EQ(table.RecordCount(), 10);
  EXPECT_EQ(table.DroppedBeacons(), 20u);
  ASSERT_EQ(kept.seen.size(), 30u);
  // The beacons lie 1000 ms apart, so the 30th comes 29 steps after the first, at 1741947754000.
  EXPECT_EQ(kept.seen.back().millis, 1741947725000 + 29 * 1000);
  // Record r matches the sink's element r - 1, which shows that the table kept the first 10
  // beacons and refused the 20 after them.
  for (int r = 1; r <= 10; ++r)
    EXPECT_EQ(table.Bytes(r), kept.seen[static_cast<std::size_t>(r - 1)].bytes);
}

TEST(ReadFileInto, SaysWhyAFileCannotBeRead) {
  SeenSink sink;
  // A failure converts to true; both readers must report the missing file and hand the sink
  // nothing.
  EXPECT_TRUE(ReadFileInto("/nonexistent/pass.kss", InputFormat::KissLog, sink));
  EXPECT_TRUE(ReadFileInto("/nonexistent/obs.csv", InputFormat::SatnogsExport, sink));
  EXPECT_TRUE(sink.seen.empty());
}

}  // namespace
}  // namespace vormak
