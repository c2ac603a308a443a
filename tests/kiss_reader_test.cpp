/*
 * Runs KISS byte streams through a KissReader into a BeaconDecoder and checks the records,
 * reception times and frame buffer that come out. Many tests go through Decode or FeedInPieces, so
 * one log can be cut at several piece sizes and must give one and the same table. What is expected
 * is written out by hand, or comes from test::ReadPlainly or from a decoder that was given whole
 * frames. The readers of log files are held to the same results, also when a file is split at byte
 * offsets. The reception time tests call the formatting and parsing functions directly, without a
 * decoder.
 */
#include "input/kiss_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <random>

#include "decoding/reception_time.h"
#include "input/live_session.h"
#include "tests/reference_kiss.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::Bytes;
using test::Concat;
using test::FrameBuilder;
using test::KissLog;
using test::TextBytes;

// Short, so that FENDs can stand in byte lists. Put in by hand it goes into the log unescaped,
// next to frames that are unescaped as well.
constexpr std::uint8_t F = kFend;

// The marker is what Markers reads back, so a whole table can be compared as one string. The
// default length of 138 is one of the two that count as a beacon; 137 is the other.
Bytes Beacon(char marker, std::size_t length = 138) { return test::MarkedBeacon(marker, length); }

// The leading zero is the command byte. It is not part of the time text that later beacons get.
Bytes TimeText(const std::string& text) { return Concat({{0x00}, TextBytes(text)}); }

// Command byte 9 and the eight bytes of the number, highest first: 0x1234 gives 9, six zeros,
// 0x12, 0x34. The nine bytes are not escaped here, so a caller that does not use KissLog has to
// escape them.
Bytes BinaryTime(std::uint64_t millis) {
  Bytes frame = {9};
  // The shift has to be signed: after 0 it becomes -8, which ends the loop.
  for (int shift = 56; shift >= 0; shift -= 8) {
    frame.push_back(static_cast<std::uint8_t>(millis >> shift));
  }
  return frame;
}

// Reads the log with a reader of its own, while the decoder keeps what it already holds, such as a
// current time set by the caller. pieceSize must be at least 1, or the loop would not advance.
void FeedInPieces(BeaconDecoder& decoder, const Bytes& log, std::size_t pieceSize) {
  KissReader reader(decoder);
  for (std::size_t i = 0; i < log.size(); i += pieceSize) {
    reader.Feed({});  // an empty read changes nothing
    // The last piece is shorter when the size does not divide the log: 10 bytes in pieces of 4 go
    // in as 4, 4 and 2.
    reader.Feed({log.data() + i, std::min(pieceSize, log.size() - i)});
  }
  // A last frame with no FEND after it reaches the decoder only here, since until then more of its
  // bytes could follow.
  reader.Finish();
}

// The piece size is one more than the log's, so all bytes go in at once. For an empty log no piece
// is fed and only Finish is called.
BeaconDecoder Decode(const Bytes& log) {
  BeaconDecoder decoder;
  FeedInPieces(decoder, log, log.size() + 1);
  return decoder;
}

using test::Markers;

// beacons holds the markers of the frames that became records, in their order; frames of any other
// kind leave no trace in it.
struct FramingCase {
  const char* name;
  Bytes log;
  const char* beacons;
};

TEST(KissReader, ReadsEveryFrameWhateverTheFendsBetweenThem) {
  const Bytes a = Beacon('A'), b = Beacon('B'), c3 = Beacon('C');
  // In the last case the markers tell the lengths apart: '2' has 137 bytes and '5' has 138, so
  // "25" says that 136, 139, 144 and 600 bytes make no beacon.
  const FramingCase cases[] = {
      {"own FEND pairs", KissLog({a, b}), "AB"},
      {"single FEND between frames", Concat({{F}, a, {F}, b, {F}, c3, {F}}), "ABC"},
      {"junk before the first FEND", Concat({TextBytes("junk"), {F}, a, {F}}), "A"},
      {"frame bytes before the first FEND are dropped", Concat({a, {F}, b, {F}}), "B"},
      {"runs of FENDs", Concat({{F, F, F}, a, {F, F, F}, b, {F, F}}), "AB"},
      {"two FENDs then a frame", Concat({{F, F}, a, {F}}), "A"},
      {"unterminated last frame", Concat({{F}, a, {F}, b}), "AB"},
      {"empty file", {}, ""},
      {"only FENDs", Bytes(100, F), ""},
      {"only FESCs", Bytes(100, kFesc), ""},
      {"no FEND at all", a, ""},
      {"beacon sizes only",
       KissLog({Beacon('1', 136), Beacon('2', 137), Beacon('3', 139), Beacon('4', 144),
                Beacon('5', 138), Beacon('6', 600)}),
       "25"},
  };
  for (const FramingCase& c : cases) {
    // An empty string stands for an empty table, so the cases without a beacon need no check of
    // their own.
    EXPECT_EQ(Markers(Decode(c.log)), c.beacons) << c.name;
  }
}

TEST(KissReader, GivesTheSameResultWhateverPiecesTheStreamArrivesIn) {
  // A FEND and a FESC side by side, and a FESC as the last of the 138 bytes. KissLog turns each
  // into a pair, and small pieces cut between the two bytes of a pair.
  Bytes escaped = Beacon('E');
  escaped[60] = kFend;
  escaped[61] = kFesc;
  escaped[137] = kFesc;
  // Goes into the log unescaped and unterminated. Its closing FESC has no partner, and with
  // one-byte pieces the reader can know that only at Finish.
  Bytes lastEndsInFesc = Beacon('C');
  lastEndsInFesc.back() = kFesc;
  // The last two bytes of the binary time are 192 and 219, FEND and FESC, so without KissEscape
  // the frame would break apart. The 700 bytes of 0x32 after a lone FESC make a frame longer than
  // the 512 bytes kept, which is neither a beacon nor a time.
  const Bytes log = Concat({TextBytes("xx"),
                            KissLog({TimeText("2019-01-10 12:34:56"), escaped}),
                            {F},
                            Beacon('B'),
                            {F, kFesc},
                            Bytes(700, 0x32),
                            {F},
                            test::KissEscape(BinaryTime(1733900026075)),
                            {F},
                            lastEndsInFesc});
  const BeaconDecoder whole = Decode(log);
  ASSERT_EQ(Markers(whole), "EBC");
  // 1 to 5 cut through escape pairs and time frames; 511 to 513 lie around the 512 bytes that are
  // kept of a frame.
  for (const std::size_t piece : {1u, 2u, 3u, 5u, 64u, 511u, 512u, 513u}) {
    BeaconDecoder pieces;
    FeedInPieces(pieces, log, piece);
    EXPECT_EQ(Markers(pieces), "EBC") << piece;
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(pieces.Record(r).Values, whole.Record(r).Values) << piece;
      EXPECT_EQ(pieces.Record(r).RxTime, whole.Record(r).RxTime) << piece;
    }
    // The last frame's length shows whether its lone FESC was kept: without it the frame would
    // have 137 bytes and still count as a beacon, so the markers alone would not tell.
    EXPECT_EQ(pieces.FrameLen, whole.FrameLen) << piece;
  }
  EXPECT_EQ(whole.Record(1).RxTime, "2019-01-10 12:34:56");
  // The milliseconds are cut off, not rounded: 1733900026075 is 75 ms past second 46.
  EXPECT_EQ(whole.Record(3).RxTime, "2024-12-11 06:53:46");
}

struct EscapeCase {
  Bytes raw;  // the frame as it stands in the log
  Bytes frame;
};

// A byte that came out of an escape must not start another. 219 221 220 gives 219 220, while a
// second pass would make 192 of it. A FESC before a byte that is no partner stands for itself, and
// the byte after it is looked at afresh: 219 219 220 gives 219 192.
TEST(KissReader, UndoesEscapesInOnePass) {
  const EscapeCase cases[] = {
      {{1, 219, 220}, {1, 192}},
      {{1, 219, 221}, {1, 219}},
      {{1, 219, 221, 220}, {1, 219, 220}},
      {{1, 219, 219, 220}, {1, 219, 192}},
      {{1, 219}, {1, 219}},
      {{1, 219, 65, 66}, {1, 219, 65, 66}},
      {{1, 220, 221}, {1, 220, 221}},
  };
  for (const EscapeCase& c : cases) {
    // Frames this short are no beacons, but the decoder still keeps the last frame's bytes and
    // length, and these are what is compared.
    const BeaconDecoder decoder = Decode(Concat({{F}, c.raw, {F}}));
    ASSERT_EQ(decoder.FrameLen, static_cast<std::int64_t>(c.frame.size()));
    for (std::size_t i = 0; i < c.frame.size(); ++i) {
      // FrameBuf counts from 1, the expected bytes from 0.
      EXPECT_EQ(decoder.FrameBuf[static_cast<int>(i) + 1], c.frame[i]) << i;
    }
  }
}

// The first FEND after 5, 6, 7 ends that frame and the next two enclose nothing. If an empty frame
// were handed on, FrameLen would be 0 here instead of 3.
TEST(KissReader, EmptyFramesChangeNothing) {
  const BeaconDecoder decoder = Decode(Concat({{F, 5, 6, 7, F, F, F}}));
  EXPECT_EQ(decoder.FrameLen, 3);
  EXPECT_EQ(decoder.FrameBuf[1], 5);
}

TEST(KissReader, KeepsTheFirst512BytesOfALongFrame) {
  Bytes frame(600);
  // The values run from 1 to 251, so a place left at zero cannot pass for a frame byte. 192 and
  // 219 are among them and are escaped by KissLog.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i % 251 + 1);
  const BeaconDecoder decoder = Decode(KissLog({frame}));
  // The length counts the whole frame although only the first 512 bytes are stored. Byte 512 is
  // frame[511], which is 511 % 251 + 1 = 10.
  EXPECT_EQ(decoder.FrameLen, 600);
  EXPECT_EQ(decoder.FrameBuf[512], frame[511]);
  EXPECT_EQ(decoder.RecordCount(), 0);
}

TEST(KissReader, ShortBeaconNeverTakesAByteOfAnEarlierFrame) {
  // The long frame fills the whole buffer with 0xFF, then comes a beacon one byte short of 138.
  // Its absent last byte has to read as zero; a leftover 0xFF would show in the last channels.
  const BeaconDecoder decoder = Decode(KissLog({Bytes(600, 0xFF), Beacon('S', 137)}));
  ASSERT_EQ(decoder.RecordCount(), 1);
  EXPECT_EQ(decoder.Record(1).Values[42], 0.0);
  EXPECT_EQ(decoder.Record(1).Values[41], 0.0);
}

struct TimeCase {
  const char* name;
  Bytes frame;
  const char* timestamp;  // what the next beacon gets
};

TEST(KissReader, TakesReceptionTimesFromTextAndBinaryFrames) {
  // Four digits that would make a time of another frame. At a beacon's length they do not count.
  Bytes beaconWithYear = Beacon('Y');
  std::copy_n("2024", 4, beaconWithYear.begin() + 100);
  // A text frame is a time when "20" and two more digits stand anywhere in it. The command byte is
  // searched too but left out of the text, so "2099" gives "099". Nine bytes that begin with 9 are
  // read as a number first: 0x019332303234 is 1731713839668 ms, which is 2024-11-15 23:37:19,
  // although its last four bytes spell 2024.
  const TimeCase cases[] = {
      {"text time", TimeText("2019-01-10 12:34:56"), "2019-01-10 12:34:56"},
      {"years from 2020 on", TimeText("2024-12-11 06:53:20"), "2024-12-11 06:53:20"},
      {"a year anywhere", TimeText("rx at 2031"), "rx at 2031"},
      {"the command byte counts", TextBytes("2099"), "099"},
      {"untrimmed", TimeText(" 2020-01-01 00:00:00 \r\n"), " 2020-01-01 00:00:00 \r\n"},
      {"201 without a year", TimeText("x201x"), "before"},
      {"20 without two digits", TimeText("20a1 20-1 2"), "before"},
      {"binary time", BinaryTime(1733900000031), "2024-12-11 06:53:20"},
      {"binary time beats text", Concat({{9, 0, 0, 1, 0x93}, TextBytes("2024")}),
       "2024-11-15 23:37:19"},
      {"nine bytes with another command byte", TimeText("20241211"), "20241211"},
      {"ten bytes with command byte 9", Concat({{9}, TextBytes("202412110")}), "202412110"},
      {"a beacon is never a time", beaconWithYear, "before"},
  };
  for (const TimeCase& c : cases) {
    // The first frame sets a time with a year in it, so a frame that is not taken as a time leaves
    // a known text behind, not an empty one.
    const BeaconDecoder decoder = Decode(KissLog({TimeText("before 2000"), c.frame, Beacon('B')}));
    // At least one and not exactly one: the case with a beacon as its frame makes two records.
    ASSERT_GE(decoder.RecordCount(), 1) << c.name;
    // "before" in the table is short for the time text of the first frame.
    const std::string expected = std::string(c.timestamp) == "before" ? "before 2000" : c.timestamp;
    // The last record is the beacon after the tested frame, also when that frame became a record
    // itself.
    EXPECT_EQ(decoder.Record(decoder.RecordCount()).RxTime, expected) << c.name;
  }
}

TEST(KissReader, FindsAYearPastTheKeptBytesOfALongFrame) {
  // Bytes 0 to 511 are kept. A year at 510 has two digits inside and two outside, at 511 one
  // inside, at 512 and 4000 none, so the search has to run on past the kept bytes.
  for (const std::size_t yearAt : {510u, 511u, 512u, 4000u}) {
    Bytes frame(5000, 'x');
    frame[0] = 0;
    std::copy_n("2021", 4, frame.begin() + static_cast<std::ptrdiff_t>(yearAt));
    for (const std::size_t piece : {1u, 7u, 100000u}) {
      BeaconDecoder decoder;
      FeedInPieces(decoder, KissLog({frame}), piece);
      // Of the 512 bytes kept the first is the command byte, which leaves 511 for the text.
      EXPECT_EQ(decoder.CurrentTimestamp.size(), 511u) << yearAt << ' ' << piece;
    }
  }
  // The same long frame without a year sets no time, so it is the year and not the length that
  // counts above.
  BeaconDecoder decoder;
  FeedInPieces(decoder, KissLog({Bytes(5000, 'x')}), 3);
  EXPECT_EQ(decoder.CurrentTimestamp, "");
}

TEST(KissReader, ReadsAFrameOfTenMegabytesInBoundedMemory) {
  // 0x55 is neither FEND nor FESC nor a digit, so this is a single frame that spans many pieces of
  // 1 MiB and is no time.
  Bytes frame(10u << 20, 0x55);
  BeaconDecoder decoder;
  FeedInPieces(decoder, Concat({KissLog({frame}), KissLog({Beacon('A')})}), 1u << 20);
  EXPECT_EQ(Markers(decoder), "A");
  // The length is the beacon's own; nothing of the ten megabytes is carried into it.
  EXPECT_EQ(decoder.FrameLen, 138);
}

// --- One pass against a plain byte-by-byte reading -------------------------

void ExpectSame(const BeaconDecoder& decoder, const test::PlainReading& expected,
                const std::string& what) {
  // The count is asserted first because the loop uses it to index the expected times. A failed
  // ASSERT leaves only this helper, so the callers ask HasFailure before they go on.
  ASSERT_EQ(decoder.RecordCount(), static_cast<int>(expected.values.size())) << what;
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    // Records count from 1, the expected times from 0.
    ASSERT_EQ(decoder.Record(r).RxTime, expected.rxTimes[static_cast<std::size_t>(r - 1)])
        << what << " record " << r;
  }
  EXPECT_EQ(decoder.CurrentTimestamp, expected.timestamp) << what;
  EXPECT_EQ(decoder.FrameLen, expected.frameLength) << what;
  EXPECT_TRUE(test::Matches(decoder, expected)) << what << ": values or frame buffer differ";
}

// Logs made mostly of the bytes that matter: FEND, FESC and its partners,
// the digits of a year and the time command, in frames around the sizes
// that matter.
Bytes RandomLog(std::mt19937& random) {
  static constexpr std::uint8_t kBytes[] = {kFend, kFesc, kTfend, kTfesc, '2', '0',
                                            '1',   '9',   9,      0,      0x41};
  Bytes log;
  // From 0 to 11 frames, so an empty log comes up as well.
  const int frames = static_cast<int>(random() % 12);
  for (int f = 0; f < frames; ++f) {
    // 0 gives frames without bytes, 9 is the length of a binary time, 137 and 138 are those of a
    // beacon, and 520 goes past the 512 bytes kept. The others lie next to these.
    const std::size_t sizes[] = {0, 3, 9, 10, 136, 137, 138, 139, 520};
    const std::size_t size = sizes[random() % std::size(sizes)];
    for (std::size_t i = 0; i < size; ++i) {
      // One byte in four, on average, is drawn from the list, the others from all 256 values.
      // Nothing is escaped, so a FEND drawn here splits its frame and a FESC may or may not find a
      // partner.
      log.push_back(random() % 4 == 0 ? kBytes[random() % std::size(kBytes)]
                                      : static_cast<std::uint8_t>(random()));
    }
    // Without its FEND a frame runs into the next, so longer frames than those in the list arise,
    // and the log may end in the middle of one.
    if (random() % 3 != 0) log.push_back(F);
  }
  return log;
}

TEST(KissReader, AgreesWithAPlainReadingInPiecesOfAnySize) {
  // The fixed seed makes the same 400 logs in every run, so a round named in a failure can be run
  // again.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const Bytes log = RandomLog(random);
    // One expected result serves all piece sizes. Starting with "earlier" shows which time the
    // beacons get that come before the first time frame.
    const test::PlainReading expected = test::ReadPlainly(log, "earlier");
    for (const std::size_t piece : {1u, 2u, 3u, 4u, 17u, 100u, 4096u}) {
      BeaconDecoder decoder;
      decoder.CurrentTimestamp = "earlier";
      FeedInPieces(decoder, log, piece);
      ExpectSame(decoder, expected,
                 "round " + std::to_string(round) + " piece " + std::to_string(piece));
      // Ends at the first difference; the other rounds and pieces would only repeat it.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// The reader gives beacons their binary time as a number and writes its text
// into the decoder once a piece; what is read must be what a text written
// for every beacon gave.
TEST(KissReader, BinaryTimesReadAsTheTextsWrittenForEveryBeacon) {
  struct Case {
    std::uint64_t millis;
    const char* text;
  };
  // Times on both sides of a second, a day and a leap day. 2000 and 2400 have a 29 February and
  // 2100 has none, so 4107542399999 and the millisecond after it go from 28 February straight to 1
  // March.
  const Case cases[] = {
      {0, "1970-01-01 00:00:00"},
      {999, "1970-01-01 00:00:00"},
      {946684799500, "1999-12-31 23:59:59"},
      {951868799999, "2000-02-29 23:59:59"},
      {1709164799999, "2024-02-28 23:59:59"},
      {1709164800000, "2024-02-29 00:00:00"},
      {4107542399999, "2100-02-28 23:59:59"},
      {4107542400000, "2100-03-01 00:00:00"},
      {13574606400001, "2400-02-29 12:00:00"},
  };
  for (const Case& c : cases) {
    // Two beacons share the binary time, and the text time after them has to replace the number,
    // or the third beacon would still get it.
    const Bytes log = KissLog({TimeText("before 2000"), BinaryTime(c.millis), Beacon('B'),
                               Beacon('C'), TimeText("after 2000"), Beacon('D')});
    for (const std::size_t piece : {1u, 5u, 300u, 4096u}) {
      BeaconDecoder decoder;
      FeedInPieces(decoder, log, piece);
      ASSERT_EQ(decoder.RecordCount(), 3);
      for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(decoder.RxTime(r), c.text) << c.millis << " piece " << piece;
        // The number keeps its milliseconds while the text drops them: 999 reads 1970-01-01
        // 00:00:00 and stays 999.
        EXPECT_EQ(decoder.RxMillis(r), static_cast<std::int64_t>(c.millis)) << c.millis;
      }
      EXPECT_EQ(decoder.RxTime(3), "after 2000");
    }
  }

  // Random times, one or two beacons each, against a decoder given the
  // text before every beacon.
  std::mt19937_64 random(24);
  Bytes log;
  // Gets its time set anew before each beacon and sees no time frames. The reader's results are
  // measured against it.
  BeaconDecoder eager;
  for (int i = 0; i < 2000; ++i) {
    // Every tenth number may be any of 64 bits, so times that no calendar reaches are among them.
    // The others lie below 253402300800000, the first millisecond of the year 10000.
    const std::uint64_t millis =
        i % 10 == 0 ? random() : random() % 253402300800000;  // any, or up to the year 9999
    // One and two beacons by turns, 3000 in all, which stays below the table's default limit.
    const int beacons = 1 + i % 2;
    const Bytes frames = beacons == 1 ? KissLog({BinaryTime(millis), Beacon('A')})
                                      : KissLog({BinaryTime(millis), Beacon('A'), Beacon('B')});
    log.insert(log.end(), frames.begin(), frames.end());
    for (int b = 0; b < beacons; ++b) {
      eager.SetCurrentTimeMillis(millis);
      test::DecodeFrame(eager, Beacon(b == 0 ? 'A' : 'B'));
    }
  }
  // Seven bytes are less than a binary time frame, so each time is cut; 1000 bytes hold several
  // times; the last size reads the log in one go.
  for (const std::size_t piece : {std::size_t{7}, std::size_t{1000}, log.size()}) {
    BeaconDecoder lazy;
    FeedInPieces(lazy, log, piece);
    ASSERT_EQ(lazy.RecordCount(), eager.RecordCount());
    for (int r = 1; r <= lazy.RecordCount(); ++r) {
      ASSERT_EQ(lazy.RxTime(r), eager.RxTime(r)) << "record " << r << " piece " << piece;
      ASSERT_EQ(lazy.RxMillis(r), eager.RxMillis(r)) << "record " << r;
    }
    // The time in force after the last beacon must agree as well, since the next beacon fed would
    // get it.
    EXPECT_EQ(lazy.CurrentTimestamp, eager.CurrentTimestamp);
    EXPECT_EQ(lazy.CurrentMillis(), eager.CurrentMillis());
  }
}

TEST(KissReader, BetweenPiecesTheCurrentTimeIsTextAndATimeSetMeanwhileIsTaken) {
  // Both have a part below the second, so a number rebuilt from the text would differ from them.
  constexpr std::uint64_t t1 = 1709164800123, t2 = 1709164801456;
  BeaconDecoder decoder;
  KissReader reader(decoder);
  const Bytes first = KissLog({BinaryTime(t1), Beacon('A')});
  // When Feed returns, the decoder's text must already be up to date, without waiting for Finish.
  reader.Feed(first);
  EXPECT_EQ(decoder.CurrentTimestamp, "2024-02-29 00:00:00");
  EXPECT_EQ(decoder.CurrentMillis(), static_cast<std::int64_t>(t1));
  // As a live session gives a beacon without a time frame its clock.
  decoder.SetCurrentTimeMillis(t2);
  // The reader has to take the time from the decoder again at this call. If it held on to t1,
  // beacon B would get the wrong time.
  reader.Feed(KissLog({Beacon('B')}));
  // Written straight into the text, with no number given. The text then has to win over the number
  // set before.
  decoder.CurrentTimestamp = "by hand";
  reader.Feed(KissLog({Beacon('C')}));
  reader.Finish();
  ASSERT_EQ(decoder.RecordCount(), 3);
  EXPECT_EQ(decoder.RxMillis(1), static_cast<std::int64_t>(t1));
  EXPECT_EQ(decoder.RxMillis(2), static_cast<std::int64_t>(t2));
  EXPECT_EQ(decoder.RxTime(3), "by hand");
}

TEST(ReadKissFile, ReadsTheSampleLogsAsAPlainReadingDoes) {
  for (const char* sample :
       {"tests/data/peer-binary-times.kss", "tests/data/grsat-kiss-server-stream.kss",
        "tests/data/direwolf-kiss-tcp-stream.kss", "samples/pass-kiss.kss"}) {
    const std::string path = test::DataPath(sample).string();
    const std::string text = test::ReadFile(path);
    const test::PlainReading expected = test::ReadPlainly(Bytes(text.begin(), text.end()), "");
    // With no records expected the comparison would hold for an empty table and prove nothing.
    ASSERT_FALSE(expected.rxTimes.empty()) << sample;
    BeaconDecoder decoder;
    // The result is true in a condition when reading failed, so ASSERT_FALSE asks for success here
    // and below.
    ASSERT_FALSE(ReadKissFile(path, decoder));
    EXPECT_TRUE(test::Matches(decoder, expected)) << sample;
  }
}

TEST(ReadKissFileSplitAt, ReadingInTwoPartsGivesTheSameAsOnePass) {
  test::TempDir dir;
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    Bytes log;
    // Eight random logs in a row, so that splits fall among many frames.
    for (int i = 0; i < 8; ++i) {
      const Bytes more = RandomLog(random);
      log.insert(log.end(), more.begin(), more.end());
    }
    const std::string path = (dir / "log.kss").string();
    test::WriteFile(path, log);
    const test::PlainReading expected = test::ReadPlainly(log, "earlier");
    // The step grows with the log, which gives no more than 23 splits each. For an empty log the
    // loop does not run.
    for (std::uint64_t split = 1; split < log.size(); split += 1 + log.size() / 23) {
      BeaconDecoder decoder;
      decoder.CurrentTimestamp = "earlier";
      ASSERT_FALSE(ReadKissFileSplitAt(path, decoder, split));
      ExpectSame(decoder, expected,
                 "round " + std::to_string(round) + " split " + std::to_string(split));
      if (testing::Test::HasFailure()) return;
      // And in several parts, some of them without a frame or a time.
      BeaconDecoder inParts;
      inParts.CurrentTimestamp = "earlier";
      // For split 1 the offsets are 0, 0, 1, 2 and 41: parts may be empty, start in the middle of
      // a frame or, near the end of the log, lie past it.
      ASSERT_FALSE(
          ReadKissFileInParts(path, inParts, {split / 3, split / 2, split, split + 1, split + 40}));
      ExpectSame(inParts, expected,
                 "round " + std::to_string(round) + " parts at " + std::to_string(split));
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(ReadKissFileSplitAt, KeepsTheMillisecondsOfATimeTheFirstPartEndsWith) {
  test::TempDir dir;
  // Several beacons after each binary time: a part may begin with some.
  Bytes log;
  // Six times one second apart, each with 123 ms, and three beacons after each: 18 records.
  for (int i = 0; i < 6; ++i) {
    const Bytes frames = KissLog({BinaryTime(1733900000123 + 1000 * static_cast<std::uint64_t>(i)),
                                  Beacon('a'), Beacon('b'), Beacon('c')});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  const std::string path = (dir / "log.kss").string();
  test::WriteFile(path, log);
  BeaconDecoder onePass;
  // Split at 0, the file is read in one pass, which the others are compared with.
  ASSERT_FALSE(ReadKissFileSplitAt(path, onePass, 0));
  ASSERT_EQ(onePass.RecordCount(), 18);
  // Every offset is tried, so the cut falls inside each time frame, inside each beacon and between
  // them.
  for (std::uint64_t split = 1; split < log.size(); ++split) {
    BeaconDecoder decoder;
    ASSERT_FALSE(ReadKissFileSplitAt(path, decoder, split));
    BeaconDecoder inParts;
    ASSERT_FALSE(ReadKissFileInParts(path, inParts, {split, split + 150, split + 400}));
    for (const BeaconDecoder* read : {&decoder, &inParts}) {
      ASSERT_EQ(read->RecordCount(), 18);
      for (int r = 1; r <= 18; ++r) {
        // If a part handed on only the text of its last time, the next part's first beacons would
        // get 0 ms in place of 123.
        ASSERT_EQ(read->RxMillis(r), onePass.RxMillis(r)) << "split " << split << " record " << r;
      }
      EXPECT_EQ(read->CurrentMillis(), onePass.CurrentMillis()) << split;
    }
  }
}

TEST(ReadKissFileSplitAt, JoinsTheTableLimitAcrossTheParts) {
  test::TempDir dir;
  Bytes log;
  for (int i = 0; i < kMaxRecords + 40; ++i) {
    // The number makes each text different, so a time tells which beacon a record came from.
    // Beyond 59 it is no calendar time, but the year still makes it a time text.
    const Bytes frames = KissLog({TimeText("2024-01-01 00:00:" + std::to_string(i)), Beacon('B')});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  const std::string path = (dir / "big.kss").string();
  test::WriteFile(path, log);
  // One pass, a cut that leaves room for records of the second part, and a cut 500 bytes before
  // the end, where the table is already full.
  for (const std::uint64_t split : {std::uint64_t{0}, log.size() / 3, log.size() - 500}) {
    BeaconDecoder decoder;
    test::DecodeFrame(decoder, Beacon('E'));  // a record of an earlier file
    ASSERT_FALSE(ReadKissFileSplitAt(path, decoder, split));
    EXPECT_EQ(decoder.RecordCount(), kMaxRecords) << split;
    // The earlier record takes one place, so of 5041 beacons 5000 stay and 41 are dropped.
    EXPECT_EQ(decoder.DroppedBeacons(), 41u) << split;
    // Record 1 is the earlier one, so record 5000 holds the beacon numbered 4998.
    EXPECT_EQ(decoder.Record(kMaxRecords).RxTime, "2024-01-01 00:00:4998") << split;
    // Times are followed on when the table is full: the last frame's 5039 is in force although its
    // beacon was dropped.
    EXPECT_EQ(decoder.CurrentTimestamp, "2024-01-01 00:00:5039") << split;
  }
}

TEST(ReadKissFileInParts, LargePartsTakenOverAsTheyLieGiveTheSameAsOnePass) {
  // Parts of more than a block of records each: beacons each of their own
  // bytes, some after a binary time, some after a time text that is no UTC
  // time, most after none, so every part begins before a time of its own.
  test::TempDir dir;
  Bytes log;
  for (int i = 0; i < 300'000; ++i) {
    Bytes beacon = Beacon(static_cast<char>('A' + i % 26));
    for (int k = 0; k < 3; ++k)
      beacon[static_cast<std::size_t>(40 + k)] = static_cast<std::uint8_t>(i >> (8 * k));
    // The text comes first in the choice: 7000 can be divided by 1000 and by 7 and gets a text
    // time.
    const Bytes frames =
        i % 1000 == 0 ? KissLog({TimeText("2024 pass " + std::to_string(i / 1000)), beacon})
        : i % 7 == 0
            ? KissLog({BinaryTime(1733900000000 + 1000 * static_cast<std::uint64_t>(i)), beacon})
            : KissLog({beacon});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  const std::string path = (dir / "large.kss").string();
  test::WriteFile(path, log);
  // Three offsets make four parts of roughly 75,000 beacons each.
  const std::vector<std::uint64_t> quarters = {log.size() / 4, log.size() / 2, log.size() / 4 * 3};

  const auto expectSame = [](const BeaconDecoder& read, const BeaconDecoder& onePass,
                             const std::string& what) {
    ASSERT_EQ(read.RecordCount(), onePass.RecordCount()) << what;
    EXPECT_EQ(read.DroppedBeacons(), onePass.DroppedBeacons()) << what;
    for (int r = 1; r <= read.RecordCount(); ++r) {
      ASSERT_EQ(read.Bytes(r), onePass.Bytes(r)) << what << " record " << r;
      ASSERT_EQ(read.RxTime(r), onePass.RxTime(r)) << what << " record " << r;
      ASSERT_EQ(read.RxMillis(r), onePass.RxMillis(r)) << what << " record " << r;
    }
    EXPECT_EQ(read.CurrentTimestamp, onePass.CurrentTimestamp) << what;
    EXPECT_EQ(read.CurrentMillis(), onePass.CurrentMillis()) << what;
  };
  // The first limit holds all beacons, the second is reached inside the third part: one earlier
  // record and 200,000 of the file's fill it, and 100,000 are dropped.
  for (const int limit : {1'000'000, 200'001}) {
    const std::string what = "limit " + std::to_string(limit);
    BeaconDecoder inParts, onePass;
    for (BeaconDecoder* table : {&inParts, &onePass}) {
      table->SetMaxRecords(limit);
      test::DecodeFrame(*table, Beacon('E'));  // a record of an earlier file
    }
    ASSERT_FALSE(ReadKissFileInParts(path, inParts, quarters));
    ASSERT_FALSE(ReadKissFileSplitAt(path, onePass, 0));
    expectSame(inParts, onePass, what);
    // Records after the parts' blocks, then the file again after those.
    for (BeaconDecoder* table : {&inParts, &onePass}) test::DecodeFrame(*table, Beacon('Z'));
    ASSERT_FALSE(ReadKissFileInParts(path, inParts, quarters));
    ASSERT_FALSE(ReadKissFileSplitAt(path, onePass, 0));
    expectSame(inParts, onePass, what + ", read again");
    // An emptied table fills as a new one.
    inParts.EmptyTable();
    // The count of dropped beacons has to start over too: at a limit of 200,001 both tables show
    // 99,999.
    ASSERT_FALSE(ReadKissFileInParts(path, inParts, quarters));
    BeaconDecoder fresh;
    fresh.SetMaxRecords(limit);
    fresh.CurrentTimestamp = onePass.CurrentTimestamp;
    ASSERT_FALSE(ReadKissFileSplitAt(path, fresh, 0));
    expectSame(inParts, fresh, what + ", emptied");
  }
}

TEST(ReceptionTime, FormatsMillisecondsSince1970AsUtc) {
  EXPECT_EQ(FormatUnixMillisUtc(0), "1970-01-01 00:00:00");
  EXPECT_EQ(FormatUnixMillisUtc(999), "1970-01-01 00:00:00");
  EXPECT_EQ(FormatUnixMillisUtc(951782400000), "2000-02-29 00:00:00");
  EXPECT_EQ(FormatUnixMillisUtc(1733900095000), "2024-12-11 06:54:55");
  EXPECT_EQ(FormatUnixMillisUtc(253402300799999), "9999-12-31 23:59:59");
  // The number is far beyond any calendar, so only some text is asked for, not a certain one.
  EXPECT_FALSE(FormatUnixMillisUtc(UINT64_MAX).empty());
}

TEST(ReceptionTime, TakesAnyBeginningOfAUtcTimeForAllTheTimesItStandsFor) {
  struct Case {
    const char* text;
    const char* first;  // nullptr: no time
    const char* last;
  };
  // A cut-off number stands for all that can follow it and make a real date: "2025-03-3" covers
  // the 30th and 31st, "2025-0" January to September. "2025-02-3" has no such day and gives no
  // range.
  const Case cases[] = {
      {"2025-03-14 10:19:21", "2025-03-14 10:19:21", "2025-03-14 10:19:21"},
      {"2025-03-14", "2025-03-14 00:00:00", "2025-03-14 23:59:59"},
      {"2025-03-14 ", "2025-03-14 00:00:00", "2025-03-14 23:59:59"},
      {"2025-03-14 10:2", "2025-03-14 10:20:00", "2025-03-14 10:29:59"},
      {"2025-03-1", "2025-03-10 00:00:00", "2025-03-19 23:59:59"},
      {"2025-03-3", "2025-03-30 00:00:00", "2025-03-31 23:59:59"},
      {"2024-02", "2024-02-01 00:00:00", "2024-02-29 23:59:59"},
      {"2025-0", "2025-01-01 00:00:00", "2025-09-30 23:59:59"},
      {"2025-1", "2025-10-01 00:00:00", "2025-12-31 23:59:59"},
      {"2025", "2025-01-01 00:00:00", "2025-12-31 23:59:59"},
      {"2", "2000-01-01 00:00:00", "2999-12-31 23:59:59"},
      {"2025-03-14 2", "2025-03-14 20:00:00", "2025-03-14 23:59:59"},
      {"2025-02-3", nullptr, nullptr},
      {"2025-13", nullptr, nullptr},
      {"2025-03-14 24", nullptr, nullptr},
      {"2025-03-14T10", nullptr, nullptr},
      {"2025/03/14", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"2025-03-14 10:19:21x", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<TimeRange> range = ParseTimePrefix(c.text);
    if (c.first == nullptr) {
      EXPECT_FALSE(range) << '"' << c.text << '"';
      continue;
    }
    ASSERT_TRUE(range) << '"' << c.text << '"';
    EXPECT_EQ(FormatUnixSecondsUtc(range->first), c.first) << c.text;
    // The end is inclusive, the last second that still fits: 23:59:59 of the day, not 00:00:00 of
    // the next.
    EXPECT_EQ(FormatUnixSecondsUtc(range->last), c.last) << c.text;
  }
}

TEST(ReceptionTime, ReadsBackExactlyTheTextsItWrites) {
  std::mt19937_64 random(7);
  // The epoch, the second before it, a leap day, and the ends of the four-digit years:
  // -62167219200 is the start of the year 0000.
  std::vector<std::int64_t> seconds = {0, -1, 951782400, 1733900095, 253402300799, -62167219200};
  for (int i = 0; i < 20000; ++i) {
    // Taking off 62167219200 moves the numbers down to the year 0000, so many lie before 1970 and
    // are negative.
    seconds.push_back(static_cast<std::int64_t>(random() % 315537897600) - 62167219200);
  }
  for (const std::int64_t s : seconds) {
    const std::string text = FormatUnixSecondsUtc(s);
    ASSERT_EQ(ParseUtcText(text), s) << text;
  }
  // Days and months that do not exist, a minute of 60, a missing leading zero, a leading blank,
  // and other forms. 1900 can be divided by 100 but not by 400 and so has no 29 February.
  for (const char* other :
       {"2023-02-29 00:00:00", "1900-02-29 00:00:00", "2024-13-01 00:00:00", "2024-00-10 00:00:00",
        "2024-04-31 00:00:00", "2024-01-01 23:60:00", "2024-1-01 00:00:00", " 2024-01-01 00:00:00",
        "2024-01-01 00:00:0x", "", "20240101000000"}) {
    EXPECT_EQ(ParseUtcText(other), std::nullopt) << other;
  }
}

TEST(ReadKissFile, ReportsAFileThatCannotBeReadAndCreatesNothing) {
  test::TempDir dir;
  BeaconDecoder decoder;
  const std::string missing = (dir / "missing.kss").string();
  const ReadFailure failure = ReadKissFile(missing, decoder);
  ASSERT_TRUE(failure);
  // The failure carries the system's own words for the reason, without the path.
  EXPECT_EQ(*failure, "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(ReadKissFile(dir.path().string(), decoder)) << "a folder cannot be read";
}

TEST(ReadKissFile, ReadsALogWrittenByAnotherDecoder) {
  BeaconDecoder decoder;
  ASSERT_FALSE(ReadKissFile(test::DataPath("tests/data/peer-binary-times.kss").string(), decoder));
  ASSERT_EQ(decoder.RecordCount(), 8);
  EXPECT_EQ(decoder.Record(1).RxTime, "2024-12-11 06:53:20");
  EXPECT_EQ(decoder.Record(2).RxTime, "2024-12-11 06:54:55");
  EXPECT_EQ(decoder.Record(3).RxTime, "2024-12-11 06:56:30");
}

TEST(ReadKissFile, KeepsTheMillisecondsOfBinaryTimesAndTheirTexts) {
  // Binary times to the millisecond, a text time, and a binary time too
  // large for any calendar.
  const auto binary = [](std::uint64_t millis) { return TimeFrame(millis); };
  const Bytes beacon = FrameBuilder(138).bytes();
  // Each time stands before one beacon. The last has all 64 bits set.
  const Bytes log = test::KissLog({binary(1733900000123), beacon, binary(1733900000999), beacon,
                                   test::Concat({{0}, test::TextBytes("2024-12-11 06:53:21")}),
                                   beacon, binary(~std::uint64_t{0}), beacon});
  const test::TempDir dir;
  test::WriteFile(dir / "ms.kss", log);
  BeaconDecoder decoder;
  ASSERT_FALSE(ReadKissFile((dir / "ms.kss").string(), decoder));
  ASSERT_EQ(decoder.RecordCount(), 4);
  EXPECT_EQ(decoder.RxMillis(1), 1733900000123);
  EXPECT_EQ(decoder.RxMillis(2), 1733900000999);
  // A text time has whole seconds only, so its number ends in 000.
  EXPECT_EQ(decoder.RxMillis(3), 1733900001000);
  EXPECT_EQ(decoder.RxSeconds(2), 1733900000);
  for (int r = 1; r <= 2; ++r)
    EXPECT_EQ(decoder.RxTime(r), "2024-12-11 06:53:20") << "texts as before";
  // The text is still written from the seconds, 18446744073709551 of them, while the number is
  // left empty below.
  EXPECT_EQ(decoder.RxTime(4),
            FormatUnixSecondsUtc(static_cast<std::int64_t>(~std::uint64_t{0} / 1000)));
  EXPECT_EQ(decoder.RxMillis(4), std::nullopt) << "no calendar time";
}

}  // namespace
}  // namespace vormak
