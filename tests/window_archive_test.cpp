// The mission archive in the window: a range loaded, who heard each record,
// files added, a live session adding to it, and the range dialog.

#include "ui/window/window_archive.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "archive/archive.h"
#include "decoding/reception_time.h"
#include "input/live_session.h"
#include "tests/test_kiss_server.h"
#include "tests/test_postgres.h"
#include "tests/window_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/message_log.h"
#include "ui/dialogs/archive_dialog.h"

namespace vormak {
namespace {

// Milliseconds since the epoch, the zero point for all times here: archive beacons are placed by
// adding to it, and live ones start an hour (3600000) later so they cannot fall among the archived
// ones.
constexpr std::uint64_t kStart = 1741947561000;  // 2025-03-14 10:19:21 UTC

// Puts a mission beacon through a FrameBuffer to get the form Archive::Writer takes. The uptime
// goes into the last two of the four bytes set at 56, high byte first, so 300 is stored as 1, 44.
// Tests tell records apart by this value.
BeaconBytes BeaconOf(int uptime) {
  FrameBuffer buffer;
  buffer.StoreFrame(1, test::MissionBeacon()
                           .Set(56, {0, 0, static_cast<std::uint8_t>(uptime >> 8),
                                     static_cast<std::uint8_t>(uptime)})
                           .bytes());
  BeaconBytes bytes;
  bytes.CopyFrom(buffer);
  return bytes;
}

// Adds an archive with known contents to the window fixture, and a way to count what an archive
// holds without asking the window.
class WindowArchiveTest : public WindowTest {
 protected:
  // An archive of ten beacons a second apart, each heard by A and the even
  // ones by B a little later.
  std::string MakeArchive() {
    const std::string name = (data_ / "mission.sqlite").string();
    auto archive = Archive::Open(name, ArchiveAccess::Create);
    Archive::Writer writer(*archive);
    for (int i = 1; i <= 10; ++i) {
      // Beacon 1 falls at 10:19:21 and beacon 10 at 10:19:30, so the uptime shown also tells the
      // second a record belongs to.
      const auto t = static_cast<std::int64_t>(kStart) + (i - 1) * 1000;
      writer.Add({BeaconOf(i), t, "A", "a.kss"});
      // The same bytes a quarter of a second later count as a second hearing, not a new beacon:
      // the 15 calls to Add leave 10 beacons, five of them with two stations.
      if (i % 2 == 0) writer.Add({BeaconOf(i), t + 250, "B", "obs 7"});
    }
    // Committed before the writer and archive go out of scope, since the callers open the file by
    // name afterwards.
    writer.Commit();
    return name;
  }
  // Opens the archive afresh for reading on each call, so the result is what has reached the
  // archive, not what the window believes it wrote.
  static std::int64_t Count(const std::string& name) {
    return Archive::Open(name, ArchiveAccess::Read)->Summary().beacons;
  }
};

TEST_F(WindowArchiveTest, LoadsARangeAndSaysWhoHeardEachRecord) {
  const std::string name = MakeArchive();
  MainWindow& w = Window();
  // Both ends of the range are included: 10:19:22 to 10:19:25 takes in beacons 2, 3, 4 and 5,
  // hence the four records.
  archives_.answer = ArchiveRequest{Q(name), "2025-03-14 10:19:22", "2025-03-14 10:19:25"};
  Action("MnuOpenArchive")->trigger();
  EXPECT_EQ(w.Decoder().RecordCount(), 4);
  EXPECT_EQ(Status(), Q(name) +
                          ": 4 beacons from 2025-03-14 10:19:22 to 2025-03-14 10:19:25, "
                          "2 stations");
  // The first record of the range is shown, which is beacon 2 of the archive; being even, it was
  // heard by both stations.
  EXPECT_EQ(Uptime(), "2");
  EXPECT_EQ(Find<QLabel>("RxTime")->toolTip(),
            "heard by A at 2025-03-14 10:19:22.000, B at 2025-03-14 10:19:22.250");
  // Record 2 of the table is beacon 3, an odd one, so only A is named.
  MoveSelectorTo(2);
  EXPECT_EQ(Find<QLabel>("RxTime")->toolTip(), "heard by A at 2025-03-14 10:19:23.000");
  // The chart's tool tip says it too.
  w.show();
  // The pixel position worked out below depends on the chart's laid-out size, so the window has to
  // be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TrendChart* chart = w.Chart();
  // Record 1 sits at 1 on the x axis; halfway up the axis rectangle keeps the point inside the
  // plot whatever the curve does.
  const QPoint first(static_cast<int>(chart->xAxis->coordToPixel(1)),
                     chart->axisRect()->center().y());
  // The tool tip event is sent directly, so the test needs neither the real mouse pointer nor the
  // hover delay.
  QHelpEvent rest(QEvent::ToolTip, first, chart->mapToGlobal(first));
  QApplication::sendEvent(chart, &rest);
  // Only the end is compared, because the chart puts its own text ahead of the line about the
  // stations.
  EXPECT_TRUE(QToolTip::text().endsWith(
      "\nheard by A at 2025-03-14 10:19:22.000, B at 2025-03-14 10:19:22.250"))
      << QToolTip::text().toStdString();
  // Kept for the next start, and offered again.
  window_.reset();
  // With no answer the dialog is left without a choice; all that matters this time is what the new
  // window proposes in it. Entry 0 came from the first opening, entry 1 from this one.
  archives_.answer.reset();
  Action("MnuOpenArchive")->trigger();
  ASSERT_EQ(archives_.proposed.size(), 2u);
  EXPECT_EQ(archives_.proposed[1].archive, Q(name));
}

TEST_F(WindowArchiveTest, AnOpenThatYieldsNothingLeavesTheTableAsItWas) {
  const std::string name = MakeArchive();
  MainWindow& w = Window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  OpenKiss({WriteLog("pass.kss", KissLogOf(30, 100))});
  ASSERT_EQ(w.Decoder().RecordCount(), 30);
  // Channel, record and zoom are all changed before the snapshot, so a failed open that reset the
  // view would show up as a difference.
  w.SelectChannel(22);
  MoveSelectorTo(12);
  w.ZoomChart(1);
  const QCPRange range = w.Chart()->xAxis->range();
  const QString box = Box(5)->text();
  // Run after each group of failures; `what` names the case in the failure message, as the same
  // checks serve several inputs.
  const auto expectAsItWas = [&](const std::string& what) {
    EXPECT_EQ(w.Decoder().RecordCount(), 30) << what;
    EXPECT_EQ(w.CurrentInput(), Q(data_ / "pass.kss")) << what;
    EXPECT_EQ(Position(), "#12 / 30") << what;
    EXPECT_EQ(Box(5)->text(), box) << what;
    EXPECT_EQ(w.SelectedChannel(), 22) << what;
    EXPECT_EQ(w.Chart()->Shown().channel, 22) << what;
    EXPECT_EQ(w.Chart()->xAxis->range(), range) << what;
    // A load that fails must also give the menu back, or no other file could be opened.
    EXPECT_TRUE(Action("MenuFileOpen")->isEnabled()) << what;
  };

  // Files: empty, junk, missing.
  const QString empty = WriteLog("empty.kss", Bytes{});
  std::string text;
  for (int i = 0; i < 200; ++i) text += "milk, eggs, coax, connectors\n";
  const QString junk = WriteLog("junk.kss", test::TextBytes(text));
  // Each file is opened on its own, so each failure has to stand without a good file beside it,
  // and the status must begin with that file's name.
  for (const QString& file : {empty, junk, Q(data_ / "missing.kss")}) {
    OpenKiss({file});
    expectAsItWas(file.toStdString());
    EXPECT_TRUE(Status().startsWith(file)) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith("; the table is as it was")) << Status().toStdString();
  }
  // The missing file is last in the loop, so its message is the one still on the status line.
  EXPECT_EQ(Status(), Q(data_ / "missing.kss") +
                          " could not be read: No such file or directory; the table is as it was");

  // Archives: missing, not one, unreachable, an empty range. The dialog
  // says why and stays; nothing is made.
  test::WriteFile(data_ / "notes.txt", std::string("notes"));
  const QString missing = Q(data_ / "typo.sqlite");
  // The answers are used in turn, one for each time the dialog refuses. The last names a real
  // archive but starts at 2030, after its beacons of 2025, so it opens and still yields nothing.
  archives_.answers = {{missing, "", ""},
                       {Q(data_ / "notes.txt"), "", ""},
                       {"postgresql://vormak@127.0.0.1:1/mission", "", ""},
                       {Q(name), "2030", ""}};
  Action("MnuOpenArchive")->trigger();
  expectAsItWas("archives");
  ASSERT_EQ(archives_.problems.size(), 4);
  EXPECT_EQ(archives_.problems[0], "no such archive: " + missing);
  EXPECT_EQ(archives_.problems[1], Q(data_ / "notes.txt") + ": not an archive: no SQLite database");
  // Only the start is compared: what follows the address is the reason the connection failed,
  // which can differ between systems.
  EXPECT_TRUE(archives_.problems[2].startsWith("postgresql://vormak@127.0.0.1:1/mission: "))
      << archives_.problems[2].toStdString();
  EXPECT_EQ(archives_.problems[3], Q(name) + ": no beacons in that range");
  EXPECT_FALSE(std::filesystem::exists(data_ / "typo.sqlite")) << "opening makes no archive";
  // When the dialog ends without a success, the status line carries the last refusal, here the
  // fourth.
  EXPECT_EQ(Status(), archives_.problems[3] + "; the table is as it was");

  // The one that loads replaces the table.
  archives_.answers = {{Q(name), "", ""}};
  Action("MnuOpenArchive")->trigger();
  EXPECT_EQ(w.Decoder().RecordCount(), 10);
}

TEST_F(WindowArchiveTest, ANewArchiveIsMadeOnlyByNewAndTakesFilesAtOnce) {
  const QString existing = Q(data_ / "old.sqlite");
  // Even an empty file counts as there already. It is read back below to show that the refusal did
  // not write to it.
  test::WriteFile(data_ / "old.sqlite", std::string());
  const QString made = Q(data_ / "new.sqlite");
  const QString log = WriteLog("pass.kss", KissLogOf(3, 500));
  archives_.answers = {{existing, "", ""}, {made, "", ""}};
  // Queued before the trigger, because making the archive leads straight on to choosing files
  // within the same action.
  chooser_.answers.push_back(QStringList{log});  // what Add Files offers next
  Action("MnuNewArchive")->trigger();
  ASSERT_EQ(archives_.problems.size(), 1);
  EXPECT_EQ(archives_.problems[0],
            existing + " is there already: File > Open Mission Archive\u2026 opens it");
  EXPECT_EQ(test::ReadFile(data_ / "old.sqlite"), "");
  // The three beacons are checked in the archive itself and then in the table, since either could
  // be filled without the other.
  EXPECT_EQ(Count(made.toStdString()), 3);
  EXPECT_EQ(Window().Decoder().RecordCount(), 3);
  EXPECT_TRUE(
      Status().startsWith(log + ": 3 beacons, 3 new, 0 heard before; " + made + ": 3 beacons"))
      << Status().toStdString();
}

TEST_F(WindowArchiveTest, AddsFilesToTheOpenArchiveAndShowsThemInTheRange) {
  // Written before the first Action call brings up the window, so the station name is in place
  // when the files are added.
  test::WriteFile(programFolder_ / "conf.ini", std::string("STATION=QX9ZZ\n"));
  Action("MnuAddToArchive")->trigger();
  EXPECT_EQ(Status(), "Open a mission archive first: File > Open Mission Archive\u2026");
  const std::string name = MakeArchive();
  // Empty ends leave the range open on both sides, so the added beacons belong to it and the table
  // grows from 10 to 13.
  archives_.answer = ArchiveRequest{Q(name), "", ""};
  Action("MnuOpenArchive")->trigger();
  ASSERT_EQ(Window().Decoder().RecordCount(), 10);
  const QString log = WriteLog("more.kss", KissLogOf(3, 1000));
  chooser_.answers.push_back(QStringList{log});
  Action("MnuAddToArchive")->trigger();
  EXPECT_TRUE(
      Status().startsWith(log + ": 3 beacons, 3 new, 0 heard before; " + Q(name) + ": 13 beacons"))
      << Status().toStdString();
  EXPECT_EQ(Window().Decoder().RecordCount(), 13);
  // The stations read back from the archive end with the configured name, after the A and B that
  // MakeArchive put there.
  EXPECT_EQ(Archive::Open(name, ArchiveAccess::Read)->Summary().stations.back().name, "QX9ZZ");
}

TEST_F(WindowArchiveTest, ALiveSessionAddsToTheOpenArchive) {
  const std::string name = MakeArchive();
  archives_.answer = ArchiveRequest{Q(name), "", ""};
  Action("MnuOpenArchive")->trigger();
  test::TestKissServer server;
  // The second member is the file to record to; left empty, the archive is the only place on disk
  // where this test looks for the beacons.
  Window().Connect({QString("127.0.0.1:%1").arg(server.Port()), ""});
  std::optional<test::ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  // Five beacons with uptimes 100 to 104, a millisecond apart. Each is preceded by a time frame,
  // which gives the beacon its time.
  for (int i = 100; i < 105; ++i) {
    client->Send(test::KissLog(
        {TimeFrame(kStart + 3600000 + static_cast<std::uint64_t>(i)),
         test::MissionBeacon().Set(56, {0, 0, 0, static_cast<std::uint8_t>(i)}).bytes()}));
  }
  // The archive is written while the event loop runs, so the count is polled until the 10 old and
  // 5 new beacons are all there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count(name) == 15; }, 10000))
      << "within a second of arriving: " << Count(name);
  Window().Disconnect();
  // The table belongs to the session: it shows the five live beacons, not the ten from the archive
  // they were added to.
  EXPECT_EQ(Window().Decoder().RecordCount(), 5);
}

// Whether the window's message log holds `text`.
bool Logged(const MainWindow& w, const QString& text) {
  for (const LoggedMessage& m : w.Messages().Messages()) {
    if (m.text == text) return true;
  }
  return false;
}

// A stream of `count` beacons a second apart, each after its time frame. The number fixes both the
// time and the uptime, so a call with (1, 2) followed by (3, 1) reads as one unbroken session. The
// uptime is a single byte here, so numbers should stay below 256.
test::Bytes LiveBeacons(int first, int count) {
  test::Bytes log;
  for (int i = first; i < first + count; ++i) {
    const test::Bytes one = test::KissLog(
        {TimeFrame(kStart + 3600000 + static_cast<std::uint64_t>(i) * 1000),
         test::MissionBeacon().Set(56, {0, 0, 0, static_cast<std::uint8_t>(i)}).bytes()});
    log.insert(log.end(), one.begin(), one.end());
  }
  return log;
}

// Opening an archive while a live session runs asks first: kept, the session
// goes on as it was; ended, the message log says so. Never a silent end.
TEST_F(WindowArchiveTest, OpeningAnArchiveDuringALiveSessionAsksAndSaysWhatFollowed) {
  const std::string name = MakeArchive();
  MainWindow& w = Window();
  test::TestKissServer server;
  const QString address = QString("127.0.0.1:%1").arg(server.Port());
  w.Connect({address, Q(data_ / "live.kss")});
  std::optional<test::ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  client->Send(LiveBeacons(1, 2));
  // Both beacons must be in the table before the archive is opened; otherwise the count after the
  // refusal would prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Decoder().RecordCount() == 2; }, 10000));

  // Declines the question, so the archive chosen in the dialog must not replace the session.
  messages_.answer = false;
  archives_.answer = ArchiveRequest{Q(name), "", ""};
  Action("MnuOpenArchive")->trigger();
  ASSERT_EQ(messages_.asked.size(), 1);
  EXPECT_TRUE(messages_.asked[0].startsWith("Live session: The live session with " + address +
                                            " is running. Showing " + Q(name) + " ends it"))
      << messages_.asked[0].toStdString();
  ASSERT_NE(w.Live(), nullptr) << "kept";
  EXPECT_TRUE(Action("MnuDisconnect")->isEnabled());
  EXPECT_EQ(w.Decoder().RecordCount(), 2);
  const QString kept = Q(name) + " is not shown: the live session with " + address + " goes on";
  EXPECT_TRUE(Logged(w, kept));
  // Beacon 3 is sent only after the refusal: its arrival shows that the connection still works,
  // not merely that the session object exists.
  client->Send(LiveBeacons(3, 1));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Decoder().RecordCount() == 3; }, 10000))
      << "the session goes on";

  // The archive request set above is still in place, so the same choice is made again and only the
  // reply differs.
  messages_.answer = true;
  Action("MnuOpenArchive")->trigger();
  EXPECT_EQ(w.Live(), nullptr);
  EXPECT_FALSE(Action("MnuDisconnect")->isEnabled());
  EXPECT_EQ(w.Decoder().RecordCount(), 10);
  EXPECT_TRUE(Logged(w, "the live session with " + address + " ended to show " + Q(name)));
  // The recording must be complete although the session was ended by opening an archive: three
  // beacons and a time frame for each make six frames.
  const std::string recorded = test::ReadFile(data_ / "live.kss");
  EXPECT_EQ(test::KissFrames(test::Bytes(recorded.begin(), recorded.end())).size(), 6u)
      << "all three beacons recorded, each after its time";
}

// A SQLite archive the window wrote a live session into holds the session in
// the file alone once the session ends, and nothing is left beside it once
// the window lets it go.
TEST_F(WindowArchiveTest, TheFileAloneHoldsTheSessionAndNoJournalIsLeftBehind) {
  const std::string name = MakeArchive();
  archives_.answer = ArchiveRequest{Q(name), "", ""};
  Action("MnuOpenArchive")->trigger();
  test::TestKissServer server;
  Window().Connect({QString("127.0.0.1:%1").arg(server.Port()), ""});
  std::optional<test::ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  client->Send(LiveBeacons(100, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count(name) == 15; }, 10000));
  // Copies the main file without anything SQLite keeps beside it. Beacons still only in the
  // write-ahead log would be missing from the copy and the count would fall short of 15. Each call
  // needs a new name, as copy_file fails if the target exists.
  const auto copyAlone = [&](const std::string& as) {
    std::filesystem::copy_file(name, data_ / as);
    return Count((data_ / as).string());
  };
  // Ending the session has to bring its beacons into the main file by itself, while the window
  // still has the archive open.
  Window().Disconnect();
  EXPECT_EQ(copyAlone("after-session.sqlite"), 15) << "the file alone, the window still reading it";
  window_.reset();  // Ctrl+Q
  // These are SQLite's write-ahead log and its shared-memory index; they should go when the last
  // connection closes.
  EXPECT_FALSE(std::filesystem::exists(name + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(name + "-shm"));
  EXPECT_EQ(copyAlone("after-exit.sqlite"), 15);
}

// Another archive opened closes the one before it the same way.
TEST_F(WindowArchiveTest, OpeningAnotherArchiveLeavesTheFirstWhole) {
  const std::string first = MakeArchive();
  archives_.answer = ArchiveRequest{Q(first), "", ""};
  Action("MnuOpenArchive")->trigger();
  ASSERT_TRUE(Window().Archive().IsOpen());
  // Three beacons added through the window give the first archive recent writes that closing it
  // must not lose.
  chooser_.answers.push_back({WriteLog("more.kss", KissLogOf(3))});
  Action("MnuAddToArchive")->trigger();
  ASSERT_EQ(Count(first), 13);
  const std::string second = (data_ / "second.sqlite").string();
  {
    auto archive = Archive::Open(second, ArchiveAccess::Create);
    Archive::Writer writer(*archive);
    writer.Add({BeaconOf(1), static_cast<std::int64_t>(kStart), "A", "a.kss"});
    writer.Commit();
  }
  archives_.answer = ArchiveRequest{Q(second), "", ""};
  // The window stays alive here, so the first archive has to be closed by the switch itself, not
  // by the window's end.
  Action("MnuOpenArchive")->trigger();
  ASSERT_EQ(Window().Decoder().RecordCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(first + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(first + "-shm"));
  std::filesystem::copy_file(first, data_ / "copy.sqlite");
  EXPECT_EQ(Count((data_ / "copy.sqlite").string()), 13);
}

// A PostgreSQL archive that cannot be reached when the session starts: its
// beacons wait, the status line and the message log say so, and they are
// all added once the server is back.
TEST_F(WindowArchiveTest, ALiveSessionWaitsForAnArchiveThatIsDownWhenItStarts) {
  test::TestPostgres postgres;
  const std::string uri = postgres.NewDatabase();
  {
    auto archive = Archive::Open(uri, ArchiveAccess::Create);
    Archive::Writer writer(*archive);
    // One beacon stored beforehand, which counts towards the total of six at the end.
    writer.Add({BeaconOf(1), static_cast<std::int64_t>(kStart), "A", "a.kss"});
    writer.Commit();
  }
  MainWindow& w = Window();
  archives_.answer = ArchiveRequest{Q(uri), "", ""};
  Action("MnuOpenArchive")->trigger();
  ASSERT_TRUE(w.Archive().IsOpen()) << Status().toStdString();
  // Stopped after the window has opened the archive but before the session connects, so the first
  // attempt to write already meets a dead server.
  postgres.Stop();
  test::TestKissServer server;
  w.Connect({QString("127.0.0.1:%1").arg(server.Port()), ""});
  std::optional<test::ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  client->Send(LiveBeacons(1, 4));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status().contains("4 beacons wait"); }, 10000))
      << Status().toStdString();
  bool said = false;
  for (const LoggedMessage& m : w.Messages().Messages()) {
    // The text between the address and the ending is the reason for the failure and is not
    // compared. The message must also be marked as a problem; one match anywhere in the log is
    // enough.
    said = said || (m.problem && m.text.startsWith(Q(uri) + ": ") &&
                    m.text.endsWith("; beacons wait until it can be written"));
  }
  EXPECT_TRUE(said) << "said at once, in the message log";
  postgres.Start();
  // With this one the total is 1 stored, 4 that waited and 1 sent after the restart. Live beacon 1
  // has the same uptime as the stored one but is an hour later, so it counts as a beacon of its
  // own.
  client->Send(LiveBeacons(5, 1));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Opening throws while the server is still coming up. That means "not yet" to the wait, so
        // the error is caught here and the condition is tried again.
        try {
          return Archive::Open(uri, ArchiveAccess::Read)->Summary().beacons == 6;
        } catch (const ArchiveError&) {
          return false;
        }
      },
      40000))
      << Status().toStdString();
  // Waited for separately, as the status line may change only after the last beacon can be read
  // from the database.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Status().contains("wait"); }, 5000))
      << Status().toStdString();
}

// Write CSV and Write TLM of a range read from an archive: beside an
// archive file, named after it and the range; for a database, in the folder
// of the last file opened. The status line names the file.
TEST_F(WindowArchiveTest, WritesExportsOfAnArchivesRangeNamedAfterItAndTheRange) {
  const std::string name = MakeArchive();
  // A date alone as the end means that whole day: the beacons from 10:19 are all loaded though
  // both ends read the same.
  archives_.answer = ArchiveRequest{Q(name), "2025-03-14", "2025-03-14"};
  Action("MnuOpenArchive")->trigger();
  ASSERT_EQ(Window().Decoder().RecordCount(), 10);
  Action("WriteCSVFile")->trigger();
  // The range starts and ends on one day, so the date appears once in the name.
  const std::filesystem::path csv = data_ / "mission-2025-03-14.csv";
  EXPECT_EQ(Status(), Q(csv) + " has been written");
  const std::string rows = test::ReadFile(csv);
  // Ten beacons give eleven lines, one more than there are records.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 11);

  test::TestPostgres postgres;
  const std::string uri = postgres.NewDatabase();
  {
    auto archive = Archive::Open(uri, ArchiveAccess::Create);
    Archive::Writer writer(*archive);
    writer.Add({BeaconOf(1), static_cast<std::int64_t>(kStart), "A", "a.kss"});
    writer.Commit();
  }
  // A folder apart from the fixture's data folder, so finding the export here shows that it
  // followed the last file opened and not the earlier archive.
  const test::TempDir logs;
  test::WriteFile(logs / "pass.kss", KissLogOf(2));
  OpenKiss({Q(logs / "pass.kss")});  // the last folder opened from
  archives_.answer = ArchiveRequest{Q(uri), "", ""};
  Action("MnuOpenArchive")->trigger();
  ASSERT_EQ(Window().Decoder().RecordCount(), 1) << Status().toStdString();
  // Drops the query, then keeps what follows the last slash: a path ending in /abc?x=y gives abc.
  // The range is open at both ends, so nothing is added to that name.
  const std::string path = uri.substr(0, uri.find('?'));
  const std::string database = path.substr(path.rfind('/') + 1);
  for (const char* extension : {".csv", ".tlm"}) {
    Action(std::string(extension) == ".csv" ? "WriteCSVFile" : "WriteTLMFile")->trigger();
    const std::filesystem::path written = logs / (database + extension);
    EXPECT_EQ(Status(), Q(written) + " has been written");
    EXPECT_TRUE(std::filesystem::exists(written)) << written;
  }
}

// Whatever brings a new table (an archive's range, a live session), the
// selector and the position box follow it at once.
TEST_F(WindowArchiveTest, TheSelectorAndPositionFollowEveryNewTable) {
  const std::string name = MakeArchive();
  MainWindow& w = Window();
  OpenKiss({WriteLog("big.kss", KissLogOf(40))});
  // Record 30 does not exist in the ten-record table that comes next, so a selector left where it
  // was would point past the end.
  MoveSelectorTo(30);
  auto* selector = Find<QScrollBar>("RecordSelector");
  archives_.answer = ArchiveRequest{Q(name), "", ""};
  Action("MnuOpenArchive")->trigger();
  // The selector comes to rest on the last record, and the uptime shown must be that record's, not
  // one left from the old table.
  EXPECT_EQ(Position(), "#10 / 10");
  EXPECT_EQ(selector->maximum(), 10);
  EXPECT_EQ(selector->value(), 10);
  EXPECT_EQ(Uptime(), "10");

  test::TestKissServer server;
  w.Connect({QString("127.0.0.1:%1").arg(server.Port()), ""});
  // The session starts with an empty table before anything is received; the position then reads 1
  // of 0.
  EXPECT_EQ(Position(), "#1 / 0");
  std::optional<test::ServerClient> client = server.Accept();
  ASSERT_TRUE(client);
  client->Send(LiveBeacons(1, 3));
  // No one moves the selector here: it has to keep up with the newest record as the beacons come
  // in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Position() == "#3 / 3"; }, 10000))
      << Position().toStdString();
  EXPECT_EQ(selector->maximum(), 3);
  EXPECT_EQ(selector->value(), 3);
}

TEST(ArchiveDialog, OffersQuickRangesAndTakesOnlyUsableOnes) {
  const test::TempDir dir;
  const std::string name = (dir / "mission.sqlite").string();
  {
    auto archive = Archive::Open(name, ArchiveAccess::Create);
    Archive::Writer writer(*archive);
    // The first beacon lies a day before the other two, which are 300 seconds apart. The day's gap
    // separates two passes, and the five minutes do not.
    writer.Add({BeaconOf(1), static_cast<std::int64_t>(kStart), "A", "a"});
    writer.Add({BeaconOf(2), static_cast<std::int64_t>(kStart) + 86400000, "A", "a"});
    writer.Add({BeaconOf(3), static_cast<std::int64_t>(kStart) + 86400000 + 300000, "A", "a"});
    writer.Commit();
  }
  std::vector<ArchiveRequest> tried;
  // std::exchange in the callback below hands this refusal out once and leaves nothing behind, so
  // the first attempt is refused and the second accepted.
  std::optional<QString> refusal = "mission.sqlite: no beacons in that range";
  ArchiveDialog dialog(ArchiveDialog::Purpose::Open, {QString::fromStdString(name), "2025", ""},
                       [&](const ArchiveRequest& request) {
                         tried.push_back(request);
                         return std::exchange(refusal, std::nullopt);
                       });
  dialog.show();
  // Lets the layout settle, since the field's width is measured next.
  QApplication::processEvents();
  const auto* archive = dialog.findChild<QLineEdit*>("Archive");
  EXPECT_LE(archive->fontMetrics().horizontalAdvance(archive->placeholderText()),
            archive->width() - 12)
      << "the hint whole";
  // Takes the second and third beacons as the last pass: it starts a day after kStart and ends 300
  // seconds later, at 10:24:21.
  dialog.LastPass();
  EXPECT_EQ(dialog.Request().from, "2025-03-15 10:19:21");
  EXPECT_EQ(dialog.Request().to, "2025-03-15 10:24:21");
  dialog.Everything();
  EXPECT_EQ(dialog.Request().from, "");
  dialog.LastHours(24);
  // Only the distance between the ends is checked, in seconds: 24 hours are 86400.
  EXPECT_EQ(ParseUtcText(dialog.Request().to.toStdString()).value() -
                ParseUtcText(dialog.Request().from.toStdString()).value(),
            86400);
  const auto* problem = dialog.findChild<QLabel*>("Problem");
  // There is no month 13, so the dialog must refuse by its own check, without calling the
  // callback.
  dialog.findChild<QLineEdit*>("From")->setText("2025-13");
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(problem->text().startsWith("From takes a UTC time")) << problem->text().toStdString();
  dialog.findChild<QLineEdit*>("From")->setText("2025-03");
  // From is valid again by now, so the refusal is due to the archive field alone. The message must
  // not repeat the password from the address.
  dialog.findChild<QLineEdit*>("Archive")->setText("postgresql://op:secret@db/mission");
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(problem->text().contains("secret"));
  dialog.findChild<QLineEdit*>("Archive")->setText(QString::fromStdString(name));
  // Checked before the next accept, which is the first that should reach the callback.
  EXPECT_TRUE(tried.empty()) << "nothing unusable is tried";
  // What the attempt refuses keeps the dialog open, saying why.
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Problem(), "mission.sqlite: no beacons in that range");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(tried.size(), 2u);
  // The second attempt carries the range as edited in the dialog, not the "2025" it was opened
  // with.
  EXPECT_EQ(tried[1].from, "2025-03");
}

}  // namespace
}  // namespace vormak
