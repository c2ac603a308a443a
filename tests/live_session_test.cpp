/*
 * Tests for recording a live KISS stream, on three levels: the session that takes the bytes, the
 * file they are written to, and the small helpers for server addresses and reconnect delays. The
 * session tests feed bytes together with a made-up clock in milliseconds, so times and sync
 * deadlines are exact and nothing waits. Their main check is a round trip: the recording, read
 * back as a KISS log, must give the same CSV as the table that was filled live. Calls that can
 * fail return a message, so ASSERT_FALSE on them means success.
 */
#include "input/live_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>

#include "decoding/reception_time.h"
#include "export/csv_export.h"
#include "input/server_address.h"
#include "tests/memory_recording.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::Bytes;
using test::Concat;
using test::KissLog;
using test::MemoryRecording;
using test::TextBytes;

constexpr std::uint8_t F = kFend;
// 2026-12-13 10:00:00 UTC
constexpr std::uint64_t kNoon = 1797156000000;

// The marker lets a test tell beacons apart afterwards, in the table or at a sink. Some cases pass
// a length of 137, which must be decoded as a beacon too.
Bytes Beacon(char marker, std::size_t length = 138) { return test::MarkedBeacon(marker, length); }
Bytes BinaryTime(std::uint64_t millis) { return TimeFrame(millis); }
// A frame with a zero byte in front of plain text. The text need not be a time: "hello" is sent
// this way as a frame that must leave the pending time alone.
Bytes TextTime(const std::string& text) { return Concat({{0x00}, TextBytes(text)}); }

Bytes DataFile(const std::string& name) {
  const std::string bytes = test::ReadFile(test::DataPath("tests/data/" + name));
  return Bytes(bytes.begin(), bytes.end());
}

class Collector : public LiveListener {
 public:
  // Appends one character per record, so `added` shows the order of the records as well as their
  // number: "AB" means A came first and nothing else was added.
  void RecordAdded(const BeaconRecord& record) override { added += record.BeaconId[0]; }
  void BeaconDropped() override { ++dropped; }
  std::string added;
  int dropped = 0;
};

// A session over a table and a recording of its own.
struct Live {
  // The order of these members matters: `session` is given references and a pointer to the three
  // before it, so it must be built last and destroyed first. A copied Live would have a session
  // that still works on the original's members.
  BeaconDecoder decoder;
  MemoryRecording recording;
  Collector heard;
  LiveSession session{decoder, &recording, heard};

  // `stream` in pieces of `piece` bytes, the n-th piece arriving n seconds
  // after `start`.
  void FeedInPieces(const Bytes& stream, std::size_t piece, std::uint64_t start = kNoon) {
    // The last piece may be shorter than `piece`. As `i` is a multiple of `piece`, the division
    // gives the piece's index: with pieces of 9 bytes, i = 18 is piece 2 and arrives at start +
    // 2000 ms.
    for (std::size_t i = 0; i < stream.size(); i += piece) {
      ASSERT_FALSE(session.Feed({stream.data() + i, std::min(piece, stream.size() - i)},
                                start + i / piece * 1000));
    }
  }
};

// The recording read as a KISS log is read.
BeaconDecoder ReadBack(const Bytes& log) {
  // This decoder gets no clock, only the recorded bytes, so a time that shows up after reading
  // back must have been in the recording.
  BeaconDecoder decoder;
  KissReader reader(decoder);
  reader.Feed(log);
  reader.Finish();
  return decoder;
}

std::string Csv(const BeaconDecoder& decoder) {
  return CsvExportText(decoder, CatalogueCaptions(), '.');
}

std::vector<std::string> Times(const BeaconDecoder& decoder) {
  std::vector<std::string> times;
  // Records are numbered from 1, so the loop runs up to and including RecordCount().
  for (int r = 1; r <= decoder.RecordCount(); ++r) times.push_back(decoder.RxTime(r));
  return times;
}

TEST(LiveSession, DecodesThePeerStreamsAsALogAndRecordsThemWhateverPiecesTheyArriveIn) {
  const Bytes grsat = DataFile("grsat-kiss-server-stream.kss");
  const Bytes direwolf = DataFile("direwolf-kiss-tcp-stream.kss");
  // The sizes split the stream at very different places: inside frames, next to FENDs, and with
  // many frames in one piece. State must therefore survive from one Feed to the next.
  for (const std::size_t piece : {1u, 2u, 9u, 139u, 4096u}) {
    Live live;
    live.FeedInPieces(grsat, piece);
    EXPECT_EQ(Csv(live.decoder), Csv(ReadBack(grsat))) << piece;
    // The clock starts at 10:00:00 and runs differently for each piece size, so getting the same
    // 10:49 times for every size shows that they come from the stream and not from the arrival.
    EXPECT_EQ(Times(live.decoder),
              (std::vector<std::string>{"2026-12-13 10:49:12", "2026-12-13 10:49:14",
                                        "2026-12-13 10:49:16", "2026-12-13 10:49:17",
                                        "2026-12-13 10:49:19"}))
        << piece;
    // Every beacon had its time frame: the recording is the stream itself.
    EXPECT_EQ(live.recording.bytes(), grsat) << piece;

    // Direwolf sends no times: each beacon takes the clock at its closing FEND.
    Live dw;
    dw.FeedInPieces(direwolf, piece);
    ASSERT_EQ(dw.decoder.RecordCount(), 5) << piece;
    // The minute depends on the piece size, so only the first 14 characters, up to the hour and
    // its colon, are compared here.
    for (const std::string& time : Times(dw.decoder)) {
      EXPECT_EQ(time.substr(0, 14), "2026-12-13 10:") << piece;
    }
    EXPECT_EQ(Csv(ReadBack(dw.recording.bytes())), Csv(dw.decoder)) << piece;
    EXPECT_EQ(live.heard.added.size(), 5u);
  }
  // Where the last closing FEND lies in the stream tells the last time.
  Live dw;
  dw.FeedInPieces(direwolf, 1, kNoon);
  // With one-byte pieces, byte n arrives n seconds after the start. The stream's last byte has
  // index size - 1 and is the FEND that closes the fifth beacon.
  EXPECT_EQ(dw.decoder.Record(5).RxTime, FormatUnixMillisUtc(kNoon + (direwolf.size() - 1) * 1000));
}

struct TimeCase {
  const char* name;
  std::vector<Bytes> connections;  // each ends with the connection lost
  std::vector<std::string> times;
};

TEST(LiveSession, ABeaconTakesTheLastTimeSinceTheBeaconBeforeItOrTheClock) {
  const std::string clock = FormatUnixMillisUtc(kNoon);
  const Bytes t1 = BinaryTime(1733900000000), t2 = BinaryTime(1733900060000);
  const std::string t1Text = "2024-12-11 06:53:20", t2Text = "2024-12-11 06:54:20";
  // A time is used up by the beacon that takes it: with t1, A, B, beacon A gets t1 and B falls
  // back to the clock. Of two times in a row the later one wins, other frames in between don't
  // clear it, and a time still waiting when the connection breaks is kept for the next connection.
  const TimeCase cases[] = {
      {"binary time, two beacons", {KissLog({t1, Beacon('A'), Beacon('B')})}, {t1Text, clock}},
      {"the later of two times", {KissLog({t1, t2, Beacon('A')})}, {t2Text}},
      {"a text time",
       {KissLog({TextTime("2025-03-14 10:19:21"), Beacon('A')})},
       {"2025-03-14 10:19:21"}},
      {"a frame that is no time between",
       {KissLog({t1, TextTime("hello"), Beacon('A')})},
       {t1Text}},
      {"a time before the connection broke", {KissLog({t1}), KissLog({Beacon('A')})}, {t1Text}},
      {"no time at all", {KissLog({Beacon('A', 137), Beacon('B')})}, {clock, clock}},
  };
  for (const TimeCase& c : cases) {
    Live live;
    for (const Bytes& connection : c.connections) {
      // Every piece arrives at the same moment, so a beacon timed by the clock has exactly the
      // text in `clock`.
      ASSERT_FALSE(live.session.Feed(connection, kNoon));
      live.session.ConnectionLost();
    }
    EXPECT_EQ(Times(live.decoder), c.times) << c.name;
    EXPECT_EQ(Csv(ReadBack(live.recording.bytes())), Csv(live.decoder)) << c.name;
  }
}

TEST(LiveSession, AFrameCutOffByALostConnectionIsNeitherRecordedNorDecoded) {
  Live live;
  const Bytes cut = Beacon('X');
  // A whole beacon, then the opening FEND of a second one and only its first 100 bytes.
  const Bytes first = Concat({KissLog({Beacon('A')}), {F}, Bytes(cut.begin(), cut.begin() + 100)});
  ASSERT_FALSE(live.session.Feed(first, kNoon));
  // The result counts the bytes of the unfinished frame without its opening FEND. It is 0 when the
  // stream stopped after a closing FEND, as the second connection does.
  EXPECT_EQ(live.session.ConnectionLost(), 100u);
  // A copy, taken after the cut, to check below that the next connection only adds to the
  // recording and leaves these bytes as they were.
  const Bytes recorded = live.recording.bytes();
  // The next connection is a new stream: what precedes its first FEND is no frame.
  const Bytes second = Concat({Beacon('Y'), {F}, Beacon('B'), {F}});
  ASSERT_FALSE(live.session.Feed(second, kNoon + 5000));
  EXPECT_EQ(live.session.ConnectionLost(), 0u);
  EXPECT_EQ(test::Markers(live.decoder), "AB");
  EXPECT_EQ(live.heard.added, "AB");
  EXPECT_EQ(Bytes(live.recording.bytes().begin(),
                  live.recording.bytes().begin() + static_cast<std::ptrdiff_t>(recorded.size())),
            recorded);
  EXPECT_EQ(Csv(ReadBack(live.recording.bytes())), Csv(live.decoder));
  EXPECT_FALSE(live.session.End());
}

TEST(LiveSession, RecordsALongFrameInPiecesAndCutsItOffAgainWhenItNeverEnds) {
  Live live;
  // 10 << 20 is 10,485,760 bytes. The value 0x41 is not a FEND, so the whole run is a single
  // frame.
  const Bytes big(10 << 20, 0x41);
  const Bytes stream = Concat({KissLog({Beacon('A')}), {F}, big, {F}, KissLog({Beacon('B')})});
  live.FeedInPieces(stream, 4096);
  // At 4096 bytes a piece the long frame spans about 2560 calls to Feed, so a session that writes
  // as it goes makes far more than 100 writes, while one that waited for the closing FEND would
  // make only a few.
  EXPECT_GT(live.recording.writes, 100);  // never held whole in memory
  EXPECT_EQ(test::Markers(live.decoder), "AB");
  EXPECT_EQ(Csv(ReadBack(live.recording.bytes())), Csv(live.decoder));
  EXPECT_EQ(ReadBack(live.recording.bytes()).FrameLen, 138);
  const std::size_t before = live.recording.bytes().size();

  // The same long frame without its closing FEND. What was already written of it has to be taken
  // back when the connection is lost, opening FEND included, so the recording returns to its exact
  // size before.
  ASSERT_FALSE(live.session.Feed(Concat({{F}, big}), kNoon));
  EXPECT_EQ(live.session.ConnectionLost(), big.size());
  EXPECT_EQ(live.recording.bytes().size(), before);
}

TEST(LiveSession, SyncsTheRecordingAtLeastEveryTenSecondsAndAtTheEnd) {
  Live live;
  const Bytes beacon = KissLog({Beacon('A')});
  for (int second = 0; second < 25; ++second) {
    ASSERT_FALSE(live.session.Feed(beacon, kNoon + static_cast<std::uint64_t>(second) * 1000));
  }
  // Written at 0 s, synced at 10 s; written at 11 s, synced at 21 s.
  ASSERT_EQ(live.recording.syncs.size(), 2u);
  // The deadline counts from the first write that is not yet synced, and later writes don't move
  // it. After the sync at 21 s the next write is at 22 s, so the sync is due at 32 s although
  // beacons also came at 23 s and 24 s.
  EXPECT_EQ(live.session.NextSyncAt(), kNoon + 32000);
  EXPECT_FALSE(live.session.Tick(kNoon + 31999));
  EXPECT_EQ(live.recording.syncs.size(), 2u);
  EXPECT_FALSE(live.session.Tick(kNoon + 32000));
  ASSERT_EQ(live.recording.syncs.size(), 3u);
  // `syncs` holds the recording's size at each sync, so this shows that the last one covered
  // everything written.
  EXPECT_EQ(live.recording.syncs.back(), live.recording.bytes().size());
  // With nothing left unsynced there is no deadline. End() still syncs once more, which makes the
  // fourth.
  EXPECT_EQ(live.session.NextSyncAt(), std::nullopt);
  EXPECT_FALSE(live.session.End());
  EXPECT_EQ(live.recording.syncs.size(), 4u);
}

TEST(LiveSession, ARecordingThatCannotBeWrittenEndsTheSession) {
  Live live;
  ASSERT_FALSE(live.session.Feed(KissLog({Beacon('A')}), kNoon));
  live.recording.failWrites = true;
  // The recording is written before the beacon is decoded, so the failed write keeps B out of the
  // table and the table never shows more than the recording holds.
  EXPECT_EQ(live.session.Feed(KissLog({Beacon('B')}), kNoon), "No space left on device");
  live.recording.failWrites = false;
  // The failure is final: even though writing would work again, later calls keep failing and C is
  // not taken. Carrying on would leave a gap in the recording.
  EXPECT_TRUE(live.session.Feed(KissLog({Beacon('C')}), kNoon));
  EXPECT_TRUE(live.session.End());
  EXPECT_EQ(test::Markers(live.decoder), "A");  // an unrecorded beacon is not decoded
}

TEST(LiveSession, BeaconsPastTheTableLimitAreRecordedAndCounted) {
  Live live;
  Bytes stream;
  // Two beacons more than the table holds. The markers run through the alphabet again and again,
  // as only the counts and the CSV matter here.
  for (int i = 0; i < kMaxRecords + 2; ++i) {
    const Bytes frame = KissLog({Beacon(static_cast<char>('a' + i % 26))});
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  ASSERT_FALSE(live.session.Feed(stream, kNoon));
  EXPECT_EQ(live.decoder.RecordCount(), kMaxRecords);
  EXPECT_EQ(live.decoder.DroppedBeacons(), 2u);
  // Beacons() counts what arrived, whether or not the table had room, so it is the table's records
  // plus the dropped ones.
  EXPECT_EQ(live.session.Beacons(), static_cast<std::uint64_t>(kMaxRecords + 2));
  EXPECT_EQ(live.heard.dropped, 2);
  const BeaconDecoder readBack = ReadBack(live.recording.bytes());
  EXPECT_EQ(readBack.DroppedBeacons(), 2u);
  EXPECT_EQ(Csv(readBack), Csv(live.decoder));
}

// What a beacon sink hears: each beacon's marker, reception time and arrival.
class HeardBeacons : public BeaconSink {
 public:
  void BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                      std::uint64_t nowMillis) override {
    // Index 22 is where the marker sits in the beacon's bytes, for the 137-byte beacon as well.
    heard.push_back({static_cast<char>(bytes[22]), millis, nowMillis});
  }
  struct Heard {
    char marker;
    std::optional<std::int64_t> millis;
    std::uint64_t now;
    friend bool operator==(const Heard&, const Heard&) = default;
  };
  std::vector<Heard> heard;
};

TEST(LiveSession, BeaconSinksHearEveryBeaconsOwnBytesAndTimeWhetherTheTableHasRoomOrNot) {
  // With room for 2, the table drops c and d, yet the sink must hear the same four beacons as with
  // room for 1000.
  for (const int room : {1000, 2}) {
    BeaconDecoder decoder;
    decoder.SetMaxRecords(room);
    MemoryRecording recording;
    Collector listener;
    HeardBeacons sink;
    // The session is handed the sink's address and doesn't own it, so the sink is declared first
    // and outlives it.
    LiveSession session(decoder, &recording, listener, {&sink});
    const std::uint64_t sent = kNoon - 5000;
    const Bytes stream = Concat({KissLog({Beacon('a')}), KissLog({BinaryTime(sent + 7)}),
                                 KissLog({Beacon('b')}), KissLog({TextTime("2025-03-14 10:22:05")}),
                                 KissLog({Beacon('c', 137)}), KissLog({Beacon('d')})});
    ASSERT_FALSE(session.Feed(stream, kNoon));
    // b and c follow a time frame and carry that time; a and d have none and take the arrival
    // clock. The binary time keeps its milliseconds (the 7), and the text time is read as UTC.
    // `now` is the arrival in each case, even where the beacon brought its own time.
    const std::vector<HeardBeacons::Heard> expected = {
        {'a', static_cast<std::int64_t>(kNoon), kNoon},
        {'b', static_cast<std::int64_t>(sent + 7), kNoon},
        {'c', 1741947725000, kNoon},
        {'d', static_cast<std::int64_t>(kNoon), kNoon},
    };
    EXPECT_EQ(sink.heard, expected) << "a table of " << room;
    EXPECT_EQ(decoder.RecordCount(), std::min(room, 4));
  }
}

TEST(RecordingFile, AppendsToWhatTheFileHeldAndEndsItWithAFend) {
  const test::TempDir dir;
  struct Case {
    std::string held;
    std::string after;  // once opened
  };
  const Case cases[] = {
      {"", ""},
      {"\xC0\x00x\xC0", "\xC0\x00x\xC0"},
      {"\xC0\x00x", "\xC0\x00x\xC0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto path = dir / ("rec" + std::to_string(n++) + ".kss");
    // With nothing held, no file is written beforehand, so Open has to create it, and it stays
    // empty until the first Append.
    if (!c.held.empty()) test::WriteFile(path, c.held);
    std::string failure;
    auto file = RecordingFile::Open(path.string(), failure);
    ASSERT_TRUE(file) << failure;
    EXPECT_EQ(test::ReadFile(path), c.after);
    const Bytes frame = {F, 'y', F};
    ASSERT_FALSE(file->Append(frame));
    ASSERT_FALSE(file->Sync());
    EXPECT_EQ(test::ReadFile(path), c.after + "\xC0y\xC0");
    // Cutting back to the size before the append takes away exactly the added frame, which is how
    // an unfinished frame can be removed from a recording.
    ASSERT_FALSE(file->Truncate(c.after.size()));
    EXPECT_EQ(test::ReadFile(path), c.after);
  }
  std::string failure;
  // When Open fails it returns nothing and puts the reason into `failure`.
  EXPECT_FALSE(RecordingFile::Open(dir.path().string(), failure));
  EXPECT_EQ(failure, "it is a folder; name a file to write");
  EXPECT_FALSE(RecordingFile::Open((dir / "missing/rec.kss").string(), failure));
  EXPECT_EQ(failure, "No such file or directory");
}

// A recording through a link grows the link's target; one into a FIFO
// goes to its reader as it comes, never synced or cut.
TEST(RecordingFile, FollowsALinkAndStreamsIntoAFifo) {
  const test::TempDir dir;
  test::WriteFile(dir / "real.kss", std::string("\xC0x\xC0"));
  // The link's target is a relative name, which is looked up from the link's own folder and not
  // from the working directory.
  std::filesystem::create_symlink("real.kss", dir / "link.kss");
  std::string failure;
  {
    // The inner block closes the file before its content is read back.
    auto file = RecordingFile::Open((dir / "link.kss").string(), failure);
    ASSERT_TRUE(file) << failure;
    ASSERT_FALSE(file->Append(Bytes{F, 'y', F}));
  }
  EXPECT_EQ(test::ReadFile(dir / "real.kss"), "\xC0x\xC0\xC0y\xC0");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.kss"));

  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO waits until the other end is opened too, so the reader needs its own thread and
  // must be started before Open is called.
  std::future<std::string> reader =
      std::async(std::launch::async, [&] { return test::ReadFile(fifo); });
  {
    // Leaving this block closes the writing end. Only then does the reader see the end of the
    // data, so reader.get() below would otherwise wait forever.
    auto file = RecordingFile::Open(fifo.string(), failure);
    ASSERT_TRUE(file) << failure;
    ASSERT_FALSE(file->Append(Bytes{F, 'y', F}));
    // Sync and Truncate report success on a FIFO without doing anything, so a session can use one
    // like a file. The frame arrives whole in spite of Truncate(0).
    EXPECT_FALSE(file->Sync());
    EXPECT_FALSE(file->Truncate(0));
  }
  // The extra FEND in front comes from Open: a FIFO can't be checked for how its earlier data
  // ended, whereas a new empty file gets none.
  EXPECT_EQ(reader.get(), "\xC0\xC0y\xC0");
}

TEST(ServerAddress, TakesHostAndPortAsUsersWriteThem) {
  struct Case {
    const char* text;
    const char* host;  // null: not a server
    int port;
  };
  // A port must be a plain number from 1 to 65535. An IPv6 address needs brackets, since in
  // "::1:8001" the port can't be told from the address; the brackets are taken off the host, but a
  // zone such as %eth0 stays.
  const Case cases[] = {
      {"localhost:8001", "localhost", 8001},
      {"127.0.0.1:8100", "127.0.0.1", 8100},
      {"[::1]:8001", "::1", 8001},
      {"[fe80::1%eth0]:1", "fe80::1%eth0", 1},
      {"station-2.example.org:65535", "station-2.example.org", 65535},
      {"localhost", nullptr, 0},
      {"localhost:", nullptr, 0},
      {":8001", nullptr, 0},
      {"localhost:0", nullptr, 0},
      {"localhost:65536", nullptr, 0},
      {"localhost:-1", nullptr, 0},
      {"localhost:80x", nullptr, 0},
      {"::1:8001", nullptr, 0},
      {"[::1]8001", nullptr, 0},
      {"[]:8001", nullptr, 0},
      {"a b:8001", nullptr, 0},
      {"host;rm -rf:8001", nullptr, 0},
  };
  for (const Case& c : cases) {
    const ServerAddressResult result = ParseServerAddress(c.text);
    if (c.host == nullptr) {
      EXPECT_FALSE(result.address) << c.text;
      EXPECT_NE(result.error, "") << c.text;
      // A refused text has a reason but no address, so the checks below must not be reached.
      continue;
    }
    ASSERT_TRUE(result.address) << c.text << ": " << result.error;
    EXPECT_EQ(result.address->host, c.host);
    EXPECT_EQ(result.address->port, c.port);
    // The text is kept as the user typed it, brackets included, next to the host without them.
    EXPECT_EQ(result.address->text, c.text);
  }
}

TEST(ReconnectBackoff, DoublesUpToThirtySecondsAndStartsAgainAfterAConnection) {
  ReconnectBackoff backoff;
  std::vector<int> delays;
  for (int i = 0; i < 8; ++i) delays.push_back(backoff.NextDelaySeconds());
  // The sixth delay would be 32 seconds by doubling and is held at 30. After a connection the next
  // delay is 1 again, however long the delays had become.
  EXPECT_EQ(delays, (std::vector<int>{1, 2, 4, 8, 16, 30, 30, 30}));
  backoff.Connected();
  EXPECT_EQ(backoff.NextDelaySeconds(), 1);
}

}  // namespace
}  // namespace vormak
