// Publishing's plain rules: the line protocol, the publish URL, what an
// answer means, and the spool that outlives the program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "input/kiss_reader.h"
#include "publish/line_protocol.h"
#include "publish/publish_spool.h"
#include "publish/publish_url.h"
#include "publish/publisher.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

namespace fs = std::filesystem;

// Tag text and string fields follow different rules, so each has its own table. In a tag, spaces,
// commas and equals signs take a backslash, a line feed becomes an escaped space, and a double
// quote stays as it is.
TEST(LineProtocol, EscapesTagsAndStringsAsTheProtocolRequires) {
  const std::vector<std::pair<std::string, std::string>> tags = {
      {"QX9ZZ", "QX9ZZ"},      {"Station A", "Station\\ A"},
      {"a,b=c", "a\\,b\\=c"},  {"two\nlines", "two\\ lines"},
      {"ends\\", "ends\\\\ "}, {"quote\"d", "quote\"d"},
  };
  for (const auto& [text, escaped] : tags) {
    std::string out;
    // The function appends, so each case starts with an empty string; otherwise the comparison
    // would also see the text of the case before.
    AppendTagText(out, text);
    EXPECT_EQ(out, escaped) << text;
  }
  // A string field stands between double quotes, so only quotes and backslashes need a backslash
  // here; the spaces of a clock text stay plain.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"2025/03/14 10:15:02", "\"2025/03/14 10:15:02\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
  };
  for (const auto& [text, quoted] : strings) {
    std::string out;
    AppendStringField(out, text);
    EXPECT_EQ(out, quoted) << text;
  }
}

// Decodes a sample log and writes its first record as one point, then checks the line from both
// ends and field by field. The station count is optional and is covered both absent and present.
TEST(LineProtocol, APointHoldsEveryChannelItsValueNamesAndClockTexts) {
  BeaconDecoder decoder;
  ASSERT_FALSE(ReadKissFile(test::DataPath("samples/pass-kiss.kss"), decoder));
  std::string line;
  AppendBeaconPoint(line, decoder.Bytes(1), *decoder.RxMillis(1),
                    {"Station A", "pass-kiss.kss", std::nullopt});
  // The first space without a backslash ends the tags and starts the fields, so the space in the
  // station name must be escaped or the rest of the name would be read as a field.
  EXPECT_TRUE(line.starts_with("vormak1,source=pass-kiss.kss,station=Station\\ A uhf_ant_temp="))
      << line;
  // The time is written in milliseconds, which matches the precision=ms that ParsePublishUrl adds
  // to the write URL.
  EXPECT_TRUE(line.ends_with(" " + std::to_string(*decoder.RxMillis(1)) + "\n")) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  // Every channel once, under its key; names where the window shows one.
  for (int ch = 0; ch < kChannelCount; ++ch) {
    // The first field follows a space and the others a comma, so either search may fail. Both
    // failing gives npos + npos, which wraps to the same value as 2 * npos; one hit at position p
    // gives p - 1 instead, so the check fails only when the key is missing in both forms.
    EXPECT_NE(line.find("," + FieldKey(ch) + "=") + line.find(" " + FieldKey(ch) + "="),
              2 * std::string::npos)
        << FieldKey(ch);
  }
  for (const std::string field :
       {"battery_volt=7.812,", "battery_mode_name=\"nominal\"", "ppt_tracker_mode_name=\"MPPT\"",
        "obc_time=\"2025/03/14 10:15:02\"", "last_reset_time=\"2025/03/13 23:59:00\""}) {
    EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
  }
  EXPECT_EQ(line.find("stations="), std::string::npos);
  line.clear();
  // A count of 3 is written as 3i, the protocol's form for an integer, and comes last before the
  // time. With std::nullopt, as above, the field is left out altogether.
  AppendBeaconPoint(line, decoder.Bytes(1), 5, {"A", "B", 3});
  EXPECT_TRUE(line.ends_with(",stations=3i 5\n")) << line;

  // Stored points are found by these keys. A changed key would put new values in a different field
  // from the old ones, so some are pinned to their channel numbers.
  const std::vector<std::pair<int, std::string>> keys = {{8, "battery_volt"},
                                                         {16, "eps_temp_1"},
                                                         {33, "adcs_date_time"},
                                                         {35, "solar_temp_x_plus"},
                                                         {40, "solar_temp_z_minus"}};
  for (const auto& [channel, key] : keys) EXPECT_EQ(FieldKey(channel), key) << channel;
}

TEST(PublishUrl, TakesBothFormsAndRefusesSecretsWithoutRepeatingThem) {
  // The write URL is the given one with &precision=ms added. A path before /write, a bracketed
  // IPv6 host and the escape in a%20b pass through unchanged.
  const std::vector<std::pair<std::string, std::string>> good = {
      {"http://localhost:8086/write?db=mission",
       "http://localhost:8086/write?db=mission&precision=ms"},
      {"https://tlm.example.org/write?db=vormak&rp=year",
       "https://tlm.example.org/write?db=vormak&rp=year&precision=ms"},
      {"http://[::1]:8086/write?db=a%20b", "http://[::1]:8086/write?db=a%20b&precision=ms"},
      {"https://proxy.example/influx/write?db=m",
       "https://proxy.example/influx/write?db=m&precision=ms"},
      {"http://h:8086/api/v2/write?org=team&bucket=vormak",
       "http://h:8086/api/v2/write?org=team&bucket=vormak&precision=ms"},
  };
  for (const auto& [url, write] : good) {
    const PublishUrlResult r = ParsePublishUrl(url);
    // This must stop the test on failure, because the next line dereferences the target.
    ASSERT_TRUE(r.target) << url << ": " << r.error;
    EXPECT_EQ(r.target->writeUrl, write);
  }
  // The name from db= goes into a query on the same host, with /write replaced by /query. Decoded,
  // %20 is a space and %22 a quote, so q reads CREATE DATABASE "m".
  EXPECT_EQ(ParsePublishUrl("http://h:8086/write?db=m").target->createUrl,
            "http://h:8086/query?q=CREATE%20DATABASE%20%22m%22");
  EXPECT_TRUE(ParsePublishUrl("http://h/api/v2/write?org=o&bucket=b").target->v2);

  // The first three carry credentials: in front of the host, as u and p, and as a token. The
  // others have a wrong scheme, path, host or port, lack a needed parameter, add an unknown one,
  // or hold raw blanks or a CR LF, which would end a line of the HTTP request.
  const std::vector<std::string> bad = {
      "http://op:s3cret-pw@h:8086/write?db=m",
      "http://h:8086/write?db=m&u=op&p=s3cret-pw",
      "http://h:8086/api/v2/write?org=o&bucket=b&token=s3cret-pw",
      "ftp://h/write?db=m",
      "http://h:8086/write",
      "http://h:8086/query?db=m",
      "http://h:99999/write?db=m",
      "http://h:port/write?db=m",
      "http:///write?db=m",
      "http://h/api/v2/write?org=o",
      "http://h/write?db=m&colour=red",
      "http://h a/write?db=m",
      "http://h/my path/write?db=m",
      std::string("http://h/a\r\nX-Injected: 1/write?db=m"),
  };
  for (const std::string& url : bad) {
    const PublishUrlResult r = ParsePublishUrl(url);
    EXPECT_FALSE(r.target) << url;
    EXPECT_FALSE(r.error.empty()) << url;
    EXPECT_EQ(r.error.find("s3cret"), std::string::npos) << r.error;
  }

  // The suffixes are powers of 1024 and a bare number counts bytes. 99999999999G is refused
  // because it comes to about 1.07e20 bytes, more than 64 bits can hold.
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> sizes = {
      {"1G", 1ULL << 30},   {"500M", 500ULL << 20},        {"64K", 64ULL << 10},
      {"1000", 1000},       {"1T", std::nullopt},          {"", std::nullopt},
      {"-1", std::nullopt}, {"99999999999G", std::nullopt}};
  for (const auto& [text, bytes] : sizes) EXPECT_EQ(ParseSize(text), bytes) << text;
}

TEST(PublishAnswers, AreTreatedAsTelegrafTreatsThem) {
  // The status alone does not decide: a 404 means a missing database only when the body says so.
  // Status 0 stands for no HTTP answer at all and, like the 5xx answers, leads to another try.
  const std::vector<std::pair<HttpAnswer, AnswerKind>> answers = {
      {{204, "", ""}, AnswerKind::Accepted},
      {{404, "{\"error\":\"database not found: \\\"m\\\"\"}", ""}, AnswerKind::DatabaseNotFound},
      {{404, "not here", ""}, AnswerKind::Rejected},
      {{413, "", ""}, AnswerKind::TooLarge},
      {{401, "", ""}, AnswerKind::NotAllowed},
      {{403, "", ""}, AnswerKind::NotAllowed},
      {{400, "{\"error\":\"unable to parse\"}", ""}, AnswerKind::Rejected},
      {{500, "", ""}, AnswerKind::TryAgain},
      {{503, "", ""}, AnswerKind::TryAgain},
      {{0, "", "Couldn't connect to server"}, AnswerKind::TryAgain},
  };
  for (const auto& [answer, kind] : answers) EXPECT_EQ(KindOf(answer), kind) << answer.status;
  // A partial write names its own loss, here 7 of 5000 points. An error without such a count, as
  // in the next check, costs the whole batch.
  EXPECT_EQ(
      PointsLost({400, "{\"error\":\"partial write: field type conflict dropped=7\"}", ""}, 5000),
      7u);
  EXPECT_EQ(PointsLost({400, "{\"error\":\"unable to parse\"}", ""}, 5000), 5000u);
}

// Uses each number as both value and time, so Points(6, 2) is "m v=6 6" and "m v=7 7", each with a
// line feed. With one digit numbers every point is 8 bytes long.
std::string Points(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i)
    text += "m v=" + std::to_string(i) + " " + std::to_string(i) + "\n";
  return text;
}

TEST(PublishSpool, SendsInOrderAndResumesWhereTheServerStoppedTakingAfterARestart) {
  const test::TempDir dir;
  const std::string path = (dir / "points.spool").string();
  std::string failure;
  {
    // The inner block ends this spool's life before the file is altered and opened again, which
    // plays the part of a restart.
    auto spool = PublishSpool::Open(path, 1 << 20, failure);
    ASSERT_TRUE(spool) << failure;
    ASSERT_FALSE(spool->Append(Points(1, 7), 7));
    // Next only hands out a batch; the points stop waiting once Accept is called with it. Of 7
    // points, 5 are taken and 2 remain.
    const PublishSpool::Batch first = spool->Next(5);
    EXPECT_EQ(first.text, Points(1, 5));
    EXPECT_EQ(first.points, 5u);
    ASSERT_FALSE(spool->Accept(first));
    EXPECT_EQ(spool->Waiting(), 2u);
    ASSERT_FALSE(spool->Sync());
  }
  // A crash cut the last line in half: it goes, the rest stays.
  test::WriteFile(dir / "cut", test::ReadFile(path) + "m v=8");
  fs::rename(dir / "cut", path);
  auto spool = PublishSpool::Open(path, 1 << 20, failure);
  ASSERT_TRUE(spool) << failure;
  // The accepted position came back with the file: 7 points less 5 accepted leaves 2, and the half
  // line is not counted as an eighth.
  EXPECT_EQ(spool->Waiting(), 2u);
  PublishSpool::Batch rest = spool->Next(5000);
  EXPECT_EQ(rest.text, Points(6, 2));
  ASSERT_FALSE(spool->Accept(rest));
  EXPECT_EQ(spool->Waiting(), 0u);
  EXPECT_EQ(fs::file_size(path), PublishSpool::kHeaderSize) << "all taken: the file starts again";

  std::string inUse;
  // The spool reopened above is still alive here, and that is why a second Open of the same path
  // is refused.
  EXPECT_FALSE(PublishSpool::Open(path, 1 << 20, inUse)) << "one run at a time";
  EXPECT_EQ(inUse, "in use by another run publishing");

  test::WriteFile(dir / "other", std::string("# not ours\n"));
  EXPECT_FALSE(PublishSpool::Open((dir / "other").string(), 1 << 20, failure));

  // Read back, a spool is a file: a FIFO would swallow its points.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(PublishSpool::Open((dir / "fifo").string(), 1 << 20, failure));
  EXPECT_EQ(failure,
            "a spool is read back, so it must be a file, not a device, a FIFO or a socket");
  // Through a link, the target is the spool.
  fs::create_symlink("new.spool", dir / "link.spool");
  // The link points to a name that does not exist yet, so Open has to create the target and leave
  // the link in place. The checks use symlink_status and is_symlink, which tell the two apart.
  ASSERT_TRUE(PublishSpool::Open((dir / "link.spool").string(), 1 << 20, failure)) << failure;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "new.spool")));
  EXPECT_TRUE(fs::is_symlink(dir / "link.spool"));
}

TEST(PublishSpool, PastItsBoundDropsTheOldestPointsAndSaysHowMany) {
  const test::TempDir dir;
  std::string failure;
  const std::string three = Points(1, 3);
  // The bound is exactly the 24 bytes of three points. The first Append drops nothing, so the
  // bound covers the points' text and not the header.
  auto spool = PublishSpool::Open((dir / "s").string(), three.size(), failure);
  ASSERT_TRUE(spool) << failure;
  ASSERT_FALSE(spool->Append(three, 3));
  EXPECT_EQ(spool->TakeDropped(), 0u);
  // Five points would need 40 bytes, so 1 and 2 go and 3, 4 and 5 stay.
  ASSERT_FALSE(spool->Append(Points(4, 2), 2));
  EXPECT_EQ(spool->TakeDropped(), 2u);
  EXPECT_EQ(spool->Waiting(), 3u);
  EXPECT_EQ(spool->Next(5000).text, Points(3, 3));
}

// The numbers of the points of a batch, each "m v=N N".
std::vector<int> PointNumbers(const std::string& text) {
  std::vector<int> numbers;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    const std::size_t space = line.rfind(' ');
    EXPECT_EQ(line, "m v=" + line.substr(space + 1) + " " + line.substr(space + 1))
        << "a whole point";
    numbers.push_back(std::stoi(line.substr(space + 1)));
    at = end + 1;
  }
  return numbers;
}

TEST(PublishSpool, KeepsItsFileNearItsBoundHoweverLongItIsUsed) {
  const test::TempDir dir;
  const std::string path = (dir / "points.spool").string();
  constexpr std::uint64_t kBound = 64 << 10;
  const auto withinBound = [&] {
    return fs::file_size(path) <= PublishSpool::kHeaderSize + 2 * kBound + 1024;
  };
  std::string failure;
  // The server takes a little less than comes, and the program is started
  // again now and then: every point comes out once, in order.
  std::string taken;
  auto spool = PublishSpool::Open(path, kBound, failure);
  ASSERT_TRUE(spool) << failure;
  for (int round = 0; round < 4000; ++round) {
    ASSERT_FALSE(spool->Append(Points(10 * round, 10), 10));
    const PublishSpool::Batch batch = spool->Next(round % 2 == 0 ? 9 : 10);
    taken += batch.text;
    ASSERT_FALSE(spool->Accept(batch, round % 3 != 0));
    ASSERT_TRUE(withinBound()) << "round " << round << ": " << fs::file_size(path) << " bytes";
    if (round % 1000 == 999) {
      spool.reset();
      spool = PublishSpool::Open(path, kBound, failure);
      ASSERT_TRUE(spool) << failure;
    }
  }
  EXPECT_EQ(spool->TakeDropped(), 0u);
  EXPECT_EQ(spool->Waiting(), 2000u);
  taken += spool->Next(spool->Waiting()).text;
  EXPECT_EQ(taken, Points(0, 40000));

  // The server away: the newest points stay, the file near its bound; a
  // batch taken before the space was given back is accepted after it.
  spool.reset();
  fs::remove(path);
  spool = PublishSpool::Open(path, kBound, failure);
  ASSERT_TRUE(spool) << failure;
  ASSERT_FALSE(spool->Append(Points(0, 10), 10));
  const PublishSpool::Batch early = spool->Next(3);
  for (int round = 1; round < 3000; ++round) {
    ASSERT_FALSE(spool->Append(Points(10 * round, 10), 10));
    ASSERT_TRUE(withinBound()) << "round " << round << ": " << fs::file_size(path) << " bytes";
  }
  EXPECT_GT(spool->TakeDropped(), 20000u);
  ASSERT_FALSE(spool->Accept(early)) << "overtaken by the drops: nothing to take";
  const std::vector<int> left = PointNumbers(spool->Next(spool->Waiting()).text);
  ASSERT_EQ(left.size(), spool->Waiting());
  EXPECT_EQ(left.back(), 29999);
  for (std::size_t i = 1; i < left.size(); ++i) ASSERT_EQ(left[i], left[i - 1] + 1) << i;
  spool.reset();
  spool = PublishSpool::Open(path, kBound, failure);
  ASSERT_TRUE(spool) << failure;
  EXPECT_EQ(PointNumbers(spool->Next(spool->Waiting()).text), left)
      << "as they were, after a restart";
}

}  // namespace
}  // namespace vormak
