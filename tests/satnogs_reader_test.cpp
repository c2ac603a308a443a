/*
 * Checks how satellite frame exports are read into a BeaconDecoder: bottom line first, 19
 * characters of time, one separator of any kind, then digits up to the next "|". Helpers build
 * such lines from sample beacons, and the early tests compare records, their order and the
 * leftover frame state with values written out by hand. Later tests generate larger or random
 * exports and demand the same table and state for the block sizes and splits they try as from a
 * plain reader or a single pass. The last two go through the file system, where a set result means
 * failure.
 */
#include "input/satnogs_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "tests/reference_satnogs.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::HexUpper;
using test::SatnogsBeacon;

// With a 19 character time the digits start at index 20 and run for 288 characters. The tail
// follows them directly, so a caller that wants more columns brings its own "|".
std::string BeaconLine(const std::string& time, std::uint8_t marker, const char* tail = "") {
  return time + "|" + HexUpper(SatnogsBeacon(marker)) + tail;
}

// A fresh decoder for each text keeps records and frame state of one case out of the next.
BeaconDecoder Process(const std::string& text) {
  BeaconDecoder decoder;
  ProcessSatnogsText(text, decoder);
  return decoder;
}

using test::Markers;

// Each time is exactly 19 characters, which puts the separator at index 19. They differ only in
// the last digit, enough to show a record that got another line's time.
const std::string t1 = "2019-01-10 12:00:01";
const std::string t2 = "2019-01-10 12:00:02";
const std::string t3 = "2019-01-10 12:00:03";

struct LinesCase {
  const char* name;
  std::string text;
  // Markers in record order, the reverse of line order: lines A, B, C give "CBA".
  const char* beacons;
};

TEST(SatnogsReader, HandlesLinesFromLastToFirstWhateverTheirEnds) {
  const std::string a = BeaconLine(t1, 'A'), b = BeaconLine(t2, 'B'), c3 = BeaconLine(t3, 'C');
  const LinesCase cases[] = {
      {"CR LF", a + "\r\n" + b + "\r\n" + c3 + "\r\n", "CBA"},
      {"no line end after the last line", a + "\r\n" + b + "\r\n" + c3, "CBA"},
      {"LF alone", a + "\n" + b + "\n" + c3 + "\n", "CBA"},
      {"mixed line ends", a + "\n" + b + "\r\n" + c3, "CBA"},
      {"a heading and empty lines", "timestamp|frame\r\n\r\n" + a + "\r\n\r\n", "A"},
      {"empty text", "", ""},
      {"a lone line end", "\r\n", ""},
      {"current four columns",
       BeaconLine(t1, 'A', "|12345|Station 7") + "\r\n" + BeaconLine(t2, 'B', "||") + "\r\n", "BA"},
  };
  for (const LinesCase& c : cases) EXPECT_EQ(Markers(Process(c.text)), c.beacons) << c.name;
}

// Records are numbered from 1 and the bottom line comes first, so t2 belongs to record 1. The
// "short" line between the beacons makes no record and must not shift the times.
TEST(SatnogsReader, GivesEachRecordTheTimeOfItsOwnLine) {
  const BeaconDecoder decoder =
      Process(t1 + "Z" + HexUpper(SatnogsBeacon('A')) + "\r\nshort\r\n" + BeaconLine(t2, 'B'));
  ASSERT_EQ(decoder.RecordCount(), 2);
  EXPECT_EQ(decoder.Record(1).RxTime, t2);
  EXPECT_EQ(decoder.Record(2).RxTime, t1) << "any separator";
}

struct FrameTextCase {
  const char* name;
  std::string line;
  bool decoded;
};

// Lengths behave as half the digits with a half going to the even neighbour: 287 gives 143.5 and
// 289 gives 144.5, both 144, while 286 gives 143 and 290 gives 145 and neither is decoded. Blanks
// after the digits count like digits, so one passes and two do not.
TEST(SatnogsReader, DecodesFramesOf144BytesMarkedA882) {
  const std::string hex = HexUpper(SatnogsBeacon('A'));  // 288 digits
  std::string otherMarker = hex;
  // Digit 4 is the upper half of the third byte, so this spoils the marker and keeps the length.
  otherMarker[4] = '0';
  std::string badDigits = hex;
  // Digits 40 and 41 are byte 20 counted from 0, away from the marker: an unreadable byte there
  // does not cost the frame its record.
  badDigits.replace(40, 2, "ZZ");
  const FrameTextCase cases[] = {
      {"288 digits", t1 + "|" + hex, true},
      {"287 digits", t1 + "|" + hex.substr(0, 287), true},
      {"289 digits", t1 + "|" + hex + "0", true},
      {"286 digits", t1 + "|" + hex.substr(0, 286), false},
      {"290 digits", t1 + "|" + hex + "00", false},
      {"one blank after the digits", t1 + "|" + hex + " ", true},
      {"two blanks after the digits", t1 + "|" + hex + "  ", false},
      {"any separator", t1 + ";" + hex, true},
      {"lower case digits",
       t1 + "|" +
           [&] {
             std::string s = hex;
             for (char& ch : s) ch = static_cast<char>(std::tolower(ch));
             return s;
           }(),
       true},
      {"other bytes 3 and 4", t1 + "|" + otherMarker, false},
      {"digits that are not hexadecimal", t1 + "|" + badDigits, true},
      {"shorter than 21 characters", "2019-01-10 12:00:01|", false},
      {"time only", t1, false},
  };
  for (const FrameTextCase& c : cases) {
    EXPECT_EQ(Process(c.line + "\r\n").RecordCount(), c.decoded ? 1 : 0) << c.name;
  }
}

// The top line is handled last, so its time and frame are what the decoder still holds, even
// though it made no record. Its 1100 digits are 550 bytes; the "|obs" column is not counted.
TEST(SatnogsReader, LeavesTheStateOfTheFirstLine) {
  const std::string longHex(1100, 'F');
  const BeaconDecoder decoder =
      Process(t1 + "|" + longHex + "|obs\r\n" + BeaconLine(t2, 'B') + "\r\n");
  EXPECT_EQ(decoder.RecordCount(), 1);
  EXPECT_EQ(decoder.CurrentTimestamp, t1);
  EXPECT_EQ(decoder.FrameLen, 550);
  // Frame bytes are stored from index 2 on, so index 512 holds the 511th of the 550.
  EXPECT_EQ(decoder.FrameBuf[2], 0xFF);
  EXPECT_EQ(decoder.FrameBuf[512], 0xFF);

  // Now the long frame is read first and two bytes follow it: 01 lands at index 2 and 02 at index
  // 3. Everything checked beyond them must be zero again.
  const BeaconDecoder shortFirst = Process(t3 + "|0102\r\n" + t1 + "|" + longHex + "\r\n");
  EXPECT_EQ(shortFirst.FrameLen, 2);
  EXPECT_EQ(shortFirst.FrameBuf[3], 2);
  EXPECT_EQ(shortFirst.FrameBuf[4], 0) << "nothing of the longer frame read before it";
  EXPECT_EQ(shortFirst.FrameBuf[512], 0);
}

TEST(SatnogsReader, ToleratesNulBytesAndLongLines) {
  std::string text = t1 + "|" + std::string(1'000'000, 'A') + "\r\n";
  // Nineteen NULs stand in for the time and must come back unchanged in RxTime, so the text has to
  // be handled by its length and not as a C string.
  text += std::string(19, '\0') + "|" + HexUpper(SatnogsBeacon('N')) + "\r\n";
  text += std::string(50, '\0');
  const BeaconDecoder decoder = Process(text);
  EXPECT_EQ(Markers(decoder), "N");
  EXPECT_EQ(decoder.Record(1).RxTime, std::string(19, '\0'));
  EXPECT_EQ(decoder.FrameLen, 500'000);
}

// Identical lines each take a record of their own, so the three beyond the limit are counted as
// dropped, not merged.
TEST(SatnogsReader, CountsBeaconsThatFindTheTableFull) {
  std::string text;
  for (int i = 0; i < kMaxRecords + 3; ++i) text += BeaconLine(t1, 'X') + "\n";
  const BeaconDecoder decoder = Process(text);
  EXPECT_EQ(decoder.RecordCount(), kMaxRecords);
  EXPECT_EQ(decoder.DroppedBeacons(), 3u);
}

// The callback comes after each 1024 lines and once more at the end with the total. Lines without
// a beacon, like these, count too.
TEST(SatnogsReader, ReportsHowManyLinesWereHandled) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "x\r\n";
  BeaconDecoder decoder;
  std::vector<std::int64_t> lines;
  ProcessSatnogsText(text, decoder, [&](std::int64_t line) { lines.push_back(line); });
  EXPECT_EQ(lines, (std::vector<std::int64_t>{1024, 2048, 3000}));
}

// Exports made of the lines that matter: beacons, other frames, long lines,
// "|" in odd places, both line ends, empty lines.
std::string RandomExport(std::mt19937& random) {
  std::string text;
  // 0 to 13 lines, so empty text can come up and the markers stay within 'A' to 'N'.
  const int lines = static_cast<int>(random() % 14);
  for (int i = 0; i < lines; ++i) {
    std::string line = "2024-12-10 08:" + std::to_string(10 + random() % 50) + ":00";
    line += "|;x"[random() % 3];
    switch (random() % 6) {
      case 0:
      case 1:
        line += HexUpper(SatnogsBeacon(static_cast<std::uint8_t>('A' + i)));
        break;
      case 2: {
        std::string hex = HexUpper(SatnogsBeacon('Z'));
        // One character is swapped: "|" ends the frame early, "G" and the blank are no hexadecimal
        // digits, and "f" is a lower case one.
        hex[random() % hex.size()] = "|G f"[random() % 4];
        line += hex;
        break;
      }
      case 3:
        line += std::string(1000 + random() % 3000, "0123456789ABCDEF|"[random() % 17]);
        break;
      case 4:
        // The line is 20 characters at this point, so lengths 0 to 19 cut it and 20 and 21 leave
        // time and separator whole.
        line = line.substr(0, random() % 22);
        break;
      default:
        break;
    }
    if (random() % 2 == 0) line += "|" + std::to_string(random()) + "|Station";
    text += line;
    text += random() % 3 == 0 ? "\n" : "\r\n";
  }
  // Removes the final "\n", which leaves either no line end or a lone "\r".
  if (random() % 4 == 0 && !text.empty()) text.pop_back();
  return text;
}

TEST(SatnogsReader, AgreesWithAPlainReadingWhateverTheBlocksAndParts) {
  // The fixed seed yields the same number sequence on each run.
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomExport(random);
    const BeaconDecoder expected = test::ReadExportPlainly(text);
    for (const std::size_t block : {1u, 2u, 7u, 64u, 333u, 4096u, 1u << 20}) {
      // The zero is typed because a braced list in a range-for needs one element type; a plain 0
      // beside size_t values would not compile.
      for (const std::uint64_t split : {std::uint64_t{0}, text.size() / 3, text.size() / 2}) {
        BeaconDecoder decoder;
        ASSERT_FALSE(ProcessSatnogsTextWith(text, decoder, {block, 0, split}));
        ASSERT_TRUE(test::SameTableAndState(decoder, expected))
            << "round " << round << " block " << block << " split " << split;
        // And in several parts, some without a line of their own.
        SatnogsScanOptions parts{block, 0, 0};
        // split and split + 1 enclose a single character. A split of 0 gives the offsets 0, 0, 1,
        // and with empty text the last ones lie past the end; the result must still agree.
        parts.splits = {split / 4, split, split + 1, split + 2 + text.size() / 5};
        BeaconDecoder inParts;
        ASSERT_FALSE(ProcessSatnogsTextWith(text, inParts, parts));
        ASSERT_TRUE(test::SameTableAndState(inParts, expected))
            << "round " << round << " block " << block << " parts at " << split;
      }
    }
  }
}

// Times one second apart show which beacons were kept. Reading runs upwards, so those that find
// the table full are the first 30 lines of the text.
TEST(SatnogsReader, JoinsTheTableLimitAcrossTheParts) {
  std::string text;
  for (int i = 0; i < kMaxRecords + 30; ++i) {
    char time[20];
    std::snprintf(time, sizeof time, "2024-12-10 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
    text += std::string(time) + "|" + HexUpper(SatnogsBeacon('B')) + "\r\n";
  }
  const BeaconDecoder expected = test::ReadExportPlainly(text);
  ASSERT_EQ(expected.DroppedBeacons(), 30u);
  // A line is 310 characters, so size - 400 falls inside the second to last line and leaves the
  // last part little more than one line.
  for (const std::uint64_t split : {std::uint64_t{0}, text.size() / 5, text.size() - 400}) {
    BeaconDecoder decoder;
    ASSERT_FALSE(ProcessSatnogsTextWith(text, decoder, {1u << 16, 0, split}));
    EXPECT_TRUE(test::SameTableAndState(decoder, expected)) << split;
    SatnogsScanOptions parts{1u << 16, 0, 0};
    parts.splits = {split, split + text.size() / 7, split + text.size() / 3};
    BeaconDecoder inParts;
    ASSERT_FALSE(ProcessSatnogsTextWith(text, inParts, parts));
    EXPECT_TRUE(test::SameTableAndState(inParts, expected)) << "parts at " << split;
  }
}

TEST(SatnogsReader, LargePartsJoinedByTheirBlocksAgreeWithOnePass) {
  // Thirds of more than a block of records each, newest line first, every
  // beacon of its own bytes.
  constexpr int kLines = 210'000;
  std::string text;
  text.reserve(static_cast<std::size_t>(kLines) * 320);
  for (int i = kLines - 1; i >= 0; --i) {
    std::vector<std::uint8_t> beacon = SatnogsBeacon(static_cast<std::uint8_t>('A' + i % 26));
    // Stores the low 24 bits of i, lowest byte first. 209,999 fits, so no two beacons are alike
    // although the markers repeat every 26 lines.
    for (int k = 0; k < 3; ++k)
      beacon[static_cast<std::size_t>(40 + k)] = static_cast<std::uint8_t>(i >> (8 * k));
    char time[24];
    std::snprintf(time, sizeof time, "2024-12-%02d %02d:%02d:%02d", 1 + i / 86400, i / 3600 % 24,
                  i / 60 % 60, i % 60);
    text += std::string(time) + "|" + HexUpper(beacon) + "\r\n";
  }
  BeaconDecoder onePass;
  // The limit is above kLines and set before reading, so nothing is dropped; inParts needs the
  // same limit for the tables to match.
  onePass.SetMaxRecords(1'000'000);
  ASSERT_FALSE(ProcessSatnogsTextWith(text, onePass, {}));
  ASSERT_EQ(onePass.RecordCount(), kLines);
  for (const std::vector<std::uint64_t>& splits :
       {std::vector<std::uint64_t>{text.size() / 2},
        std::vector<std::uint64_t>{text.size() / 3, text.size() / 3 * 2}}) {
    SatnogsScanOptions parts;
    parts.splits = splits;
    BeaconDecoder inParts;
    inParts.SetMaxRecords(1'000'000);
    ASSERT_FALSE(ProcessSatnogsTextWith(text, inParts, parts));
    ASSERT_TRUE(test::SameTableAndState(inParts, onePass)) << splits.size() + 1 << " parts";
  }
}

// One decoder serves all three calls, so the final count of 0 covers the missing file, the folder
// and the empty file together. An empty file is a success without records.
TEST(ReadSatnogsCsv, ReportsAMissingFileAndCreatesNothing) {
  test::TempDir dir;
  BeaconDecoder decoder;
  const std::string missing = (dir / "obs.csv").string();
  const ReadFailure failure = ReadSatnogsCsv(missing, decoder);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_TRUE(ReadSatnogsCsv(dir.path().string(), decoder)) << "a folder cannot be read";
  const std::string empty = (dir / "empty.csv").string();
  test::WriteFile(empty, std::string());
  EXPECT_FALSE(ReadSatnogsCsv(empty, decoder));
  EXPECT_EQ(decoder.RecordCount(), 0);
}

TEST(ReadSatnogsCsv, ReadsACurrentExport) {
  BeaconDecoder decoder;
  ASSERT_FALSE(
      ReadSatnogsCsv(test::DataPath("tests/data/satnogs-current-export.csv").string(), decoder));
  // Record 1 comes from the lowest beacon line of the file, so the rising times mean the export
  // lists its newest frames first.
  ASSERT_EQ(decoder.RecordCount(), 10);
  EXPECT_EQ(decoder.Record(1).RxTime, "2024-12-10 08:53:13");
  EXPECT_EQ(decoder.Record(2).RxTime, "2024-12-10 08:53:50");
  EXPECT_EQ(decoder.Record(3).RxTime, "2024-12-10 08:55:04");
}

}  // namespace
}  // namespace vormak
