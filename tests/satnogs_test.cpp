// The rules of SatNOGS DB's answers: times, frames, pages, links and waits.

#include <gtest/gtest.h>

#include "satnogs/db_fetch.h"
#include "satnogs/telemetry_page.h"

namespace vormak {
namespace {

constexpr std::int64_t k102205 = 1741947725000;  // 2025-03-14 10:22:05 UTC

// An offset is taken off to reach UTC: 12:22:05.5+02:00 becomes 10:22:05.5. A time without a zone
// counts as UTC. A date that does not exist, hour 24, a point without digits or any other trailing
// text gives no value.
TEST(SatnogsDbAnswers, ReadTimesAsTheApiWritesThem) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"2025-03-14T10:22:05Z", k102205},
      {"2025-03-14T10:22:05.25Z", k102205 + 250},
      {"2025-03-14T10:22:05.123456Z", k102205 + 123},
      {"2025-03-14T10:22:05+00:00", k102205},
      {"2025-03-14T12:22:05.5+02:00", k102205 + 500},
      {"2025-03-14T05:22:05-05:00", k102205},
      {"2025-03-14T10:22:05", k102205},
      {"2025-02-29T10:22:05Z", std::nullopt},
      {"2025-03-14T24:00:00Z", std::nullopt},
      {"2025-03-14T10:22:05.Z", std::nullopt},
      {"2025-03-14T10:22:05 UTC", std::nullopt},
      {"2025-03-14", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, millis] : cases) EXPECT_EQ(ParseApiTime(text), millis) << text;
  // ParseApiTime yields milliseconds but ApiTimeText takes seconds, hence the division.
  EXPECT_EQ(ApiTimeText(k102205 / 1000), "2025-03-14T10:22:05Z");
}

// Blanks may stand between whole bytes or at the end, but not between the two digits of one byte.
// Empty text is a valid frame of no bytes, distinct from the nullopt of a malformed one.
TEST(SatnogsDbAnswers, TakeFramesOfEitherCaseWithBlanksBetweenBytes) {
  using B = std::vector<std::uint8_t>;
  const std::pair<const char*, std::optional<B>> cases[] = {
      {"C0FFEE", B{0xC0, 0xFF, 0xEE}},
      {"c0 ff\tee\n", B{0xC0, 0xFF, 0xEE}},
      {"", B{}},
      {"C0F", std::nullopt},
      {"C 0FF", std::nullopt},
      {"C0FG", std::nullopt},
      {"0xC0", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(FrameBytes(text), bytes) << text;
}

// The next page's address comes from "next" in an object, or from the second argument, a Link
// header, when the body is a bare list. A reading without a page carries the reason in error.
TEST(SatnogsDbAnswers, ReadAPageOrSayWhyItIsNone) {
  const PageReading page = ReadTelemetryPage(
      R"({"next": "http://db/api/telemetry/?cursor=abc", "previous": null, "results": [
            {"frame": "C0FFEE", "timestamp": "2025-03-14T10:22:05Z", "observer": "KB9JHU-EM69uf",
             "observation_id": 123, "station_id": 7, "app_source": "network", "norad_cat_id": 1},
            {"frame": "AA", "timestamp": "yesterday", "observer": "X", "observation_id": null,
             "app_source": "gr-satellites"}]})",
      std::nullopt);
  ASSERT_TRUE(page.page) << page.error;
  EXPECT_EQ(page.page->next, "http://db/api/telemetry/?cursor=abc");
  ASSERT_EQ(page.page->frames.size(), 2u);
  EXPECT_EQ(page.page->frames[0].millis, k102205);
  EXPECT_EQ(page.page->frames[0].observation, 123);
  EXPECT_EQ(page.page->frames[0].observer, "KB9JHU-EM69uf");
  // An unreadable time or a null observation id leaves that field unset and keeps the frame in the
  // list, so callers must test both before use.
  EXPECT_FALSE(page.page->frames[1].millis) << "a time that is none: the frame is no beacon";
  EXPECT_FALSE(page.page->frames[1].observation);
  EXPECT_EQ(page.page->frames[1].appSource, "gr-satellites");

  const PageReading last = ReadTelemetryPage(R"({"next": null, "results": []})", std::nullopt);
  ASSERT_TRUE(last.page);
  EXPECT_FALSE(last.page->next);
  // The "prev" link stands first, so the link has to be picked by its rel and not by its place.
  const PageReading bare = ReadTelemetryPage(
      "[]", "<http://db/?page=1>; rel=\"prev\", <http://db/?page=3>; rel=\"next\"");
  ASSERT_TRUE(bare.page);
  EXPECT_EQ(bare.page->next, "http://db/?page=3");

  const std::pair<const char*, const char*> wrong[] = {
      {"<html>", "no JSON"},
      {R"({"detail": "Not found."})", "no \"results\" list"},
      {R"({"next": 5, "results": []})", "\"next\" is neither a URL nor null"},
      {R"("text")", "neither an object nor a list"},
      {R"([1, 2])", "a result that is no object"},
  };
  for (const auto& [body, error] : wrong) {
    const PageReading reading = ReadTelemetryPage(body, std::nullopt);
    EXPECT_FALSE(reading.page) << body;
    EXPECT_EQ(reading.error, error) << body;
  }
}

// Retry-After is either a count of seconds or an HTTP date measured against now: 07:29:30 less
// 07:28:00 is 90. A past date gives 0, while a negative number or a word gives no value.
TEST(SatnogsDbAnswers, WaitAsRetryAfterSaysAndSayTheServersDetailSafely) {
  const std::int64_t now = 1445412480;  // Wed, 21 Oct 2015 07:28:00 GMT
  EXPECT_EQ(RetryAfterSeconds("120", now), 120);
  EXPECT_EQ(RetryAfterSeconds(" 7 ", now), 7);
  EXPECT_EQ(RetryAfterSeconds("Wed, 21 Oct 2015 07:29:30 GMT", now), 90);
  EXPECT_EQ(RetryAfterSeconds("Wed, 21 Oct 2015 07:00:00 GMT", now), 0) << "a date gone by";
  EXPECT_FALSE(RetryAfterSeconds("soon", now));
  EXPECT_FALSE(RetryAfterSeconds("-5", now));
  EXPECT_EQ(AnswerDetail(R"({"detail": "Invalid token."})"), "Invalid token.");
  // A body that is not JSON is used as it is, with the escape character and the line feed each
  // turned into a blank, so that control characters do not reach the output.
  EXPECT_EQ(AnswerDetail("<h1>Bad\x1b[2J</h1>\n"), "<h1>Bad [2J</h1> ");
  // Longer details are cut to 200 characters.
  EXPECT_EQ(AnswerDetail(std::string(300, 'x')).size(), 200u);
}

// The base address already ends in a slash, which must not be doubled. The third member of
// SatnogsDb does not appear in the URL.
TEST(SatnogsDbAnswers, AskForTheRangeAndSayHowFarAFetchGot) {
  const SatnogsDb db{"https://db.satnogs.org/", 99999, "secret"};
  EXPECT_EQ(TelemetryUrl(db, 1741910400, 1741996799),
            "https://db.satnogs.org/api/telemetry/?satellite=99999&start=2025-03-14T00:00:00Z"
            "&end=2025-03-14T23:59:59Z");
  const FetchRange range{1741564800, 1741996799, true};  // 2025-03-10 to the 14th's end
  FetchOutcome outcome;
  outcome.frames = 1250;
  // Milliseconds, whereas the range is in seconds. The fetched span runs from here to the range's
  // end, so the gap reported as not fetched lies at the older side, from the range's start up to
  // 08:00.
  outcome.reached = 1741593600000;  // 2025-03-10 08:00
  EXPECT_EQ(FetchReachText(outcome, range),
            "fetched 1,250 frames from 2025-03-10 08:00 to 2025-03-14 23:59; 2025-03-10 to "
            "2025-03-10 08:00 not fetched");
  // The figures fit together: 1,250 frames less 10 that are no beacons leave 1,240 receptions, and
  // 1,200 beacons among them are new.
  outcome.complete = true;
  outcome.fresh = 1200;
  outcome.receptions = 1240;
  outcome.notBeacons = 10;
  EXPECT_EQ(FetchSummaryText(outcome, MissionBeacons()),
            "fetched 1,250 frames: 1,200 beacons new, 1,240 receptions added, 10 not VORMAK-1");
}

}  // namespace
}  // namespace vormak
