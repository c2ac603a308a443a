// A live alarm as the desktop receives it: run under dbus-run-session, the
// window's notifications are watched on the session bus with dbus-monitor.

#include <QProcess>

#include "tests/window_live_fixture.h"
#include "ui/platform/qt_platform_services.h"

namespace vormak {
namespace {

class WindowNotifyTest : public WindowLiveTest {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
      GTEST_SKIP() << "needs a session bus: run under dbus-run-session";
    }
    notifier_ = &desktop_;
    monitor_.setProgram("dbus-monitor");
    monitor_.setArguments(
        {"--session", "type='method_call',interface='org.freedesktop.Notifications'"});
    monitor_.start();
    ASSERT_TRUE(monitor_.waitForStarted());
    // It says it is watching with the bus's greeting to it.
    ASSERT_TRUE(Eventually([&] { return Watched().contains("NameAcquired"); }));
  }
  void TearDown() override {
    monitor_.terminate();
    monitor_.waitForFinished();
  }
  QString Watched() {
    seen_ += QString::fromUtf8(monitor_.readAllStandardOutput());
    return seen_;
  }

  QtNotifier desktop_;
  QProcess monitor_;
  QString seen_;
};

TEST_F(WindowNotifyTest, ALiveAlarmReachesTheDesktopOncePerRaising) {
  test::WriteFile(settingsFolder_.path() / "limits.ini",
                  std::string("5 = warning ..3, critical ..5, after 2\n"));
  MainWindow& w = Window();
  connections_.answer = ConnectRequest{QString::fromStdString(Server()), Q(data_ / "live.kss")};
  Action("MnuConnect")->trigger();
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);

  client->Send(KissLogOf(6));  // uptime 1..6: warning raised at 5, critical only once
  const QString body =
      "string \"ALARM warning: System Uptime 5 sec, above warning high 3 at 2024-12-11 "
      "10:10:14\"";
  EXPECT_TRUE(Eventually([&] { return Watched().contains(body); })) << Watched().toStdString();
  client->Send(KissLogOf(3, 1));  // back in limits: the alarm cleared, nothing to notify
  ASSERT_TRUE(Eventually([&] { return w.Decoder().RecordCount() == 9; }));
  QTest::qWait(200);  // what the bus had yet to pass on
  EXPECT_EQ(Watched().count("member=Notify"), 1) << Watched().toStdString();
  EXPECT_TRUE(Watched().contains("string \"VORMAK-1 alarm\""));
  w.Disconnect();
}

}  // namespace
}  // namespace vormak
