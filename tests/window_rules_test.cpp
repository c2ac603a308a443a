#include <gtest/gtest.h>

#include <algorithm>

#include "tests/test_support.h"
#include "ui/chart/chart_data.h"
#include "ui/settings/recent_files.h"
#include "ui/settings/settings_file.h"
#include "ui/settings/window_arguments.h"
#include "ui/window/screenshot_paths.h"

namespace vormak {
namespace {

struct SettingsCase {
  std::string text;
  const char* imagePath;
  bool button;
};

TEST(ParseSettings, MatchesKeysWithoutCaseAndKeepsTheCaseOfValues) {
  const SettingsCase cases[] = {
      {"", "/opt/vormak/", true},
      {"screenshot = yes", "/opt/vormak/", true},
      {"SCREENSHOT=NO", "/opt/vormak/", false},
      {"SCREENSHOT=", "/opt/vormak/", false},
      {"SCREENSHOT=YES PLEASE", "/opt/vormak/", false},
      {"SCREENSHOT", "/opt/vormak/", true},
      {"image_path = /data/Shots/ ", "/data/Shots/", true},
      {"IMAGE_PATH=/a=b/", "/a=b/", true},
      {"IMAGE_PATH=/data/shots", "/data/shots/", true},
      {"IMAGE_PATH=", "/opt/vormak/", true},
      {"#IMAGE_PATH=/x/", "/opt/vormak/", true},
      {" #IMAGE_PATH=/x/", "/opt/vormak/", true},
      {"IMAGE_PATH=/first/\nIMAGE_PATH=/second/", "/second/", true},
      {"SCREENSHOT=NO\r\nSCREENSHOT=Yes\r\n", "/opt/vormak/", true},
      {"IMAGE_PATH=/mac/\rSCREENSHOT=no", "/mac/", false},
      {"\n\n# comment\nIMAGE_PATH = /with blanks/in it \n", "/with blanks/in it/", true},
  };
  for (const SettingsCase& c : cases) {
    const WindowSettings s = ParseSettings(c.text, SettingsAt("/opt/vormak/"));
    EXPECT_EQ(s.imagePath, c.imagePath) << '"' << c.text << '"';
    EXPECT_EQ(s.screenshotButton, c.button) << '"' << c.text << '"';
  }
}

TEST(ParseSettings, RemembersTheLastServerAndRecordingFolder) {
  const WindowSettings s = ParseSettings(
      "kiss_server = [::1]:8001\nRECORDING_FOLDER=/home/op/Passes Dec\n", SettingsAt("/x/"));
  EXPECT_EQ(s.kissServer, "[::1]:8001");
  EXPECT_EQ(s.recordingFolder, "/home/op/Passes Dec");
}

TEST(SetSetting, ReplacesTheKeysLastLineAndKeepsEverythingElse) {
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"", "KISS_SERVER=localhost:8100\n"},
      {"IMAGE_PATH=/a/", "IMAGE_PATH=/a/\nKISS_SERVER=localhost:8100\n"},
      {"# kiss_server=old\r\nSCREENSHOT=no\r\n",
       "# kiss_server=old\r\nSCREENSHOT=no\r\nKISS_SERVER=localhost:8100\n"},
      {"kiss_server = a:1\r\nIMAGE_PATH=/a/\r\n Kiss_Server=b:2\r\nX=1",
       "kiss_server = a:1\r\nIMAGE_PATH=/a/\r\nKISS_SERVER=localhost:8100\r\nX=1"},
  };
  for (const Case& c : cases) {
    const std::string after = SetSetting(c.before, "KISS_SERVER", "localhost:8100");
    EXPECT_EQ(after, c.after) << c.before;
    EXPECT_EQ(ParseSettings(after, {}).kissServer, "localhost:8100") << c.before;
  }
}

TEST(ParseWindowArguments, TakesFilesOrAServerWithItsRecording) {
  EXPECT_EQ(ParseWindowArguments({"a.kss", "b.csv"}).files,
            (std::vector<std::string>{"a.kss", "b.csv"}));
  const WindowArguments live =
      ParseWindowArguments({"--connect", "localhost:8001", "--record", "/r/p.kss"});
  EXPECT_EQ(live.error, "");
  EXPECT_EQ(live.connect, "localhost:8001");
  EXPECT_EQ(live.recording, "/r/p.kss");
  EXPECT_EQ(ParseWindowArguments({"--", "--connect"}).files, std::vector<std::string>{"--connect"});
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--connect"},
                                              {"--record", "x.kss"},
                                              {"--bogus"},
                                              {"--connect", "localhost:8001", "a.kss"}}) {
    EXPECT_NE(ParseWindowArguments(bad).error, "") << testing::PrintToString(bad);
  }
}

TEST(NewRecordingPath, NamesTheRecordingAfterTheTimeItStarts) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(NewRecordingPath("/home/op/Documents", t),
            "/home/op/Documents/vormak-20261203-090507.kss");
  EXPECT_EQ(NewRecordingPath("/home/op/", t), "/home/op/vormak-20261203-090507.kss");
}

TEST(RecentSets, KeepAnyPathOnOneLine) {
  const RecentSet set{"kiss", {"/a/pass 1.kss", "/b/odd|name%20.kss", "/c/line\nend\r.kss"}};
  const std::string line = EncodeRecentSet(set);
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(DecodeRecentSet(line), set);
  EXPECT_EQ(ParseSettings("RECENT_2=" + line, SettingsAt("/x/")).recent.at(1), line);
  for (const char* bad : {"", "kiss", "tar|/a", "kiss||/a", "kiss|/a%2", "kiss|/a%zz"}) {
    EXPECT_EQ(DecodeRecentSet(bad), std::nullopt) << bad;
  }
}

TEST(RecentSets, NewestFirstNoTwinsAtMostEight) {
  std::vector<RecentSet> sets;
  for (int i = 0; i < 10; ++i) sets = WithRecent(sets, {"name", {"/f" + std::to_string(i)}});
  ASSERT_EQ(sets.size(), 8u);
  EXPECT_EQ(sets.front().paths[0], "/f9");
  EXPECT_EQ(sets.back().paths[0], "/f2");
  sets = WithRecent(sets, {"name", {"/f5"}});
  EXPECT_EQ(sets.size(), 8u);
  EXPECT_EQ(sets[0].paths[0], "/f5");
  EXPECT_EQ(sets[1].paths[0], "/f9");
  EXPECT_EQ(RecentSetLabel({"kiss", {"/logs/a.kss", "/logs/b.kss", "/c.kss"}}), "a.kss and 2 more");
}

struct ReduceCase {
  const char* name;
  std::vector<double> values;
  int first, last, columns;
  std::vector<ChartColumn> expected;
};

TEST(ReduceToColumns, KeepsEachColumnsLeastAndGreatestValue) {
  const ReduceCase cases[] = {
      {"a spike in the last row", {1, 1, 1, 9}, 1, 4, 2, {{1, 2, 1, 1, true}, {3, 4, 1, 9, true}}},
      {"a spike in the first row",
       {9, 0, 0, 0, 0, 0},
       1,
       6,
       3,
       {{1, 2, 0, 9, false}, {3, 4, 0, 0, true}, {5, 6, 0, 0, true}}},
      {"a dip at the end of the range",
       {0, 0, 0, 0, 0, -5, 7},
       2,
       6,
       2,
       {{2, 3, 0, 0, true}, {4, 6, -5, 0, false}}},
      {"more columns than rows",
       {3, -1, 2},
       1,
       3,
       10,
       {{1, 1, 3, 3, true}, {2, 2, -1, -1, true}, {3, 3, 2, 2, true}}},
      {"a range past the rows", {4, 5}, 0, 9, 1, {{1, 2, 4, 5, true}}},
      {"no rows", {}, 1, 0, 5, {}},
  };
  for (const ReduceCase& c : cases) {
    EXPECT_EQ(ReduceToColumns(c.values, c.first, c.last, c.columns), c.expected) << c.name;
  }
  // Every row in exactly one column, each column's extremes those of its rows.
  std::vector<double> values(100'003);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>((i * 7919) % 1009);
  const std::vector<ChartColumn> columns = ReduceToColumns(values, 17, 99'990, 657);
  ASSERT_EQ(columns.size(), 657u);
  int next = 17;
  for (const ChartColumn& c : columns) {
    EXPECT_EQ(c.firstRow, next);
    const auto [lo, hi] =
        std::minmax_element(values.begin() + c.firstRow - 1, values.begin() + c.lastRow);
    EXPECT_EQ(c.min, *lo);
    EXPECT_EQ(c.max, *hi);
    next = c.lastRow + 1;
  }
  EXPECT_EQ(next, 99'991);
}

TEST(CategoryStep, RoundsRowsOverFortyHalfToEven) {
  const std::pair<int, int> cases[] = {{41, 1},  {59, 1},  {60, 2},  {100, 2},    {101, 3},
                                       {139, 3}, {140, 4}, {180, 4}, {5000, 125}, {220, 6}};
  for (const auto& [rows, step] : cases) EXPECT_EQ(CategoryStep(rows), step) << rows;
}

TEST(RowLabel, TakesCharactersTwelveToNineteen) {
  EXPECT_EQ(RowLabel("2019-01-10 12:34:56"), "12:34:56");
  EXPECT_EQ(RowLabel("2019-01-10 12:34:56.789"), "12:34:56");
  EXPECT_EQ(RowLabel("2019-01-10 12:3"), "12:3");
  EXPECT_EQ(RowLabel("2019-01-10 "), "");
  EXPECT_EQ(RowLabel(""), "");
}

BeaconDecoder TableOf(int count) {
  BeaconDecoder decoder;
  for (int r = 1; r <= count; ++r) {
    decoder.CurrentTimestamp = "2019-01-10 12:" + std::to_string(10 + r % 50) + ":00";
    test::FrameBuilder frame(138);
    frame.Set(85, {static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r)});
    test::DecodeFrame(decoder, frame.bytes());
  }
  return decoder;
}

TEST(BuildChartData, PlotsOneChannelOverAllRecords) {
  const struct {
    int rows;
    bool autoScale;
    int step;
  } cases[] = {{0, true, 0},   {40, true, 0},   {41, false, 1},
               {60, false, 2}, {101, false, 3}, {5000, false, 125}};
  for (const auto& c : cases) {
    const BeaconDecoder decoder = TableOf(c.rows);
    const ChartData bars = BuildChartData(decoder, 16, true);
    EXPECT_EQ(bars.rowCount, c.rows);
    EXPECT_EQ(bars.autoScale, c.autoScale) << c.rows;
    EXPECT_EQ(bars.step, c.step) << c.rows;
    ASSERT_EQ(bars.values.size(), static_cast<std::size_t>(c.rows));

    if (c.rows > 0) {
      EXPECT_EQ(bars.values.back(), c.rows);
      EXPECT_EQ(bars.label(1), "12:11:00");
      EXPECT_EQ(bars.label(c.rows + 1), "") << "no row past the table";
    }
    EXPECT_EQ(bars.style, ChartData::Style::Bars);
    EXPECT_EQ(bars.penWidth, 1.0f);
  }
  const ChartData line = BuildChartData(TableOf(3), 16, false);
  EXPECT_EQ(line.style, ChartData::Style::Line);
  EXPECT_EQ(line.penWidth, 30.0f);
  EXPECT_EQ(std::vector<double>(line.values.begin(), line.values.end()),
            (std::vector<double>{1, 2, 3}));
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST(BitmapPathFor, ReplacesTheLastExtensionOfTheInputsName) {
  const struct {
    const char* imagePath;
    const char* input;
    const char* bitmap;
  } cases[] = {
      {"/shots/", "/data/pass1.kss", "/shots/pass1.bmp"},
      {"/shots/", "/data/pass1.txt", "/shots/pass1.bmp"},
      {"/shots/", "/data/obs.csv", "/shots/obs.bmp"},
      {"/data/", "/data/obs.csv", "/data/obs.bmp"},
      {"/shots/", "/data/pass1.2019.kss", "/shots/pass1.2019.bmp"},
      {"/shots", "/data/pass1.kss", "/shotspass1.bmp"},
      {"/shots/", "/data/pass1", "/shots/pass1.bmp"},
      {"/shots/", "/data.d/.hidden", "/shots/.hidden.bmp"},
      {"/shots/", "/shots/picture.bmp", "/shots/picture.screenshot.bmp"},
      {"/shots; x y/", "/data/a b.kss", "/shots; x y/a b.bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(BitmapPathFor(c.imagePath, c.input), c.bitmap) << c.input;
}

TEST(ConverterCommand, NamesThePngAndHandsTheBitmapOverWhole) {
  EXPECT_EQ(PngPathFor("/shots/pass1.bmp"), "/shots/pass1.png");
  EXPECT_EQ(PngPathFor("/shots/p.screenshot.bmp"), "/shots/p.screenshot.png");
  EXPECT_EQ(ConverterArguments("/shots; rm -rf x/a b.bmp"),
            (std::vector<std::string>{"-out", "png", "-transpcolor", "240", "240", "240", "-colors",
                                      "256", "-quiet", "-D", "/shots; rm -rf x/a b.bmp"}));
}

}  // namespace
}  // namespace vormak
