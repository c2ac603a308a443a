// End-to-end tests of vormak-cli: the program is run as a user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "input/kiss_reader.h"
#include "input/open_files.h"
#include "tests/child_process.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

namespace fs = std::filesystem;
using test::DataPath;
using test::ReadFile;

// What one run of the program left behind. A status of -1 stands for a run that never started as
// well as for the -1 that Wait gives for a timeout or a signal, so a check against 0, 1 or 2 fails
// in these cases.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs vormak-cli with `args` and the locale variables in `env` only.
CliRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  // The macro holds the path of the program under test and comes from outside this source. It goes
  // first because argv[0] names the program; the caller's arguments follow in their order.
  std::vector<std::string> argv = {VORMAK_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  test::ChildProcess cli(argv, env);
  CliRun run;
  // Wait has to come before Out and Err: both read the capture files as they are at that moment,
  // so reading earlier could return half an output. The files also exist only as long as cli does,
  // so the texts are copied into run before it goes out of scope.
  run.status = cli.Wait();
  run.out = cli.Out();
  run.err = cli.Err();
  return run;
}

// Samples are passed by path, for the program to open itself, while Expected returns the content
// of a file, to compare with what came out.
std::string Sample(const std::string& name) { return DataPath("samples/" + name).string(); }
std::string Expected(const std::string& name) {
  return ReadFile(DataPath("tests/expected/" + name));
}

TEST(Cli, DecodesTheSamplesToTheExpectedTables) {
  const CliRun kiss = RunCli({Sample("pass-kiss.kss")});
  EXPECT_EQ(kiss.status, 0) << kiss.err;
  EXPECT_EQ(kiss.out, Expected("pass-kiss.csv"));
  EXPECT_EQ(kiss.err, "");
  const CliRun satnogs = RunCli({Sample("pass-satnogs.csv")});
  EXPECT_EQ(satnogs.status, 0) << satnogs.err;
  EXPECT_EQ(satnogs.out, Expected("pass-satnogs.decoded.csv"));
}

TEST(Cli, WritesTheReportOfTheShownRecord) {
  // A dash as the file name sends the report to standard output. The comparison is with the whole
  // of it, so the table must not be printed as well once a report is asked for there.
  EXPECT_EQ(RunCli({"--tlm", "-", Sample("pass-kiss.kss")}).out, Expected("pass-kiss.tlm"));
  EXPECT_EQ(RunCli({"--record", "4", "--tlm", "-", Sample("pass-kiss.kss")}).out,
            Expected("pass-kiss-record4.tlm"));
  // The same option with its value joined by an equals sign, which must mean the same as the two
  // separate arguments above.
  EXPECT_EQ(RunCli({"--tlm=-", Sample("pass-satnogs.csv")}).out, Expected("pass-satnogs.tlm"));
}

// Outputs pointed at a link or a FIFO: the link's target gets the table and
// the link stays; the FIFO's reader gets it and the FIFO stays.
TEST(Cli, WritesThroughALinkAndIntoAFifoLeavingThemAsTheyWere) {
  const test::TempDir dir;
  test::WriteFile(dir / "real.csv", std::string("old"));
  // The link's target is a relative name, resolved from the folder of the link, so it points at
  // dir/real.csv whatever the working folder of the test or the program is.
  fs::create_symlink("real.csv", dir / "link.csv");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string read;
  // Opening a FIFO for reading blocks until someone opens it for writing, and the other way round.
  // The reader therefore needs its own thread, started before the program runs; on this thread it
  // would wait for a writer that has not been started.
  std::thread reader([&] { read = ReadFile(dir / "fifo"); });
  const CliRun run = RunCli({"--csv", (dir / "link.csv").string(), "--tlm", (dir / "fifo").string(),
                             Sample("pass-kiss.kss")});
  // Only after the join is the text complete and free to be used by this thread, since the lambda
  // writes it through a reference.
  reader.join();
  EXPECT_EQ(run.status, 0) << run.err;
  // The old content was the word old, so a match shows that the target was replaced through the
  // link and not appended to.
  EXPECT_EQ(ReadFile(dir / "real.csv"), Expected("pass-kiss.csv"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  EXPECT_EQ(read, Expected("pass-kiss.tlm"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  const CliRun folder = RunCli({"--csv", dir.path().string(), Sample("pass-kiss.kss")});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err,
            dir.path().string() + " could not be written: it is a folder; name a file to write\n");
}

// A log written for the limits: battery voltages (channel 8) a minute apart.
std::string VoltageLog(const fs::path& dir, const std::vector<int>& millivolts) {
  test::Bytes log;
  // Minutes start at 10, which gives two digits without padding: the first value is stamped
  // 10:10:00, the second 10:11:00. That holds for up to 50 values; record n of the log is the n-th
  // value.
  int minute = 0;
  for (const int mv : millivolts) {
    const std::string time = "2025-03-14 10:" + std::to_string(10 + minute++) + ":00";
    // Two frames for each value: one with a zero byte and the time as text, then the beacon it
    // belongs to. The voltage goes in at 69 as two bytes, high byte first: 8500 mV is 0x2134, so
    // 0x21 and 0x34.
    const test::Bytes frames = test::KissLog(
        {test::Concat({{0}, test::TextBytes(time)}),
         test::MissionBeacon()
             .Set(69, {static_cast<std::uint8_t>(mv >> 8), static_cast<std::uint8_t>(mv)})
             .bytes()});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  // The name is fixed, so a second call with the same folder replaces the first log.
  test::WriteFile(dir / "volts.kss", log);
  return (dir / "volts.kss").string();
}

TEST(Cli, ChecksLimitsInTheReportAndWritesEveryAlarm) {
  const test::TempDir dir;
  // Against the limits below, record 2 (8.5 V) passes the warning high of 8.4, record 3 (8.7 V)
  // the critical high of 8.6, and record 4 (6.5 V) lies under the critical low of 6.8. The others
  // are within.
  const std::string log = VoltageLog(dir.path(), {8000, 8500, 8700, 6500, 8000, 8000});
  test::WriteFile(dir / "limits.ini",
                  std::string("# example\n8 = warning 7.2..8.4, critical 6.8..8.6\n"
                              "9 = warning 5..1\n16 = critical ..40\n"));
  const std::string limits = (dir / "limits.ini").string();
  const CliRun alarms = RunCli({"--limits", limits, "--alarms", "-", log}, {"LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(alarms.status, 0) << alarms.err;
  // A row is written when the level changes, not for each record out of limits. Record 4 swings
  // from critical high to critical low and adds no row, as the level stays critical; the clearing
  // at record 5 therefore still names the side on which the alarm was raised. The German locale
  // puts the comma into 8,5.
  EXPECT_EQ(alarms.out,
            "time;record;channel;caption;value;level;side;event;\r\n"
            "2025-03-14 10:11:00;2;8;Battery Volt;8,5;warning;high;raised;\r\n"
            "2025-03-14 10:12:00;3;8;Battery Volt;8,7;critical;high;raised;\r\n"
            "2025-03-14 10:14:00;5;8;Battery Volt;8;critical;high;cleared;\r\n");
  EXPECT_EQ(alarms.err, limits + " line 3: the band's low 5 lies above its high 1\n")
      << "the rest of the file is used";

  const CliRun report = RunCli({"--limits", limits, "--record", "4", "--tlm", "-", log});
  const std::string plain = RunCli({"--record", "4", "--tlm", "-", log}).out;
  // This is an ASSERT because the next check cuts the report at the length of the plain one, which
  // means something only if the plain one is its beginning.
  ASSERT_TRUE(report.out.starts_with(plain)) << "the report as before, then the section";
  // At 6.5 V both the warning low of 7.2 and the critical low of 6.8 are broken; only the critical
  // one is listed.
  EXPECT_EQ(report.out.substr(plain.size()),
            "\r\nOut of limits:\r\n"
            "Battery Volt                    6.5       V         below critical low 6.8\r\n");
  const CliRun none = RunCli({"--limits", limits, "--record", "1", "--tlm", "-", log});
  EXPECT_TRUE(none.out.ends_with("\r\n\r\nOut of limits: none\r\n"));
  // A file that sets no limit differs from limits that all hold: the section is left out
  // altogether, where record 1 above gets a line saying none.
  test::WriteFile(dir / "empty.ini", std::string("# no limits yet\n"));
  EXPECT_EQ(
      RunCli({"--limits", (dir / "empty.ini").string(), "--record", "4", "--tlm", "-", log}).out,
      plain)
      << "without a limit set, the report byte for byte";

  // Status 2 means a command line that makes no sense, here alarms without limits to check
  // against. Status 1, as for the missing file below, means that a file could not be read or
  // written.
  EXPECT_EQ(RunCli({"--alarms", "-", log}).status, 2);
  const CliRun missing = RunCli({"--limits", (dir / "none.ini").string(), log});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.ini could not be read"), std::string::npos);
}

TEST(Cli, PutsDerivedChannelsAfterTheFortyThreeAndNamesTheLinesItCannotUse) {
  const std::string log = Sample("pass-kiss.kss");
  const CliRun csv = RunCli({"--derived", Sample("derived.ini"), log}, {"LC_ALL=de_DE.UTF-8"});
  // Both runs use the same locale; otherwise the decimal separators would differ and no row could
  // begin with its plain counterpart.
  const CliRun plain = RunCli({log}, {"LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  // Each line as without them, then the three columns.
  std::vector<std::string> rows, plainRows;
  // The end is declared beside the start so that the condition can set it and the step can use it.
  // Text after the last CR LF would not be taken up.
  for (std::size_t at = 0, end; (end = csv.out.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    rows.push_back(csv.out.substr(at, end - at));
  }
  for (std::size_t at = 0, end; (end = plain.out.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    plainRows.push_back(plain.out.substr(at, end - at));
  }
  // The loop below indexes both lists with the same number, so unequal lengths have to stop the
  // test here.
  ASSERT_EQ(rows.size(), plainRows.size());
  // Each field ends with a semicolon, the last one too, so the new captions can be joined straight
  // onto the plain header.
  EXPECT_EQ(rows[0], plainRows[0] + "Battery Power;OBC Clock Offset;Time Since Reset;");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_TRUE(rows[i].starts_with(plainRows[i])) << i;
    // Counting starts where the plain row ends. Three semicolons there mean three cells, whether
    // or not they hold a value.
    EXPECT_EQ(std::count(rows[i].begin() + static_cast<std::ptrdiff_t>(plainRows[i].size()),
                         rows[i].end(), ';'),
              3)
        << rows[i];
  }
  EXPECT_TRUE(rows[1].ends_with(";1,91;-58,00;10,27;")) << rows[1];

  const CliRun report = RunCli({"--derived", Sample("derived.ini"), "--tlm", "-", log});
  const std::string plainReport = RunCli({"--tlm", "-", log}).out;
  ASSERT_TRUE(report.out.starts_with(plainReport));
  EXPECT_TRUE(report.out.substr(plainReport.size()).starts_with("\r\nDerived:\r\nBattery Power"))
      << report.out.substr(plainReport.size());

  const test::TempDir dir;
  // The second formula uses a name that does not exist. It costs a message and an empty column but
  // not the run: the status stays 0.
  test::WriteFile(dir / "derived.ini",
                  std::string("Half (V) = battery_volt / 2\nWrong = nothing * 2\n"));
  const std::string bad = (dir / "derived.ini").string();
  const CliRun partly = RunCli({"--derived", bad, log});
  EXPECT_EQ(partly.status, 0);
  EXPECT_EQ(partly.err, bad + " line 2: unknown name \"nothing\"\n");
  // The rest is used; the line that cannot be keeps its column, empty.
  EXPECT_NE(partly.out.find(";Half;Wrong;\r\n"), std::string::npos) << partly.out.substr(0, 900);
  // Adding 2 steps over the CR LF that ends the header, so the text begins with the first record.
  const std::string firstRow = partly.out.substr(partly.out.find("\r\n") + 2);
  EXPECT_TRUE(firstRow.substr(0, firstRow.find("\r\n")).ends_with(";3.91;;"))
      << firstRow.substr(0, firstRow.find("\r\n"));
  const CliRun missing = RunCli({"--derived", (dir / "none.ini").string(), log});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.ini could not be read"), std::string::npos);
}

// The cells of a CSV line, each field ended by ";".
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  // Empty fields are kept, so a cell's index matches its column: a;;b; gives three cells, the
  // middle one empty. Text after the last semicolon is dropped, which is why callers check the
  // line's end separately.
  for (std::size_t at = 0, end; (end = line.find(';', at)) != std::string::npos; at = end + 1) {
    cells.push_back(line.substr(at, end - at));
  }
  return cells;
}

// The lines of a CSV text, without their CR LF.
std::vector<std::string> CsvLines(const std::string& text) {
  std::vector<std::string> lines;
  // A last line without CR LF is not returned, so the line counts checked by the callers also show
  // that each line was ended properly.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(Cli, ListsThePassesWithEachChannelsLeastMeanAndGreatest) {
  // Three passes, the second read first; a beacon without a reception time.
  const test::TempDir dir;
  constexpr std::uint64_t t0 = 1'741'947'360'000;  // 2025-03-14 10:16:00
  const auto at = [](std::uint64_t seconds) { return t0 + seconds * 1000; };
  // Records are numbered as read: 1 is the beacon without a time, 2 and 3 lie two hours after t0,
  // 4 to 6 start at t0, and 7 comes at 20000 s. Passes are numbered by time, so pass 1 holds
  // records 4 to 6 and pass 2 records 2 and 3. The gap of 600 s stays within a pass; 6300 s, from
  // 900 to 7200, separates two.
  test::WriteFile(
      dir / "passes.kss",
      test::Concat(
          {test::KissLog({test::MissionBeacon().bytes()}),
           test::PlantedBeaconLog({{at(7200), 7600, 310}, {at(7500), 7900, 320}}),
           test::PlantedBeaconLog({{at(0), 7000, 300}, {at(600), 7105, 300}, {at(900), 7200, 300}}),
           test::PlantedBeaconLog({{at(20000), 8000, 300}})}));
  // Dividing by zero gives a channel that never has a value, the case for empty cells further
  // down. The two formulas become channels 43 and 44.
  test::WriteFile(dir / "derived.ini",
                  std::string("Nothing = 1 / 0\nHalf (V) = battery_volt / 2\n"));
  const CliRun run = RunCli(
      {"--derived", (dir / "derived.ini").string(), "--passes", "-", (dir / "passes.kss").string()},
      {"LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "1 record has no reception time and belongs to no pass\n");
  const std::vector<std::string> lines = CsvLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  const std::vector<std::string> header = Cells(lines[0]);
  // Eight columns describe the pass, then come three for each of 45 channels: the 43 of the
  // beacon, numbered 0 to 42, and the two derived ones. Channel n thus begins at 8 + 3 * n,
  // Battery Volt (8) at column 32.
  ASSERT_EQ(header.size(), 8u + 3 * 45);
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 8),
            (std::vector<std::string>{"pass", "start", "end", "duration", "beacons", "first record",
                                      "last record", "stations"}));
  EXPECT_EQ(header[8 + 3 * 8], "Battery Volt min");
  EXPECT_EQ(header[8 + 3 * 8 + 1], "Battery Volt mean");
  EXPECT_EQ(header[8 + 3 * 8 + 2], "Battery Volt max");
  EXPECT_EQ(header[8 + 3 * 43], "Nothing min");
  EXPECT_EQ(header[8 + 3 * 44 + 2], "Half max");
  // Eight cells on the pass, then channel 8's least, mean and greatest. In pass 1 the mean of
  // 7.000, 7.105 and 7.200 is 7.1017, shown as 7,10. A pass of a single beacon lasts 0 seconds and
  // has the same value three times.
  const std::vector<std::vector<std::string>> expected = {
      {"1", "2025-03-14 10:16:00", "2025-03-14 10:31:00", "900", "3", "4", "6", "", "7,00", "7,10",
       "7,20"},
      {"2", "2025-03-14 12:16:00", "2025-03-14 12:21:00", "300", "2", "2", "3", "", "7,60", "7,75",
       "7,90"},
      {"3", "2025-03-14 15:49:20", "2025-03-14 15:49:20", "0", "1", "7", "7", "", "8,00", "8,00",
       "8,00"},
  };
  for (std::size_t p = 0; p < expected.size(); ++p) {
    const std::vector<std::string> cells = Cells(lines[p + 1]);
    ASSERT_EQ(cells.size(), header.size()) << p;
    std::vector<std::string> shown(cells.begin(), cells.begin() + 8);
    for (int k = 0; k < 3; ++k) shown.push_back(cells[8 + 3 * 8 + static_cast<std::size_t>(k)]);
    EXPECT_EQ(shown, expected[p]) << p;
    EXPECT_EQ(cells[8 + 3 * 43], "") << "a derived channel without a value: empty cells";
    // Half of each pass's lowest battery voltage: 7.00, 7.60 and 8.00 V give 3.50, 3.80 and 4.00.
    EXPECT_EQ(cells[8 + 3 * 44], (std::vector<std::string>{"3,50", "3,80", "4,00"}[p]))
        << "a derived channel's least";
    EXPECT_TRUE(lines[p + 1].ends_with(";")) << p;
  }
  // Stations where a SatNOGS export names them; none for a KISS log.
  const CliRun heard = RunCli({"--passes", "-", Sample("pass-satnogs.csv")});
  ASSERT_EQ(CsvLines(heard.out).size(), 2u) << heard.out;
  EXPECT_EQ(Cells(CsvLines(heard.out)[1])[7], "QX9ZZ-1");
}

TEST(Cli, ChecksTheDerivedChannelsLimitsByKeyOrNumber) {
  const test::TempDir dir;
  const std::string log = VoltageLog(dir.path(), {8000, 8500, 8700, 6400, 8000, 8000});
  // Quarter builds on Half, so a formula can use a derived channel from an earlier line. For 6400
  // mV they give 3.20 and 1.60 V.
  test::WriteFile(dir / "derived.ini", std::string("Half (V) = battery_volt / 2\n"
                                                   "Quarter (V) = half / 2\n"));
  // Three ways to name a channel: the key of a derived one, the number 44 for Quarter, and the key
  // of a beacon channel. Battery Volt has no low limit here, so 6.4 V clears its alarm at record 4
  // while it raises Quarter's.
  test::WriteFile(dir / "limits.ini", std::string("half = warning 3.5..4.2\n"
                                                  "44 = critical 1.8..\n"
                                                  "battery_volt = warning ..8.6\n"));
  const std::vector<std::string> options = {"--derived", (dir / "derived.ini").string(), "--limits",
                                            (dir / "limits.ini").string()};
  // The list is taken by value, so the shared options can be put in front and the log at the end
  // without touching the caller's arguments.
  const auto run = [&](std::vector<std::string> more) {
    more.insert(more.begin(), options.begin(), options.end());
    more.push_back(log);
    return RunCli(more);
  };
  const CliRun alarms = run({"--alarms", "-"});
  EXPECT_EQ(alarms.status, 0) << alarms.err;
  EXPECT_EQ(alarms.err, "");
  EXPECT_EQ(alarms.out,
            "time;record;channel;caption;value;level;side;event;\r\n"
            "2025-03-14 10:11:00;2;43;Half;4.25;warning;high;raised;\r\n"
            "2025-03-14 10:12:00;3;8;Battery Volt;8.7;warning;high;raised;\r\n"
            "2025-03-14 10:13:00;4;8;Battery Volt;6.4;warning;high;cleared;\r\n"
            "2025-03-14 10:13:00;4;44;Quarter;1.60;critical;low;raised;\r\n"
            "2025-03-14 10:14:00;5;43;Half;4.00;warning;high;cleared;\r\n"
            "2025-03-14 10:14:00;5;44;Quarter;2.00;critical;low;cleared;\r\n")
      << "Half stays out from record 2 to 4, above then below";
  const CliRun report = run({"--record", "4", "--tlm", "-"});
  EXPECT_TRUE(report.out.ends_with(
      "\r\nOut of limits:\r\n"
      "Half                            3.20      V         below warning low 3.5\r\n"
      "Quarter                         1.60      V         below critical low 1.8\r\n"))
      << report.out;
  const CliRun without = RunCli({"--limits", (dir / "limits.ini").string(), log});
  EXPECT_EQ(without.err, (dir / "limits.ini").string() +
                             " line 1: no channel \"half\": channels are 0 to 42\n" +
                             (dir / "limits.ini").string() +
                             " line 2: no channel \"44\": channels are 0 to 42\n");
}

TEST(Cli, UsesTheDecimalSeparatorOfTheLocale) {
  // The cases pin the order of precedence: LC_ALL beats the others, LC_NUMERIC beats LANG, and
  // with none of them set the separator is a point. The third case would give a point if LANG won,
  // the fourth a comma.
  const std::vector<std::pair<std::vector<std::string>, char>> cases = {
      {{"LC_ALL=de_DE.UTF-8"}, ','},
      {{"LANG=de_DE.UTF-8"}, ','},
      {{"LANG=en_US.UTF-8", "LC_NUMERIC=fr_FR.UTF-8"}, ','},
      {{"LANG=de_DE.UTF-8", "LC_ALL=en_GB.UTF-8"}, '.'},
      {{}, '.'},
  };
  for (const auto& [env, separator] : cases) {
    const CliRun run = RunCli({Sample("pass-kiss.kss")}, env);
    // The semicolons on both sides make this a whole cell, so 7.81 inside a longer number does not
    // count as a match.
    EXPECT_NE(run.out.find(std::string(";7") + separator + "81;"), std::string::npos)
        << testing::PrintToString(env);
  }
}

TEST(Cli, WritesBesideTheLastFileReadLikeTheWindow) {
  const test::TempDir dir;
  // The dot in the folder's name is deliberate input: a new extension must replace that of the
  // file, not cut the path at the folder.
  fs::create_directory(dir / "my.logs");
  const fs::path kiss = dir / "my.logs" / "pass-kiss.kss";
  const fs::path satnogs = dir / "my.logs" / "pass-satnogs.csv";
  fs::copy_file(Sample("pass-kiss.kss"), kiss);
  fs::copy_file(Sample("pass-satnogs.csv"), satnogs);

  const CliRun run = RunCli({"--write-csv", "--write-tlm", kiss.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const fs::path csv = dir / "my.logs" / "pass-kiss.csv";
  const fs::path tlm = dir / "my.logs" / "pass-kiss.tlm";
  EXPECT_EQ(run.err, csv.string() + " has been written\n" + tlm.string() + " has been written\n");
  EXPECT_EQ(ReadFile(csv), Expected("pass-kiss.csv"));
  EXPECT_EQ(ReadFile(tlm), Expected("pass-kiss.tlm"));

  const CliRun again = RunCli({"--write-csv", satnogs.string()});
  // The input already ends in .csv, so the table gets .decoded.csv; with the plain extension it
  // would overwrite the file it was read from.
  const fs::path decoded = dir / "my.logs" / "pass-satnogs.decoded.csv";
  EXPECT_EQ(again.err, decoded.string() + " has been written\n");
  EXPECT_EQ(ReadFile(decoded), Expected("pass-satnogs.decoded.csv"));
  EXPECT_EQ(ReadFile(satnogs), ReadFile(Sample("pass-satnogs.csv"))) << "the input stays";
}

TEST(Cli, ReadsTheOtherFilesWhenOneCannotBeRead) {
  const test::TempDir dir;
  const std::string missing = (dir / "a-missing.kss").string();
  const CliRun run = RunCli({Sample("pass-kiss.kss"), missing});
  // One unreadable file makes the status 1, yet the table of the readable one is complete, so a
  // caller cannot take status 1 to mean that there is no output.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, missing + " could not be read: No such file or directory\n");
  EXPECT_EQ(run.out, Expected("pass-kiss.csv"));
}

TEST(Cli, ReportsAnOutputThatCannotBeWritten) {
  const test::TempDir dir;
  // The folder is never created, so opening the file fails with the system's message for a missing
  // path.
  const std::string target = (dir / "no-folder" / "out.csv").string();
  const CliRun run = RunCli({"--csv", target, "--tlm", "-", Sample("pass-kiss.kss")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, target + " could not be written: No such file or directory\n");
  EXPECT_EQ(run.out, Expected("pass-kiss.tlm")) << "the other output is still written";
}

TEST(Cli, DecodesEveryBeaconButChecksOnlyTheMissions) {
  const test::TempDir dir;
  // The beacons are a second apart from 10:19:21, and the foreign one in the middle has 9 V, above
  // the warning high of 8.4. It would raise an alarm if it were checked.
  test::WriteFile(dir / "mixed.kss",
                  test::IdentifiedBeaconLog(
                      {{"VORMAK-1", 8000}, {"OTHERSAT", 9000}, {"VORMAK-1", 8100}}, 1741947561000));
  test::WriteFile(dir / "limits.ini", std::string("8 = warning 7.2..8.4\n"));
  const std::string log = (dir / "mixed.kss").string();
  const std::string limits = (dir / "limits.ini").string();
  const CliRun table = RunCli({"--csv", "-", log});
  // Four line ends: the header and three records, the foreign one included.
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 4) << "every beacon decoded";
  EXPECT_EQ(table.err, log + ": 1 beacon carries another identifier than VORMAK-1 (OTHERSAT)\n");
  // Read with a file of the mission's after it, the file that holds them is named.
  test::WriteFile(dir / "zz-ours.kss",
                  test::IdentifiedBeaconLog({{"VORMAK-1", 8000}}, 1741947661000));
  EXPECT_EQ(RunCli({"--csv", "-", log, (dir / "zz-ours.kss").string()}).err, table.err);
  const CliRun ours = RunCli({"--limits", limits, "--alarms", "-", log});
  EXPECT_EQ(ours.status, 0);
  EXPECT_EQ(ours.out, "time;record;channel;caption;value;level;side;event;\r\n")
      << "another's beacon raises no alarm";
  // With the identifier turned round, record 2 raises its alarm and nothing clears it: record 3
  // has 8.1 V, within the band, but is now the foreign one and is passed over.
  const CliRun theirs =
      RunCli({"--beacon-id", "OTHERSAT", "--limits", limits, "--alarms", "-", log});
  EXPECT_EQ(theirs.out,
            "time;record;channel;caption;value;level;side;event;\r\n"
            "2025-03-14 10:19:22;2;8;Battery Volt;9;warning;high;raised;\r\n");
  EXPECT_EQ(theirs.err, log + ": 2 beacons carry another identifier than OTHERSAT (VORMAK-1)\n");
  EXPECT_EQ(RunCli({"--beacon-id", "", "--csv", "-", log}).err, "") << "every beacon is ours";
}

TEST(Cli, ReportsBeaconsDroppedAtTheTableLimit) {
  const test::TempDir dir;
  const test::Bytes beacon = test::KissLog({test::MissionBeacon().bytes()});
  test::Bytes log;
  // Two beacons more than the default limit, all copies of one encoded frame. Dropping them earns
  // a message but leaves the status at 0.
  for (int i = 0; i < kMaxRecords + 2; ++i) log.insert(log.end(), beacon.begin(), beacon.end());
  test::WriteFile(dir / "big.kss", log);
  const CliRun run = RunCli({"--tlm", "-", (dir / "big.kss").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "2 beacons dropped: the table holds 5000 records; --max-records raises the limit\n");
}

// A log of `beacons` beacons, each numbered in its uptime after its own time.
std::string LogOf(const test::TempDir& dir, int beacons) {
  test::Bytes log;
  for (int i = 0; i < beacons; ++i) {
    // The added tens keep each part at two digits: beacon 3661 gets 11:21:21. Times repeat, as
    // beacons 0 and 50 both get 10:10:10, so the number put in at 56 is what tells beacons apart.
    // It is four bytes, high byte first: 300 becomes 0, 0, 1, 44.
    const std::string time = "2025-03-14 " + std::to_string(10 + i / 3600 % 10) + ":" +
                             std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50);
    const test::Bytes frames = test::KissLog(
        {test::Concat({{0}, test::TextBytes(time)}),
         test::MissionBeacon()
             .Set(56, {static_cast<std::uint8_t>(i >> 24), static_cast<std::uint8_t>(i >> 16),
                       static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)})
             .bytes()});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  // The count is part of the name, so logs of different sizes can lie in one folder.
  const fs::path path = dir / ("log" + std::to_string(beacons) + ".kss");
  test::WriteFile(path, log);
  return path.string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // The line end stays on each line, so comparing two lines compares their endings as well.
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

TEST(Cli, HoldsAsManyRecordsAsTheUserAllowsWithTheSameRowsUpToFiveThousand) {
  const test::TempDir dir;
  // Run with no limit given: the default of 5000 drops the last of the 5001 beacons, leaving the
  // header and 5000 rows to measure the other runs by.
  const std::vector<std::string> reference = Lines(RunCli({LogOf(dir, 5001)}).out);
  ASSERT_EQ(reference.size(), 5001u) << "the header and 5000 rows";
  for (const int beacons : {5001, 20000}) {
    const std::string log = LogOf(dir, beacons);
    // The four pairs cover one beacon dropped (5001 at 5000), 15000 dropped (20000 at 5000), and
    // none dropped both below the limit and exactly at it.
    for (const int limit : {5000, 20000}) {
      const CliRun run = RunCli({"--max-records", std::to_string(limit), log});
      EXPECT_EQ(run.status, 0);
      const std::vector<std::string> rows = Lines(run.out);
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(std::min(beacons, limit) + 1));
      // This form of std::equal reads as many rows as the reference has, so it relies on the
      // ASSERT above: the smallest size let through is 5001. Equal rows also show that the beacons
      // kept are the first ones read.
      EXPECT_TRUE(std::equal(reference.begin(), reference.end(), rows.begin()))
          << beacons << " beacons, limit " << limit;
      const int dropped = std::max(beacons - limit, 0);
      EXPECT_EQ(run.err, dropped == 0 ? ""
                                      : DroppedBeaconsText(static_cast<std::uint64_t>(dropped),
                                                           limit, "--max-records") +
                                            "\n");
    }
  }
  const CliRun all = RunCli({"--max-records=20000", "--tlm", "-", LogOf(dir, 20000)});
  EXPECT_NE(all.out.find("OBC Time"), std::string::npos);
}

TEST(Cli, RejectsARecordLimitThatIsNoNumberFromOneToTenMillion) {
  const std::string kiss = Sample("pass-kiss.kss");
  // 0 and 10000001 lie just outside the range on either side. 5e3 must not be read as 5 or as
  // 5000: the whole text has to be a plain number.
  for (const char* bad : {"0", "-1", "10000001", "lots", "", "5e3"}) {
    const CliRun run = RunCli({"--max-records", bad, kiss});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("--max-records needs a whole number from 1 to 10000000"),
              std::string::npos)
        << run.err;
  }
  // The upper end itself is allowed, and a small log is enough to show it.
  EXPECT_EQ(RunCli({"--max-records", "10000000", kiss}).status, 0);
}

TEST(Cli, RejectsUnusableCommandLines) {
  const std::string kiss = Sample("pass-kiss.kss");
  // The sample holds six records, so 7 is the first number too high; the last check of this test
  // shows that 6 is accepted.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", kiss},
      {"--record", "0", kiss},
      {"--record", "7", kiss},
      {"--record", "x", kiss},
      {"--kiss", "--satnogs", kiss},
      {kiss, "--csv"},
      {"--write-csv=yes", kiss},
  };
  for (const auto& args : cases) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    // One line naming the problem, then where help is, as GNU tools do.
    EXPECT_TRUE(run.err.starts_with("vormak-cli: ")) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nTry 'vormak-cli --help'.\n")) << run.err;
    // Exactly two lines, so neither a usage text nor a second message may be added.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(run.out, "");
  }
  struct Said {
    std::vector<std::string> args;
    const char* problem;
  };
  // Here the wording is pinned, one problem for each entry. Dates may be cut short: a --to of
  // 2025-03-14 23 covers that hour and still ends before the 15th begins.
  const Said said[] = {
      {{"--bogus", kiss}, "vormak-cli: unknown option --bogus\n"},
      {{kiss, "--csv"}, "vormak-cli: option --csv needs a value\n"},
      {{"--write-csv=yes", kiss}, "vormak-cli: option --write-csv takes no value\n"},
      {{"--kiss", "--satnogs", kiss}, "vormak-cli: --kiss and --satnogs exclude each other\n"},
      {{"--archive", "m.sqlite", "--from", "2025-03-15", "--to", "2025-03-14 23"},
       "vormak-cli: --from 2025-03-15 begins after --to 2025-03-14 23 ends\n"},
      {{"--after-pass", "report {start}", kiss}, "vormak-cli: --after-pass needs --connect\n"},
      {{"--connect", "localhost:8001", "--after-pass", "report '{start}"},
       "vormak-cli: --after-pass: a ' is not closed\n"},
      {{"--connect", "localhost:8001", "--after-pass", " "},
       "vormak-cli: --after-pass: no command\n"},
      {{"--archive", "m.sqlite", "--passes", "-", kiss},
       "vormak-cli: --archive with FILEs adds them; read them back with --archive alone\n"},
  };
  for (const Said& s : said) {
    EXPECT_EQ(RunCli(s.args).err, s.problem + std::string("Try 'vormak-cli --help'.\n"));
  }
  // An end that begins where the other ends is no problem: one day.
  const test::TempDir dir;
  const std::string archive = (dir / "m.sqlite").string();
  // This run fills the archive that the next one reads back, so a failure has to end the test
  // here.
  ASSERT_EQ(RunCli({"--archive", archive, kiss}).status, 0);
  EXPECT_EQ(RunCli({"--archive", archive, "--from", "2025-03-14", "--to", "2025-03-14", "--csv",
                    (dir / "day.csv").string()})
                .status,
            0);
  EXPECT_EQ(RunCli({"--record", "6", kiss}).status, 0);
}

TEST(Cli, AnswersHelpAndVersion) {
  const CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: vormak-cli"));
  // Comparing with an empty list instead of asking whether it is empty makes a failure print the
  // lines that are too long.
  EXPECT_EQ(test::LinesLongerThan(help.out, 79), std::vector<std::string>{})
      << "an 80-column terminal shows every line whole";
  const CliRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("vormak-cli "));
}

}  // namespace
}  // namespace vormak
