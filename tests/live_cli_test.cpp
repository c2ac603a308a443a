// vormak-cli --connect against servers on the loopback: our own test server
// for faults, and Direwolf demodulating audio for the real thing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "input/kiss_reader.h"
#include "input/live_session.h"
#include "tests/child_process.h"
#include "tests/test_kiss_server.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChildProcess;
using test::Concat;
using test::KissLog;
using test::ReadFile;
using test::ServerClient;
using test::TestKissServer;
using test::WaitUntil;

// Runs the command-line program as a child process, plays the server it connects to, and judges it
// by its output, its messages, its exit status and the files it leaves. A test opens the server
// first, because the address holds its port, then starts the program, accepts the connection and
// sends KISS bytes. As the two sides run at their own pace, tests wait for a visible effect before
// the next step, and read final results after the program has ended. The measure for a recording
// is the program itself: reading the recorded file must give the table that was streamed live.
constexpr std::uint8_t F = kFend;

// The program's path goes in front of the arguments as the first entry. Callers own the process
// through the pointer and must keep it until they have read its output.
std::unique_ptr<ChildProcess> StartCli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VORMAK_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(argv);
}

// The table of a KISS log, as vormak-cli reads the file.
std::string CsvOfLog(const fs::path& log) {
  // This is a second, separate run that reads a file and needs no server. It ends by itself, so
  // its output is complete once Wait returns.
  ChildProcess cli({VORMAK_CLI, "--kiss", log.string()});
  EXPECT_EQ(cli.Wait(), 0) << cli.Err();
  return cli.Out();
}

Bytes DataFile(const std::string& name) {
  const std::string bytes = ReadFile(test::DataPath("tests/data/" + name));
  return Bytes(bytes.begin(), bytes.end());
}

// The address is numeric, and tests use the same text again to build the exact messages they
// expect.
std::string Server(const TestKissServer& server) {
  return "127.0.0.1:" + std::to_string(server.Port());
}

// Only finished lines count, so a row still being written is not seen yet. The header is one of
// them: three rows make four lines.
std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(LiveCli, StreamsARowPerBeaconAndRecordsWhatTheServerSends) {
  const test::TempDir dir;
  const fs::path recording = dir / "pass.kss";
  const Bytes stream = DataFile("grsat-kiss-server-stream.kss");
  TestKissServer server;
  // With --once the program ends when the server closes the connection, so the test needs no
  // signal to stop it.
  auto cli = StartCli({"--connect", Server(server), "--once", "--record", recording.string()});
  std::optional<ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  client->Send(stream, 1);
  client->Close();
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  // Comparing the whole text also shows that a close between frames brings no notice of a cut
  // frame.
  EXPECT_EQ(cli->Err(), "connected to " + Server(server) + "\n");
  const std::string expected = CsvOfLog(test::DataPath("tests/data/grsat-kiss-server-stream.kss"));
  // One header and five beacons. The count keeps the comparison below from passing on two tables
  // that are both empty.
  EXPECT_EQ(Lines(expected), 6u);
  EXPECT_EQ(cli->Out(), expected);
  // The recording is the stream byte for byte, with nothing added, dropped or escaped differently.
  EXPECT_EQ(ReadFile(recording), std::string(stream.begin(), stream.end()));
}

TEST(LiveCli, WritesEachRowAsSoonAsItsBeaconArrives) {
  const test::TempDir dir;
  TestKissServer server;
  auto cli = StartCli({"--connect", Server(server)});
  std::optional<ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  for (std::size_t n = 1; n <= 3; ++n) {
    client->Send(KissLog({test::MarkedBeacon('A')}));
    // The next beacon is sent after the row for this one has shown up. Output held back until the
    // program ends would fail at the first beacon.
    EXPECT_TRUE(WaitUntil([&] { return Lines(cli->Out()) == n + 1; })) << n;
  }
  // Without --once the session has no end of its own. An interrupt is the regular way out and
  // gives status 0.
  cli->Signal(SIGINT);
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  EXPECT_EQ(Lines(cli->Out()), 4u);
}

// A beacon whose Battery Volt reads `millivolts`.
Bytes VoltageBeacon(int millivolts) {
  return test::MissionBeacon()
      .Set(69, {static_cast<std::uint8_t>(millivolts >> 8), static_cast<std::uint8_t>(millivolts)})
      .bytes();
}

TEST(LiveCli, WritesARowAndRunsTheAfterPassCommandAsEachPassEnds) {
  const test::TempDir dir;
  // Records how it was called, in a file named after its first argument.
  test::WriteFile(dir / "record.sh", std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"") +
                                         (dir / "call-").string() + "$1.txt\"\n");
  // The program starts the script by its path, so the file needs the execute permission.
  fs::permissions(dir / "record.sh", fs::perms::owner_all);
  const fs::path passes = dir / "passes.csv";
  TestKissServer server;
  // The command is one argument that the program splits itself. The quotes keep a path or a text
  // with blanks together, and {start} and {end} are replaced by the times of the pass.
  auto cli =
      StartCli({"--connect", Server(server), "--once", "--passes", passes.string(), "--after-pass",
                "'" + (dir / "record.sh").string() + "' {start} {end} 'two words'"});
  std::optional<ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  constexpr std::uint64_t t0 = 1'741'947'360'000;  // 2025-03-14 10:16:00
  // A beacon whose identifier reads like a command: nothing of it is run.
  const Bytes sneaky = test::MissionBeacon()
                           .Set(22, {'$', '(', 't', 'o', 'u', 'c', 'h', ' ', 'X', ')', ';'})
                           .bytes();
  // The beacon stamped 30 s is sent after the one stamped 60 s, so it becomes record 3 although it
  // lies between the other two in time.
  client->Send(Concat({test::PlantedBeaconLog({{t0, 7000, 300}, {t0 + 60'000, 7200, 300}}),
                       KissLog({TimeFrame(t0 + 30'000), sneaky})}));
  const fs::path firstCall = dir / "call-20250314-101600.txt";
  // This waits for something that must not happen, hence the short limit: half a second passes
  // here whenever the test succeeds.
  EXPECT_FALSE(WaitUntil([&] { return fs::exists(firstCall); }, std::chrono::milliseconds(500)))
      << "no pass has ended yet";
  // An hour later: the first pass has ended.
  client->Send(test::PlantedBeaconLog({{t0 + 3'600'000, 7500, 300}}));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(firstCall); }));
  // Giving up the client closes the connection. No later beacon can end the second pass, so the
  // end of the session has to do it, and the command must have run before the program exits.
  client.reset();  // the server closes: the second pass ends with the session
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  // The script prints each argument on its own line, so three lines show that 'two words' arrived
  // as a single argument.
  EXPECT_EQ(ReadFile(firstCall), "20250314-101600\n20250314-101700\ntwo words\n");
  EXPECT_EQ(ReadFile(dir / "call-20250314-111600.txt"),
            "20250314-111600\n20250314-111600\ntwo words\n");
  // Had a shell seen the identifier, it would have created this file.
  EXPECT_FALSE(fs::exists("X"));
  EXPECT_NE(cli->Err().find("--after-pass " + (dir / "record.sh").string() +
                            " for the pass 2025-03-14 10:16:00 to 2025-03-14 10:17:00 exited "
                            "with status 0\n"),
            std::string::npos)
      << cli->Err();
  const std::string rows = ReadFile(passes);
  EXPECT_TRUE(rows.starts_with("pass;start;end;duration;beacons;first record;last record;"))
      << rows;
  EXPECT_EQ(Lines(rows), 3u) << rows;
  // The last record in time order is the second: the third was received between.
  EXPECT_NE(rows.find("\r\n1;2025-03-14 10:16:00;2025-03-14 10:17:00;60;3;1;2;;"),
            std::string::npos)
      << rows;
  // A pass of one beacon is allowed: start and end are equal, the duration is 0, and record 4 is
  // both first and last.
  EXPECT_NE(rows.find("\r\n2;2025-03-14 11:16:00;2025-03-14 11:16:00;0;1;4;4;;"), std::string::npos)
      << rows;
}

TEST(LiveCli, WritesEachAlarmAsItIsRaisedOrCleared) {
  const test::TempDir dir;
  test::WriteFile(dir / "limits.ini", std::string("8 = warning 7.2..8.4, after 2\n"));
  const fs::path alarms = dir / "alarms.csv";
  TestKissServer server;
  auto cli = StartCli({"--connect", Server(server), "--limits", (dir / "limits.ini").string(),
                       "--alarms", alarms.string()});
  std::optional<ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  // The program creates the file in its own time, so a file that is not there yet counts as no
  // lines.
  const auto alarmRows = [&] { return fs::exists(alarms) ? Lines(ReadFile(alarms)) : 0; };
  // Battery Volt in mV, a beacon at a time, and the alarm rows written by
  // then (the header counted): raised by the second record out in a row,
  // cleared by the first back in.
  const std::vector<std::pair<int, std::size_t>> steps = {
      {8000, 1}, {8500, 1}, {8600, 2}, {8700, 2}, {8000, 3}};
  for (const auto& [millivolts, rows] : steps) {
    client->Send(KissLog({VoltageBeacon(millivolts)}));
    // The binding is copied into the lambda under its own name, because not every compiler lets a
    // lambda capture a structured binding directly.
    EXPECT_TRUE(WaitUntil([&, rows = rows] { return alarmRows() == rows; }))
        << millivolts << " mV: " << alarmRows() << " lines";
  }
  cli->Signal(SIGTERM);
  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  const std::string text = ReadFile(alarms);
  EXPECT_TRUE(text.starts_with("time;record;channel;caption;value;level;side;event;\r\n")) << text;
  // The search starts at the semicolon after the time, since that is the moment of receipt and
  // differs from run to run. Record 3 is the 8600 mV beacon, the second one out of limits.
  EXPECT_NE(text.find(";3;8;Battery Volt;8.6;warning;high;raised;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(";5;8;Battery Volt;8;warning;high;cleared;\r\n"), std::string::npos) << text;
}

TEST(LiveCli, DropsAFrameCutOffAndReconnectsToAServerThatComesBack) {
  const test::TempDir dir;
  const fs::path recording = dir / "station.kss";
  // It held a beacon and a last frame without its closing FEND.
  const Bytes held = Concat({KissLog({test::MarkedBeacon('P')}), {F, 0x00, 0x01}});
  test::WriteFile(recording, held);
  // The server is held by pointer so that the test can take it away and start another. Port and
  // address are copied first, as they are needed after it is gone.
  auto server = std::make_unique<TestKissServer>();
  const int port = server->Port();
  const std::string address = Server(*server);
  auto cli = StartCli({"--connect", address, "--record", recording.string()});
  {
    std::optional<ServerClient> client = server->Accept();
    ASSERT_TRUE(client);
    const Bytes cut = test::MarkedBeacon('X');
    // The stream starts with a stray byte ahead of any FEND, then has one whole beacon and a frame
    // that stops after 60 bytes. The stray byte must cost neither the beacon behind it nor a
    // message.
    client->Send(Concat({Bytes{0x55},
                         KissLog({test::MarkedBeacon('A')}),
                         {F},
                         Bytes(cut.begin(), cut.begin() + 60)}));
    EXPECT_TRUE(WaitUntil([&] { return Lines(cli->Out()) == 2; }));
    client->Close();
  }
  server.reset();  // gone for a while, then back on the same port
  // The old server stays away until the program has announced its next try, so the second
  // connection is a real retry.
  EXPECT_TRUE(
      WaitUntil([&] { return cli->Err().find("trying again in 1 s") != std::string::npos; }));
  server = std::make_unique<TestKissServer>(port);
  {
    std::optional<ServerClient> client = server->Accept();
    ASSERT_TRUE(client);
    // Two stray bytes come first again. They must not be joined to the 60 bytes from before the
    // break, or beacon B would be lost with them.
    client->Send(Concat({Bytes{0x41, 0x42}, {F}, test::MarkedBeacon('B'), {F}}), 7);
    EXPECT_TRUE(WaitUntil([&] { return Lines(cli->Out()) == 3; }));
    cli->Signal(SIGTERM);
    EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  }
  const std::string err = cli->Err();
  // The count in the message leaves out the opening FEND. The text must match as a whole, so the
  // stray bytes are passed over in silence and the cut frame is reported once, ahead of the lost
  // connection.
  EXPECT_EQ(err, "connected to " + address + "\n" +
                     "a frame cut off after 60 bytes by the lost connection was neither recorded "
                     "nor decoded\n"
                     "connection to " +
                     address +
                     " lost: closed by the server; trying again in 1 s\n"
                     "connected to " +
                     address + "\n");
  // The recording kept what it held, closed its open frame, and reads back
  // to the session's table after the beacon it held.
  EXPECT_TRUE(ReadFile(recording).starts_with(std::string(held.begin(), held.end()) + "\xC0"));
  const std::string table = CsvOfLog(recording);
  const std::string header = cli->Out().substr(0, cli->Out().find('\n') + 1);
  // The header, the beacon the file held before, and the two received in this session.
  ASSERT_EQ(Lines(table), 4u);
  // The first row of the table belongs to beacon P, which was recorded earlier and never printed
  // here. The search starts behind the header and finds the end of that row; what follows must
  // equal the session's output.
  EXPECT_EQ(header + table.substr(table.find('\n', header.size()) + 1), cli->Out());
}

// Faults our own server makes; the recording always reads back to what was
// written on standard output.
TEST(LiveCli, KeepsItsContractWhateverTheServerSends) {
  const Bytes beacon = test::MarkedBeacon('E');
  Bytes escaped = beacon;
  // FEND and FESC have a meaning in KISS, so inside a frame each must be sent as a pair of bytes.
  // Putting both into the beacon makes the log contain such pairs.
  escaped[40] = F;
  escaped[41] = kFesc;
  const Bytes escapedLog = KissLog({escaped});
  // This is the position of the first FESC. The first case cuts right after it, so one read ends
  // in the FESC and the next begins with the byte that completes the pair.
  const std::size_t fescAt = static_cast<std::size_t>(
      std::find(escapedLog.begin() + 1, escapedLog.end(), kFesc) - escapedLog.begin());
  struct Case {
    const char* name;
    std::vector<Bytes> reads;
    std::size_t rows;
  };
  // The rows do not count the header, which is written even if no beacon comes: 100,000 FENDs give
  // no row and still one line. The 10 MB frame is not a beacon, but the beacon after it must be
  // decoded.
  const Case cases[] = {
      {"a FESC at the end of a read",
       {Bytes(escapedLog.begin(), escapedLog.begin() + static_cast<std::ptrdiff_t>(fescAt) + 1),
        Bytes(escapedLog.begin() + static_cast<std::ptrdiff_t>(fescAt) + 1, escapedLog.end())},
       1},
      {"a 10 MB frame between beacons",
       {KissLog({beacon}), Concat({{F}, Bytes(10 << 20, 0x41), {F}}), KissLog({beacon})},
       2},
      {"only FENDs", {Bytes(100000, F)}, 0},
      {"reset in the middle of a frame", {Concat({KissLog({beacon}), {F, 1, 2, 3}})}, 1},
  };
  for (const Case& c : cases) {
    const test::TempDir dir;
    const fs::path recording = dir / "r.kss";
    TestKissServer server;
    auto cli = StartCli({"--connect", Server(server), "--once", "--record", recording.string()});
    std::optional<ServerClient> client = server.Accept();
    ASSERT_TRUE(client) << c.name;
    for (const Bytes& read : c.reads) {
      client->Send(read);
      // TCP keeps no boundaries between sends. The pause makes it likely that the program reads
      // each part by itself, which the split after the FESC needs.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A reset may take with it what the client has not read yet.
    EXPECT_TRUE(WaitUntil([&] { return Lines(cli->Out()) == c.rows + 1; })) << c.name;
    const bool reset = std::string(c.name).starts_with("reset");
    reset ? client->Reset() : client->Close();
    // An orderly close ends a single session with status 0, a reset with status 1. The rows that
    // arrived before it are kept in both cases.
    EXPECT_EQ(cli->Wait(), reset ? 1 : 0) << c.name << ": " << cli->Err();
    EXPECT_EQ(Lines(cli->Out()), c.rows + 1) << c.name;
    // What was recorded must decode to what was printed, even after a frame that was dropped or
    // left open.
    EXPECT_EQ(CsvOfLog(recording), cli->Out()) << c.name;
  }
}

TEST(LiveCli, ARefusedConnectionEndsASingleSessionAndIsTriedAgainOtherwise) {
  const int port = test::FreePort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // Nothing listens on the port, so a single session fails at once with status 1, and its message
  // does not speak of another try.
  ChildProcess once({VORMAK_CLI, "--connect", address, "--once"});
  EXPECT_EQ(once.Wait(), 1);
  EXPECT_EQ(once.Err(), "cannot connect to " + address + ": Connection refused\n");

  const test::TempDir dir;
  auto cli = StartCli(
      {"--connect", address, "--record", (dir / "r.kss").string(), "--write-csv", "--write-tlm"});
  // The server may open only after the first refusal has been reported. Opened earlier, it could
  // be there for the first try, and the expected message would never come.
  EXPECT_TRUE(WaitUntil([&] { return !cli->Err().empty(); }));
  TestKissServer server(port);
  std::optional<ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  client->Send(KissLog({test::MarkedBeacon('A')}));
  // Standard output stays empty in this mode, so the messages are what shows that the connection
  // stands.
  EXPECT_TRUE(WaitUntil([&] { return Lines(cli->Err()) == 2; }));
  cli->Signal(SIGTERM);
  EXPECT_EQ(cli->Wait(), 0);
  // The two files take their names from the recording, r.kss giving r.csv and r.tlm. They are
  // reported after the signal, when the session is over.
  EXPECT_EQ(cli->Err(), "cannot connect to " + address +
                            ": Connection refused; trying again in 1 s\nconnected to " + address +
                            "\n" + (dir / "r.csv").string() + " has been written\n" +
                            (dir / "r.tlm").string() + " has been written\n");
  EXPECT_EQ(cli->Out(), "");
  EXPECT_EQ(ReadFile(dir / "r.csv"), CsvOfLog(dir / "r.kss"));
  EXPECT_NE(ReadFile(dir / "r.tlm").find("Timestamp: "), std::string::npos);
}

TEST(LiveCli, RejectsUnusableCommandLinesAndRecordings) {
  // Each line breaks one rule: a port is missing, is 0, or cannot be told from a bare IPv6
  // address; a file or --kiss is combined with --connect; --write-csv has no recording to take its
  // name from; --once comes without --connect.
  const std::vector<std::vector<std::string>> usage = {
      {"--connect", "localhost"},
      {"--connect", "localhost:0"},
      {"--connect", "::1:8001"},
      {"--connect", "localhost:8001", test::DataPath("samples/pass-kiss.kss").string()},
      {"--connect", "localhost:8001", "--write-csv"},
      {"--connect", "localhost:8001", "--kiss"},
      {"--once", test::DataPath("samples/pass-kiss.kss").string()},
  };
  for (const auto& args : usage) {
    ChildProcess cli([&] {
      std::vector<std::string> argv = {VORMAK_CLI};
      argv.insert(argv.end(), args.begin(), args.end());
      return argv;
    }());
    // Status 2 means the command line was wrong, as against 1 for a run that failed.
    EXPECT_EQ(cli.Wait(), 2) << testing::PrintToString(args);
    EXPECT_TRUE(cli.Err().ends_with("\nTry 'vormak-cli --help'.\n")) << cli.Err();
  }
  const test::TempDir dir;
  const std::string missing = (dir / "no-folder" / "r.kss").string();
  // A recording that cannot be opened ends the program with status 1, although --once is not given
  // and a refused connection would be tried again. Nothing about the connection is printed.
  ChildProcess cli({VORMAK_CLI, "--connect", "127.0.0.1:9", "--record", missing});
  EXPECT_EQ(cli.Wait(), 1);
  EXPECT_EQ(cli.Err(), missing + " could not be written: No such file or directory\n");
}

// Direwolf demodulates AFSK audio that gen_packets made and serves the
// frames on its KISS TCP port; it closes the connection when its input ends.
TEST(LiveCliWithDirewolf, DecodesAndRecordsWhatDirewolfDemodulates) {
  const test::TempDir dir;
  const int port = test::FreePort();
  test::WriteFile(dir / "direwolf.conf",
                  "ADEVICE stdin null\nACHANNELS 1\nCHANNEL 0\nMODEM 1200\n"
                  "KISSPORT " +
                      std::to_string(port) + "\nAGWPORT 0\n");
  const std::string lines = test::DataPath("tests/data/direwolf-kiss-tcp-stream.txt").string();
  const std::string wav = (dir / "beacons.wav").string();
  // The sample rate has to match the one given to Direwolf below, which gets bare samples and
  // cannot learn the rate from them.
  ChildProcess gen({"/usr/bin/gen_packets", "-r", "48000", "-o", wav, lines});
  ASSERT_EQ(gen.Wait(), 0) << gen.Err();

  // Direwolf reads the audio from a pipe that stays empty until we are connected.
  const fs::path fifo = dir / "audio";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The shell opens the pipe as standard input, and exec then puts Direwolf in its place, so the
  // child process is Direwolf itself and not a shell around it.
  ChildProcess direwolf({"/bin/sh", "-c",
                         "exec /usr/bin/direwolf -c '" + (dir / "direwolf.conf").string() +
                             "' -r 48000 -t 0 - < '" + fifo.string() + "'"});
  // Opening a pipe for writing blocks until someone opens it for reading, so the reader must have
  // been started before this line.
  std::ofstream audio(fifo, std::ios::binary);
  ASSERT_TRUE(WaitUntil([&] {
    return (direwolf.Out() + direwolf.Err()).find("Ready to accept KISS TCP") != std::string::npos;
  })) << direwolf.Out()
      << direwolf.Err();

  const fs::path recording = dir / "pass.kss";
  auto cli = StartCli(
      {"--connect", "localhost:" + std::to_string(port), "--once", "--record", recording.string()});
  // The audio may start only when the connection stands, since Direwolf would have no client to
  // send earlier frames to.
  ASSERT_TRUE(WaitUntil([&] { return cli->Err().find("connected to") != std::string::npos; }))
      << cli->Err();
  const std::string samples = ReadFile(wav);
  // The first 44 bytes are the WAV header. Direwolf reads raw samples here and would take them for
  // sound.
  audio.write(samples.data() + 44, static_cast<std::streamsize>(samples.size() - 44));
  audio.flush();
  // Direwolf ends at the end of its input, and on a busy machine that can
  // come before it has sent the last frame it heard: the input ends only
  // once every beacon has arrived.
  EXPECT_TRUE(WaitUntil([&] { return Lines(cli->Out()) == 6u; })) << cli->Out();
  // Closing the pipe starts the way out: Direwolf meets the end of its input and ends, the
  // connection closes, and --once lets the program finish with status 0.
  audio.close();

  EXPECT_EQ(cli->Wait(), 0) << cli->Err();
  direwolf.Wait();
  EXPECT_EQ(Lines(cli->Out()), 6u) << cli->Err();
  EXPECT_EQ(CsvOfLog(recording), cli->Out());
  // The recording holds Direwolf's frames as it sent them, each after the
  // time frame that stamps it.
  const std::vector<Bytes> sent = test::KissFrames(DataFile("direwolf-kiss-tcp-stream.kss"));
  const std::string log = ReadFile(recording);
  const std::vector<Bytes> recorded = test::KissFrames(Bytes(log.begin(), log.end()));
  // Each frame has a time frame in front of it, so entry 2i is the time and entry 2i + 1 the frame
  // sent. The sizes must be checked first, because the loop indexes by that rule.
  ASSERT_EQ(recorded.size(), 2 * sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // A time frame is nine bytes long: its type, which is also 9, and eight more.
    EXPECT_EQ(recorded[2 * i].size(), 9u);
    EXPECT_EQ(recorded[2 * i][0], 9) << "a time frame before each beacon";
    EXPECT_EQ(recorded[2 * i + 1], sent[i]);
  }
}

}  // namespace
}  // namespace vormak
