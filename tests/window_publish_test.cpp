// A live session in the window publishing to an InfluxDB server of the
// test's own, as PUBLISH_URL in conf.ini asks.

#include <filesystem>

#include "input/live_session.h"
#include "tests/test_influx.h"
#include "tests/window_live_fixture.h"

namespace vormak {
namespace {

constexpr std::uint64_t kStart = 1741947561000;  // 2025-03-14 10:19:21 UTC

test::Bytes Beacon(int n) {
  return test::KissLog(
      {TimeFrame(kStart + static_cast<std::uint64_t>(n) * 1000),
       test::MissionBeacon().Set(56, {0, 0, 0, static_cast<std::uint8_t>(n)}).bytes()});
}

using WindowPublishTest = WindowLiveTest;

TEST_F(WindowPublishTest, ALiveSessionPublishesAndTheStatusLineSaysHowFarItGot) {
  test::TestInflux influx;
  influx.CreateDatabase("m");
  test::WriteFile(programFolder_ / "conf.ini",
                  "PUBLISH_URL=" + influx.WriteUrl("m") + "\nSTATION=QX9ZZ\n");
  const std::filesystem::path recording = documents_ / "pass.kss";
  Window().Connect({QString::fromStdString(Server()), Q(recording)});
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);
  for (int n = 0; n < 3; ++n) client->Send(Beacon(n));
  ASSERT_TRUE(Eventually([&] { return influx.Points("m") == 3; })) << Status().toStdString();
  EXPECT_TRUE(Eventually([&] { return Status().endsWith("; published 3, waiting 0"); }))
      << Status().toStdString();
  const auto cells =
      test::CsvCells(influx.Query("m", "SELECT station, source, battery_volt FROM vormak1"));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1][3], "QX9ZZ");
  EXPECT_EQ(cells[1][4], Server());

  // The server goes away: points wait, and go once it is back.
  influx.Stop();
  client->Send(Beacon(3));
  EXPECT_TRUE(Eventually([&] {
    return Status().contains("waiting 1") && Status().contains("cannot publish");
  })) << Status().toStdString();
  influx.Start();
  EXPECT_TRUE(Eventually([&] { return influx.Points("m") == 4; }));
  Window().Disconnect();
  EXPECT_TRUE(std::filesystem::exists(recording.string() + ".spool"));
}

TEST_F(WindowPublishTest, APublishUrlWithASecretIsRefusedWithoutShowingIt) {
  test::WriteFile(programFolder_ / "conf.ini",
                  std::string("PUBLISH_URL=http://op:s3cret@127.0.0.1:1/write?db=m\n"));
  Window().Connect({QString::fromStdString(Server()), ""});
  ASSERT_TRUE(Accept());
  EXPECT_TRUE(Eventually([&] { return Status().contains("PUBLISH_URL in conf.ini: "); }))
      << Status().toStdString();
  EXPECT_FALSE(Status().contains("s3cret"));
  Window().Disconnect();
}

}  // namespace
}  // namespace vormak
