// The window and the SatNOGS network, against our stand-in for SatNOGS DB:
// File > Fetch from SatNOGS DB… into the archive, with progress and Cancel.

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "tests/test_satnogs_db.h"
#include "tests/window_fixture.h"
#include "tests/window_live_fixture.h"
#include "ui/common/message_log.h"

namespace vormak {
namespace {

using nlohmann::json;
using test::TestSatnogsDb;

constexpr const char* kToken = "window-test-token";
constexpr std::int64_t k10 = 1741946400;  // 2025-03-14 10:00:00 UTC

// `count` mission beacons a minute apart from 10:00, newest first.
json Frames(int count) {
  json results = json::array();
  for (int i = count - 1; i >= 0; --i) {
    Bytes frame = test::SatnogsBeacon();
    const std::string id = "VORMAK-1";
    std::copy(id.begin(), id.end(), frame.begin() + 20);
    frame[41] = static_cast<std::uint8_t>(i);
    results.push_back({{"frame", test::HexUpper(frame)},
                       {"timestamp", test::ApiTime(k10 + i * 60)},
                       {"observer", "KB9JHU-EM69uf"},
                       {"observation_id", 7000 + i},
                       {"station_id", 1},
                       {"app_source", "network"},
                       {"norad_cat_id", 99999}});
  }
  return results;
}

class WindowSatnogsTest : public WindowTest {
 protected:
  WindowSatnogsTest() { ::setenv("SATNOGS_DB_TOKEN", kToken, 1); }
  ~WindowSatnogsTest() override { ::unsetenv("SATNOGS_DB_TOKEN"); }
  void Settings(const TestSatnogsDb& db) {
    test::WriteFile(programFolder_ / "conf.ini",
                    "NORAD_ID=99999\nSATNOGS_DB_URL=" + db.Url() + "\n");
  }
  std::string NewArchive() {
    const std::string name = (data_ / "mission.sqlite").string();
    Archive::Open(name, ArchiveAccess::Create);
    return name;
  }
};

TEST_F(WindowSatnogsTest, FetchesTheRangeIntoTheArchiveAndShowsIt) {
  const TestSatnogsDb db({{"token", kToken}, {"telemetry", Frames(40)}});
  Settings(db);
  const std::string name = NewArchive();
  archives_.answer = ArchiveRequest{Q(name), "2025-03-14", "2025-03-14"};
  Action("MnuFetchSatnogs")->trigger();
  EXPECT_TRUE(
      Status().startsWith("fetched 40 frames: 40 beacons new, 40 receptions added, 0 not "
                          "VORMAK-1; " +
                          Q(name) + ": 40 beacons from 2025-03-14 10:00:00"))
      << Status().toStdString();
  EXPECT_EQ(Window().Decoder().RecordCount(), 40);
  const auto& messages = Window().Messages().Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& m) {
    return m.text == "fetched 40 frames: 40 beacons new, 40 receptions added, 0 not VORMAK-1";
  })) << "in the message log";
  EXPECT_EQ(db.Requests().size(), 2u) << "two pages of 25";
  EXPECT_EQ(archives_.proposed.back().archive, "") << "no archive open, none in conf.ini";

  // Again, with the archive open: proposed, nothing new.
  archives_.answer = ArchiveRequest{Q(name), "2025-03-14", "2025-03-14"};
  Action("MnuFetchSatnogs")->trigger();
  EXPECT_EQ(archives_.proposed.back().archive, Q(name));
  EXPECT_TRUE(Status().startsWith("fetched 40 frames: 0 beacons new")) << Status().toStdString();
}

TEST_F(WindowSatnogsTest, CancelKeepsThePagesFetched) {
  json config = {
      {"token", kToken}, {"telemetry", Frames(40)}, {"page_size", 5}, {"page_delay", 0.2}};
  const TestSatnogsDb db(config);
  Settings(db);
  const std::string name = NewArchive();
  archives_.answer = ArchiveRequest{Q(name), "2025-03-14", "2025-03-14"};
  QTimer::singleShot(500, [this] {
    auto* progress = Window().findChild<QProgressDialog*>("FetchProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_GT(progress->value(), 0);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  Action("MnuFetchSatnogs")->trigger();
  EXPECT_TRUE(Status().startsWith("Fetch from SatNOGS DB cancelled; fetched "))
      << Status().toStdString();
  const std::int64_t kept = Archive::Open(name, ArchiveAccess::Read)->Summary().beacons;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 40);
  EXPECT_EQ(Window().Decoder().RecordCount(), kept) << "what was fetched is shown";
}

TEST_F(WindowSatnogsTest, SaysWhatAFetchNeeds) {
  Action("MnuFetchSatnogs")->trigger();
  EXPECT_EQ(Status(),
            "To fetch from SatNOGS DB, set NORAD_ID in conf.ini: the satellite's catalogue number");
  test::WriteFile(programFolder_ / "conf.ini", std::string("NORAD_ID=99999\n"));
  ::unsetenv("SATNOGS_DB_TOKEN");
  window_.reset();
  Action("MnuFetchSatnogs")->trigger();
  EXPECT_TRUE(Status().startsWith("No SatNOGS DB API token: set SATNOGS_DB_TOKEN"))
      << Status().toStdString();
  EXPECT_TRUE(archives_.proposed.empty()) << "no dialog without what it needs";
}

class WindowSidsTest : public WindowLiveTest {};

TEST_F(WindowSidsTest, ALiveSessionForwardsItsBeaconsWhenAskedTo) {
  const TestSatnogsDb db({{"token", kToken}, {"telemetry", json::array()}});
  test::WriteFile(programFolder_ / "conf.ini",
                  "SIDS_URL=" + db.Url() +
                      "/api/telemetry/\nSTATION=DL1ABC\nSTATION_LAT=52.5\nSTATION_LON=13.4\n"
                      "NORAD_ID=99999\n");
  const std::filesystem::path recording = documents_ / "pass.kss";
  // Not asked: nothing forwarded.
  Window().Connect({QString::fromStdString(Server()), Q(recording)});
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);
  client->Send(test::NumberedBeaconLog(0, 2, 1741947561000));
  ASSERT_TRUE(Eventually([&] { return Window().Decoder().RecordCount() == 2; }));
  Window().Disconnect();
  EXPECT_TRUE(db.Requests().empty());

  Window().Connect({QString::fromStdString(Server()), Q(recording), true});
  client = Accept();
  ASSERT_TRUE(client);
  client->Send(test::NumberedBeaconLog(2, 3, 1741947600000));
  ASSERT_TRUE(Eventually([&] { return db.Requests().size() == 3; })) << Status().toStdString();
  EXPECT_TRUE(Eventually([&] { return Status().endsWith("; forwarded 3, waiting 0"); }))
      << Status().toStdString();
  const std::vector<json> sent = db.Requests();
  EXPECT_EQ(sent[0]["form"]["timestamp"], "2025-03-14T10:20:00.000Z");
  EXPECT_EQ(sent[0]["form"]["source"], "DL1ABC");
  EXPECT_EQ(sent[0]["form"]["version"], "vormak-decoder " VORMAK_VERSION);
  Window().Disconnect();
  const auto& messages = Window().Messages().Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& m) {
    return m.text == "forwarded 3, refused 0, waiting in the spool 0";
  }));
  EXPECT_TRUE(std::filesystem::exists(recording.string() + ".sids-spool"));
}

TEST_F(WindowSidsTest, SaysWhatForwardingLacksAndReceivesAllTheSame) {
  test::WriteFile(programFolder_ / "conf.ini", std::string("STATION=DL1ABC\n"));
  Window().Connect({QString::fromStdString(Server()), "", true});
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);
  client->Send(test::NumberedBeaconLog(0, 1, 1741947561000));
  ASSERT_TRUE(Eventually([&] { return Window().Decoder().RecordCount() == 1; }));
  const auto& messages = Window().Messages().Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& m) {
    return m.problem &&
           m.text ==
               "Not forwarded to SIDS: conf.ini needs SIDS_URL (an http:// or https:// URL), "
               "STATION_LAT (degrees, north positive), STATION_LON (degrees, east positive), "
               "NORAD_ID (the catalogue number)";
  }));
  Window().Disconnect();
}

}  // namespace
}  // namespace vormak
