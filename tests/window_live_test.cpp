// The window as a live client of a KISS TCP server of our own.

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include "export/csv_export.h"
#include "input/kiss_reader.h"
#include "tests/window_live_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/dialogs/connect_dialog.h"
#include "ui/dialogs/passes_dialog.h"
#include "ui/window/live_connection.h"

namespace vormak {
namespace {

// Runs a live window against a loopback KISS server, from connecting through received beacons, a
// lost link and retry, to disconnecting, and also checks the connect dialog by itself. Most tests
// set the answer the connect dialog will give, trigger the menu action and accept the window's
// socket; others call Connect directly. Bytes sent by the test reach the window only while its
// events run, so a wait on the status text or the record count comes before the immediate checks
// on selector, chart and table. Sessions end by the menu, by opening files or by closing the
// window.
TEST_F(WindowLiveTest, ConnectsFollowsTheNewestRecordAndReconnects) {
  MainWindow& w = Window();
  OpenKiss({WriteLog("old.kss", KissLogOf(4))});
  const QString recording = Q(data_ / "pass.kss");
  connections_.answer = ConnectRequest{QString::fromStdString(Server()), recording};
  Action("MnuConnect")->trigger();

  // As an open command: the table is emptied, the recording is the input.
  EXPECT_EQ(w.Decoder().RecordCount(), 0);
  EXPECT_EQ(w.CurrentInput(), recording);
  EXPECT_TRUE(Action("MnuDisconnect")->isEnabled());
  // The checks above need no server side: the table and the input change within the trigger
  // itself, before the connection is accepted.
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);
  const QString connected = QString::fromStdString("connected to " + Server());
  StatusIs(connected + ", 0 beacons");

  // An empty table: the selector follows the newest record.
  client->Send(KissLogOf(3, 100), 50);
  // This wait is also the barrier for the plain checks after it. The beacons of a batch are one
  // second apart from 10:10:10, so three end at 10:10:12, and their uptimes run 100, 101, 102.
  StatusIs(connected + ", 3 beacons, last 10:10:12");
  EXPECT_EQ(Position(), "#3 / 3");
  EXPECT_EQ(Uptime(), "102");
  // Moved back by the user, it stays where it was put.
  MoveSelectorTo(1);
  client->Send(KissLogOf(2, 200));
  // The count adds up over the batches, 3 + 2 = 5, but the time is that of the newest record, the
  // second of its own batch, so it goes back to 10:10:11.
  StatusIs(connected + ", 5 beacons, last 10:10:11");
  EXPECT_EQ(Position(), "#1 / 5");
  EXPECT_EQ(Uptime(), "100");
  // On the last record again, it follows again.
  MoveSelectorTo(5);
  client->Send(KissLogOf(1, 300));
  StatusIs(connected + ", 6 beacons, last 10:10:10");
  EXPECT_EQ(Position(), "#6 / 6");
  EXPECT_EQ(w.Chart()->Shown().rowCount, 6);

  // The server goes away in the middle of a frame, then comes back.
  client->Send(Bytes{kFend, 1, 2, 3});
  client->Close();
  StatusIs(QString::fromStdString("connection to " + Server() +
                                  " lost: closed by the server; trying again in 1 s"));
  // The listening socket outlives the closed client, so the window's retry reaches the same port
  // and is accepted as a new connection.
  client = Accept();
  ASSERT_TRUE(client);
  StatusIs(connected + ", 6 beacons, last 10:10:10");
  client->Send(KissLogOf(1, 400));
  StatusIs(connected + ", 7 beacons, last 10:10:10");
  EXPECT_EQ(Uptime(), "400");

  Action("MnuDisconnect")->trigger();
  EXPECT_EQ(w.Live(), nullptr);
  // Read without waiting, because disconnecting finishes inside the trigger. The total of 7 spans
  // both connections of the session.
  EXPECT_EQ(Status(), QString::fromStdString("disconnected from " + Server() + ", 7 beacons"));
  EXPECT_FALSE(Action("MnuDisconnect")->isEnabled());

  // The recording reads back to the window's table, and the exports go beside it.
  BeaconDecoder readBack;
  ASSERT_FALSE(ReadKissFile(recording.toStdString(), readBack));
  // Comparing the CSV texts compares the two tables through the catalogue's columns, so a beacon
  // that was shown but not recorded, or recorded twice, makes them differ.
  EXPECT_EQ(CsvExportText(readBack, CatalogueCaptions(), '.'),
            CsvExportText(w.Decoder(), CatalogueCaptions(), '.'));
  Action("WriteCSVFile")->trigger();
  EXPECT_EQ(Status(), Q(data_ / "pass.csv") + " has been written");
}

TEST_F(WindowLiveTest, ThePassListFollowsTheSessionItsPassInProgress) {
  MainWindow& w = Window();
  connections_.answer = ConnectRequest{QString::fromStdString(Server()), Q(data_ / "pass.kss")};
  Action("MnuConnect")->trigger();
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);
  const QString connected = QString::fromStdString("connected to " + Server());
  client->Send(KissLogOf(3, 100));
  StatusIs(connected + ", 3 beacons, last 10:10:12");
  Action("MnuPasses")->trigger();
  // Found by object name among the window's children. The dialog stays open for the rest of the
  // test, so the same table pointer shows whether the list is refreshed in place.
  auto* dialog = w.findChild<PassesDialog*>("PassesDialog");
  ASSERT_NE(dialog, nullptr);
  QTableWidget* table = dialog->Table();
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_TRUE(table->item(0, 2)->text().endsWith(" (in progress)"))
      << table->item(0, 2)->text().toStdString();
  EXPECT_EQ(table->item(0, 4)->text(), "3");
  client->Send(KissLogOf(2, 200));
  StatusIs(connected + ", 5 beacons, last 10:10:11");
  // Still one row: the second batch joins the pass in progress, whose beacon count goes from 3 to
  // 5, instead of starting another.
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 4)->text(), "5") << "the list follows the session";
}

TEST_F(WindowLiveTest, ProposesTheLastServerAndANewRecordingBesideTheLastOne) {
  Action("MnuConnect")->trigger();  // cancelled: nothing changes
  ASSERT_EQ(connections_.proposed.size(), 1u);
  EXPECT_EQ(connections_.proposed[0].server, "localhost:8001");
  // The folder is escaped because a path may hold characters that mean something in a pattern. The
  // name must end in eight digits, a hyphen and six digits, as in vormak-20251214-010345.kss.
  const QRegularExpression fresh("^" + QRegularExpression::escape(Q(documents_.path())) +
                                 "/vormak-\\d{8}-\\d{6}\\.kss$");
  EXPECT_TRUE(fresh.match(connections_.proposed[0].recording).hasMatch())
      << connections_.proposed[0].recording.toStdString();
  EXPECT_EQ(Window().Live(), nullptr);
  EXPECT_EQ(Window().CurrentInput(), "");

  // The folder has to exist before connecting, since a recording that cannot be opened starts no
  // session.
  std::filesystem::create_directory(data_ / "passes");
  connections_.answer = ConnectRequest{"[::1]:8100", Q(data_ / "passes" / "a.kss")};
  Action("MnuConnect")->trigger();
  // Nobody is accepted at this address: the settings are kept whether or not the connection
  // succeeds.
  Action("MnuDisconnect")->trigger();
  // Kept for the next run in the user's conf.ini.
  const std::string conf = test::ReadFile(settingsFolder_ / "conf.ini");
  EXPECT_NE(conf.find("KISS_SERVER=[::1]:8100\n"), std::string::npos) << conf;
  EXPECT_NE(conf.find("RECORDING_FOLDER=" + (data_ / "passes").string() + "\n"), std::string::npos)
      << conf;

  // Destroying the window makes the next action work on a new one, which can know the last server
  // and folder only from the saved settings. The fixture keeps the list of proposals, so the new
  // window's is the third, at index 2.
  window_.reset();
  Action("MnuConnect")->trigger();
  ASSERT_EQ(connections_.proposed.size(), 3u);
  EXPECT_EQ(connections_.proposed[2].server, "[::1]:8100");
  EXPECT_TRUE(connections_.proposed[2].recording.startsWith(Q(data_ / "passes") + "/vormak-"));
}

TEST_F(WindowLiveTest, OpeningFilesOrClosingTheWindowEndsTheSession) {
  MainWindow& w = Window();
  w.Connect({QString::fromStdString(Server()), Q(data_ / "a.kss")});
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);
  client->Send(KissLogOf(2));
  // The records must be in the table before the files are opened, so that the 5 found afterwards
  // shows a replaced table and not 2 + 5 = 7.
  ASSERT_TRUE(Eventually([&] { return w.Decoder().RecordCount() == 2; }));
  OpenKiss({WriteLog("b.kss", KissLogOf(5))});
  EXPECT_EQ(w.Live(), nullptr);
  EXPECT_EQ(w.Decoder().RecordCount(), 5);
  EXPECT_EQ(w.CurrentInput(), Q(data_ / "b.kss"));

  w.Connect({QString::fromStdString(Server()), Q(data_ / "a.kss")});
  // The session exists as soon as Connect returns, before the server has accepted anything, so
  // closing the window here ends one that is still connecting.
  ASSERT_NE(w.Live(), nullptr);
  w.close();
  EXPECT_EQ(w.Live(), nullptr);
}

TEST_F(WindowLiveTest, SaysWhenTheRecordingCannotBeOpenedAndKeepsTheTable) {
  MainWindow& w = Window();
  OpenKiss({WriteLog("a.kss", KissLogOf(3))});
  // The folder is deliberately not created. The failure must come before the table is emptied,
  // which is why the 3 records loaded above are still there at the end.
  const QString recording = Q(data_ / "missing" / "r.kss");
  w.Connect({QString::fromStdString(Server()), recording});
  EXPECT_EQ(w.Live(), nullptr);
  EXPECT_EQ(Status(), recording + " could not be written: No such file or directory");
  EXPECT_EQ(w.Decoder().RecordCount(), 3);
}

TEST_F(WindowLiveTest, SaysWhileItCannotConnectAndWhenItWillTryAgain) {
  const int port = test::FreePort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  Window().Connect({QString::fromStdString(address), ""});
  StatusIs(QString::fromStdString("cannot connect to " + address +
                                  ": Connection refused; trying again in 1 s"));
  // The second refusal doubles the wait from 1 s to 2 s. Both texts are passing states, so they
  // are waited for in the order they appear.
  StatusIs(QString::fromStdString("cannot connect to " + address +
                                  ": Connection refused; trying again in 2 s"));
  EXPECT_EQ(Window().CurrentInput(), "") << "no recording, no input";
}

TEST(ConnectDialog, TakesOnlyAUsableServer) {
  ConnectDialog dialog({"localhost:8001", "/tmp/r.kss"});
  auto* server = dialog.findChild<QLineEdit*>("KissServer");
  auto* problem = dialog.findChild<QLabel*>("Problem");
  ASSERT_TRUE(server && problem);
  server->setText("localhost");
  dialog.accept();
  // A refused accept leaves the dialog's result as it was, and the reason appears in the label
  // instead.
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  // The dialog is not shown in this test, so isVisible would be false for the label in either
  // case; isHidden tells whether the label itself was hidden.
  EXPECT_FALSE(problem->isHidden());
  EXPECT_TRUE(problem->text().contains("needs a port")) << problem->text().toStdString();
  server->setText(" station:8100 ");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The spaces typed around the address are trimmed from the request, while the recording path
  // given to the constructor comes back unchanged.
  EXPECT_EQ(dialog.Request().server, "station:8100");
  EXPECT_EQ(dialog.Request().recording, "/tmp/r.kss");
}

}  // namespace
}  // namespace vormak
