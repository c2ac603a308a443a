// Limits in the window: value boxes in their level's colour, the chart's
// bounds and levels, the alarms list, the limits editor and live alarms.

#include "ui/window/window_limits.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "tests/window_live_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/form_look.h"
#include "ui/dialogs/limit_dialogs.h"

namespace vormak {
namespace {

// Uptime (channel 5) counts 1..7, then 1 again: in limits up to 3, warning
// at 4 and 5, critical at 6 and 7, back in at 8. Battery Mode (22) is 3,
// "nominal", below its critical band.
const char* const kLimits =
    "# uptime\n"
    "5 = warning ..3, critical ..5, after 2\n"
    "22 = critical 4..4\n";

class WindowLimitsTest : public WindowLiveTest {
 protected:
  void WriteLimits(const std::string& text) {
    test::WriteFile(settingsFolder_.path() / "limits.ini", text);
  }
  MainWindow& Loaded() {
    WriteLimits(kLimits);
    MainWindow& w = Window();
    Bytes log = KissLogOf(7);
    const Bytes back = KissLogOf(1);
    log.insert(log.end(), back.begin(), back.end());
    input_ = WriteLog("pass.kss", log);
    OpenKiss({input_});
    return w;
  }
  // The box's own colour, away from its text and frame.
  QColor BoxColour(int channel) {
    const QImage image = Box(channel)->grab().toImage();
    return image.pixelColor(image.width() - 4, image.height() - 4);
  }
  QString UserLimits() {
    return QString::fromStdString(test::ReadFile(settingsFolder_.path() / "limits.ini"));
  }
  QString input_;
};

TEST_F(WindowLimitsTest, ValueBoxesShowTheirLevelInColourMarkAndWords) {
  MainWindow& w = Loaded();
  w.SelectChannel(0);  // channel 5 not selected: its colour is the level's alone

  struct Case {
    int record;
    QColor colour;
    QString text;
    QString description;
  };
  for (const Case& c : {
           Case{3, kOtherBox, "3", ""},
           Case{4, kWarningBox, "\u25B2 4", "System Uptime 4 sec, above warning high 3"},
           Case{6, kCriticalBox, "\u25B2 6", "System Uptime 6 sec, above critical high 5"},
       }) {
    SCOPED_TRACE(c.record);
    MoveSelectorTo(c.record);
    EXPECT_EQ(BoxColour(5), c.colour);
    EXPECT_EQ(Box(5)->text(), c.text);
    EXPECT_EQ(Box(5)->accessibleDescription(), c.description);
    EXPECT_EQ(Box(5)->toolTip(), c.description);
  }

  // A value name keeps its tool tip, the limit said after it; the status
  // counts the record's channels out of limits.
  EXPECT_EQ(Box(22)->text(), "\u25BC 3");
  EXPECT_EQ(Box(22)->toolTip(), "nominal\nBattery Mode 3, below critical low 4");
  EXPECT_EQ(Status(), input_ + "; 2 channels out of limits");
  MoveSelectorTo(1);
  EXPECT_EQ(Status(), input_ + "; 1 channel out of limits");

  // Selected and out of limits: the level's colour inside a frame of the
  // selection's colour.
  w.SelectChannel(22);
  EXPECT_EQ(BoxColour(22), kCriticalBox);
  const QImage image = Box(22)->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor(0, 0, 128));
}

TEST_F(WindowLimitsTest, AnotherIdentifiersBeaconIsShownButNotChecked) {
  WriteLimits("8 = warning 7.70..8.4\n");
  MainWindow& w = Window();
  const QString log =
      WriteLog("mixed.kss",
               test::IdentifiedBeaconLog({{"VORMAK-1", 7695}, {"OTHERSAT", 9000}}, 1741947561000));
  OpenKiss({log});
  ASSERT_EQ(w.Decoder().RecordCount(), 2) << "every beacon is decoded";
  EXPECT_EQ(Status(), log +
                          ": 1 beacon carries another identifier than VORMAK-1 (OTHERSAT); 1 "
                          "channel out of limits");
  w.SelectChannel(0);
  EXPECT_EQ(Box(8)->text(), "\u25BC 7.695") << "7.695 is below 7.70 as it is shown";
  EXPECT_EQ(BoxColour(8), kWarningBox);
  MoveSelectorTo(2);
  EXPECT_EQ(Box(8)->text(), "9");
  EXPECT_EQ(BoxColour(8), kOtherBox) << "another's beacon shows no limit colour";
  w.SelectChannel(8);
  EXPECT_EQ(w.Chart()->BarsOfLevel(1)->data()->size(), 1) << "only ours at its level";
  Action("MnuAlarms")->trigger();
  auto* alarms = w.Limits().AlarmsList()->findChild<QTableWidget*>("Alarms");
  ASSERT_EQ(alarms->rowCount(), 1);
  EXPECT_EQ(alarms->item(0, 1)->text(), "1");

  // Opened with a file of ours read after it, the file that holds them is
  // named, not the last one read.
  const QString other = WriteLog(
      "other.kss", test::IdentifiedBeaconLog({{"OTHERSAT", 9000}, {"VMK", 9000}}, 1741947561000));
  const QString small =
      WriteLog("small.kss", test::IdentifiedBeaconLog({{"VORMAK-1", 8000}}, 1741947761000));
  OpenKiss({small, other});
  EXPECT_EQ(Status(), small + "; " + other +
                          ": 2 beacons carry another identifier than VORMAK-1 (OTHERSAT, VMK)");
}

TEST_F(WindowLimitsTest, TheReportNamesTheShownRecordsChannelsOutOfLimits) {
  Loaded();
  MoveSelectorTo(4);
  Action("WriteTLMFile")->trigger();
  const std::string report = test::ReadFile(data_ / "pass.tlm");
  const std::size_t section = report.find("\r\nOut of limits:\r\n");
  ASSERT_NE(section, std::string::npos) << report;
  EXPECT_EQ(report.substr(section),
            "\r\nOut of limits:\r\n"
            "System Uptime                   4         sec       above warning high 3\r\n"
            "Battery Mode                    3                   below critical low 4\r\n");
}

TEST_F(WindowLimitsTest, WithoutLimitsNothingChanges) {
  MainWindow& w = Window();
  const QString input = WriteLog("pass.kss", KissLogOf(7));
  OpenKiss({input});
  w.SelectChannel(0);
  MoveSelectorTo(7);
  EXPECT_EQ(BoxColour(5), kOtherBox);
  EXPECT_EQ(Box(5)->text(), "7");
  EXPECT_EQ(Box(22)->toolTip(), "nominal");
  EXPECT_EQ(Status(), input);
  w.SelectChannel(5);
  EXPECT_EQ(w.Chart()->BarsOfLevel(0)->data()->size(), 7);
  EXPECT_TRUE(w.Chart()->BoundsShown().isEmpty());
}

TEST_F(WindowLimitsTest, TheChartShowsTheBoundsAndEachValueAtItsLevel) {
  MainWindow& w = Loaded();
  w.SelectChannel(5);
  const TrendChart& chart = *w.Chart();
  EXPECT_EQ(chart.BarsOfLevel(0)->data()->size(), 4);  // 1, 2, 3 and the last
  EXPECT_EQ(chart.BarsOfLevel(1)->data()->size(), 2);
  EXPECT_EQ(chart.BarsOfLevel(2)->data()->size(), 2);
  EXPECT_EQ(chart.BarsOfLevel(2)->data()->at(0)->key, 6);
  QVector<double> bounds = chart.BoundsShown();
  std::sort(bounds.begin(), bounds.end());
  EXPECT_EQ(bounds, (QVector<double>{3, 5}));
}

// More records than pixels: a column's least and greatest value are drawn,
// each at its own level, never at the level of another value it shares the
// column with. 8.08 V is in limits beside a 6.7 V excursion.
TEST_F(WindowLimitsTest, AReducedChartDrawsEachPointAtItsOwnValuesLevel) {
  WriteLimits("8 = warning 7.2..8.4, critical 6.8..8.6\n");
  MainWindow& w = Window();
  std::vector<test::PlantedBeacon> beacons;
  for (int i = 0; i < 4000; ++i) {
    const int mv = i == 2000 ? 6700 : i == 1000 ? 7100 : i % 2 == 0 ? 8080 : 7900;
    beacons.push_back({1741947561000 + static_cast<std::uint64_t>(i) * 1000, mv, 0});
  }
  OpenKiss({WriteLog("sag.kss", test::PlantedBeaconLog(beacons))});
  w.SelectChannel(8);
  const TrendChart& chart = *w.Chart();
  const auto levelOf = [](double volts) {
    return volts < 6.8 || volts > 8.6 ? 2 : volts < 7.2 || volts > 8.4 ? 1 : 0;
  };
  for (const bool timeAxis : {false, true}) {
    if (timeAxis) Action("MnuTimeAxis")->trigger();
    for (const bool line : {true, false}) {
      SCOPED_TRACE(std::string(timeAxis ? "time" : "records") + (line ? ", line" : ", bars"));
      if (line) QTest::mouseClick(Find<QCheckBox>("BarsCheck"), Qt::LeftButton);
      ASSERT_EQ(chart.Shown().style, line ? ChartData::Style::Line : ChartData::Style::Bars);
      ASSERT_GT(chart.Shown().rowCount, chart.axisRect()->width()) << "reduced";
      std::vector<double> marked[3];
      for (int level = 0; level < 3; ++level) {
        const auto check = [&](auto* series) {
          for (auto point = series->data()->constBegin(); point != series->data()->constEnd();
               ++point) {
            if (point->mainValue() == 0) continue;  // the foot of a bar
            EXPECT_EQ(levelOf(point->mainValue()), level) << point->mainValue();
            marked[level].push_back(point->mainValue());
          }
        };
        check(chart.BarsOfLevel(level));
        if (level > 0) check(chart.MarksOfLevel(level));
      }
      if (line) {
        EXPECT_EQ(marked[2], std::vector<double>{6.7}) << "the excursion is marked, alone";
        EXPECT_EQ(marked[1], std::vector<double>{7.1});
      }
      if (line) QTest::mouseClick(Find<QCheckBox>("BarsCheck"), Qt::LeftButton);
    }
  }
}

TEST_F(WindowLimitsTest, TheAlarmsListGoesToTheChosenRecord) {
  MainWindow& w = Loaded();
  Action("MnuAlarms")->trigger();
  auto* list = w.Limits().AlarmsList();
  ASSERT_NE(list, nullptr);
  auto* table = list->findChild<QTableWidget*>("Alarms");
  ASSERT_NE(table, nullptr);
  // After 2 records in a row: warning raised at 5, critical at 7, cleared at
  // 8; Battery Mode raised at once and never cleared.
  QStringList rows;
  for (int row = 0; row < table->rowCount(); ++row) {
    QStringList cells;
    for (int column = 1; column < table->columnCount(); ++column) {
      cells << table->item(row, column)->text();
    }
    rows << cells.join(" | ");
  }
  EXPECT_EQ(rows, (QStringList{
                      "1 | Battery Mode | 3 | critical raised | low",
                      "5 | System Uptime | 5 sec | warning raised | high",
                      "7 | System Uptime | 7 sec | critical raised | high",
                      "8 | System Uptime | 1 sec | critical cleared | high",
                  }));
  EXPECT_EQ(table->item(1, 0)->text(), "2024-12-11 10:10:14");

  // The list opens wide enough for all its columns.
  list->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
  EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "no column out of view";

  // Choosing an alarm selects its channel and its record.
  w.SelectChannel(8);
  emit table->cellActivated(2, 0);
  EXPECT_EQ(Position(), "#7 / 8");
  EXPECT_EQ(w.Chart()->MarkedRecord(), 7);
  EXPECT_EQ(w.SelectedChannel(), 5);
  EXPECT_EQ(w.Chart()->Shown().channel, 5);
  EXPECT_TRUE(Find<QRadioButton>("ChannelOption_5")->isChecked());
}

// Whole on the screen they open on, so that their buttons can be reached:
// run again on a 640x480 screen (small-screen.json) as well.
TEST_F(WindowLimitsTest, ItsDialogsOpenWholeOnTheScreen) {
  MainWindow& w = Loaded();
  Action("MnuLimits")->trigger();
  Action("MnuAlarms")->trigger();
  w.ShowPasses();
  w.ShowMessages();
  for (const char* name : {"LimitsDialog", "AlarmsDialog", "PassesDialog", "MessagesDialog"}) {
    auto* dialog = w.findChild<QDialog*>(name);
    ASSERT_NE(dialog, nullptr) << name;
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << name;
    const QSize screen = dialog->screen()->availableGeometry().size();
    EXPECT_LE(dialog->frameGeometry().width(), screen.width()) << name;
    EXPECT_LE(dialog->frameGeometry().height(), screen.height()) << name;
    dialog->close();
  }
}

TEST_F(WindowLimitsTest, TheEditorRewritesOnlyTheChangedLines) {
  MainWindow& w = Loaded();
  WriteLimits(
      "# my limits\n5 = warning ..3, critical ..5, after 2  # uptime\n22 = critical 4..4\n");
  Action("MnuLimits")->trigger();  // reads nothing again: shows what is in force
  auto* editor = w.Limits().Editor();
  ASSERT_NE(editor, nullptr);
  auto* table = editor->findChild<QTableWidget*>("Limits");
  ASSERT_EQ(table->rowCount(), kChannelCount);
  EXPECT_EQ(table->item(5, 2)->text(), "3");
  EXPECT_EQ(table->item(5, 5)->text(), "2");

  Action("MnuAlarms")->trigger();
  auto* alarms = w.Limits().AlarmsList()->findChild<QTableWidget*>("Alarms");
  EXPECT_EQ(alarms->item(0, 2)->text(), "Battery Mode");
  EXPECT_EQ(Status(), input_ + "; 1 channel out of limits");

  // Battery Mode's band widened, Battery Volt given one, uptime as it was.
  table->item(22, 3)->setText("3");
  table->item(8, 1)->setText("7.2");
  table->item(8, 2)->setText("8.4");
  editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  EXPECT_EQ(UserLimits(),
            "# my limits\n5 = warning ..3, critical ..5, after 2  # uptime\n"
            "22 = critical 3..4\n8 = warning 7.2..8.4\n");
  // The window follows at once, the selector where it stood: the count,
  // the boxes and the list of alarms.
  EXPECT_EQ(Position(), "#1 / 8");
  EXPECT_EQ(Status(), input_ + "; 1 channel out of limits");
  EXPECT_EQ(Box(8)->text(), "\u25BC 0");
  EXPECT_EQ(Box(22)->text(), "3");
  alarms = w.Limits().AlarmsList()->findChild<QTableWidget*>("Alarms");
  EXPECT_EQ(alarms->item(0, 2)->text(), "Battery Volt") << "Battery Mode's alarm is gone";
  // In force at once: Battery Mode is in limits now, Battery Volt not.
  MoveSelectorTo(1);
  EXPECT_EQ(Box(22)->text(), "3");
  EXPECT_EQ(Box(8)->text(), "\u25BC 0");
  EXPECT_EQ(Status(), input_ + "; 1 channel out of limits");
}

// The derived channels have rows of their own, written by key; a cell it
// cannot read says what it expected.
TEST_F(WindowLimitsTest, TheEditorListsTheDerivedChannelsAndSaysWhatACellShouldHold) {
  test::WriteFile(settingsFolder_.path() / "derived.ini",
                  test::ReadFile(test::DataPath("samples/derived.ini")));
  MainWindow& w = Loaded();
  Action("MnuLimits")->trigger();
  auto* editor = qobject_cast<LimitsDialog*>(w.Limits().Editor());
  ASSERT_NE(editor, nullptr);
  auto* table = editor->Table();
  ASSERT_EQ(table->rowCount(), kChannelCount + 3);
  EXPECT_EQ(table->item(43, 0)->text(), "43 Battery Power");
  EXPECT_EQ(table->item(43, 6)->text(), "W");
  EXPECT_EQ(table->item(45, 0)->text(), "45 Time Since Reset");

  table->item(8, 1)->setText("8,3");
  table->item(43, 5)->setText("1.5");
  auto* save = editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
  save->click();
  EXPECT_EQ(editor->MarkedCells(), (std::vector<std::pair<int, int>>{{8, 1}, {43, 5}}));
  EXPECT_EQ(table->item(8, 1)->toolTip(),
            "8 Battery Volt: \"8,3\": write the range as LOW..HIGH, with a point for decimals");
  EXPECT_EQ(table->item(43, 5)->toolTip(),
            "43 Battery Power: \"1.5\": write how many records in a row, a whole number from 1");
  EXPECT_EQ(UserLimits(), kLimits) << "nothing saved";

  table->item(8, 1)->setText("8.3");
  table->item(43, 5)->setText("");
  table->item(43, 2)->setText("12");
  save->click();
  EXPECT_TRUE(editor->MarkedCells().empty());
  EXPECT_EQ(UserLimits(), QString(kLimits) + "8 = warning 8.3..\nbattery_power = warning ..12\n");
  ASSERT_TRUE(w.Limits().Limits()[43].has_value());
}

TEST_F(WindowLimitsTest, TheEditorSavesAllOrNothing) {
  MainWindow& w = Loaded();
  w.show();
  Action("MnuLimits")->trigger();
  auto* editor = qobject_cast<LimitsDialog*>(w.Limits().Editor());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
  auto* table = editor->Table();
  // A good edit above a bad row, a cell that is no number below it.
  table->item(8, 1)->setText("7.2");
  table->item(9, 1)->setText("9");
  table->item(9, 2)->setText("1");
  table->item(28, 5)->setText("two");
  auto* save = editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
  save->click();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(UserLimits(), kLimits) << "nothing written, not even the good edit";
  EXPECT_FALSE(w.Limits().Limits()[8].has_value());
  EXPECT_EQ(editor->MarkedCells(), (std::vector<std::pair<int, int>>{{9, 1}, {9, 2}, {28, 5}}));
  EXPECT_FALSE(table->item(28, 5)->icon().isNull());
  const QLabel* problem = editor->findChild<QLabel*>("Problem");
  EXPECT_TRUE(problem->isVisibleTo(editor));
  EXPECT_EQ(problem->text(),
            "9 Battery Curr: the band's low 9 lies above its high 1 (and 1 more rows; nothing "
            "was saved)");
  QTest::qWait(50);  // the layout makes room for the line
  EXPECT_FALSE(problem->geometry().intersects(table->geometry()))
      << "the problem stands beside the table, not over it: " << problem->geometry().y() << "+"
      << problem->geometry().height() << " vs " << table->geometry().y() << "+"
      << table->geometry().height() << " in " << editor->height();

  // Mended, it saves; a cell mended is no longer marked.
  table->item(9, 2)->setText("10");
  table->item(28, 5)->setText("2");
  table->item(28, 1)->setText("0");
  save->click();
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(UserLimits(), QString(kLimits) +
                              "8 = warning 7.2..\n9 = warning 9..10\n"
                              "28 = warning 0.., after 2\n");

  // Cancel writes nothing.
  Action("MnuLimits")->trigger();
  editor = qobject_cast<LimitsDialog*>(w.Limits().Editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->MarkedCells().empty());
  editor->Table()->item(0, 1)->setText("1");
  editor->reject();
  EXPECT_EQ(UserLimits(), QString(kLimits) +
                              "8 = warning 7.2..\n9 = warning 9..10\n"
                              "28 = warning 0.., after 2\n");
}

TEST_F(WindowLimitsTest, NamesEachLineItCannotReadAndUsesTheRest) {
  WriteLimits("5 = warning ..3\n99 = warning 1..2\n8 = critical 9..1\n");
  Window();
  const QString file = Q(settingsFolder_.path() / "limits.ini");
  EXPECT_TRUE(Status().startsWith(file + " line 2: ")) << Status().toStdString();
  EXPECT_TRUE(Status().contains("; " + file + " line 3: ")) << Status().toStdString();
  ASSERT_TRUE(Window().Limits().Limits()[5].has_value());
  EXPECT_FALSE(Window().Limits().Limits()[8].has_value());
}

TEST_F(WindowLimitsTest, TheUsersLineForAChannelReplacesTheOneBesideTheProgram) {
  test::WriteFile(programFolder_.path() / "limits.ini",
                  std::string("5 = warning ..100\n8 = critical 6..9\n"));
  WriteLimits("5 = critical ..3\n");
  const LimitSet& limits = Window().Limits().Limits();
  ASSERT_TRUE(limits[5] && limits[8]);
  EXPECT_FALSE(limits[5]->warning.has_value());
  EXPECT_EQ(limits[5]->critical->highText, "3");
  EXPECT_EQ(limits[8]->critical->lowText, "6");
}

TEST_F(WindowLimitsTest, ALiveAlarmIsSaidAndNotifiedOncePerRaising) {
  WriteLimits(kLimits);
  MainWindow& w = Window();
  connections_.answer = ConnectRequest{QString::fromStdString(Server()), Q(data_ / "live.kss")};
  Action("MnuConnect")->trigger();
  std::optional<test::ServerClient> client = Accept();
  ASSERT_TRUE(client);

  client->Send(KissLogOf(1));  // Battery Mode critical at once
  ASSERT_TRUE(Eventually([&] { return w.Decoder().RecordCount() == 1; }));
  client->Send(KissLogOf(5, 2));  // uptime 2..6: warning raised at 5 only
  ASSERT_TRUE(Eventually([&] { return w.Decoder().RecordCount() == 6; }));
  EXPECT_EQ(notifications_.shown,
            (QStringList{
                "VORMAK-1 alarm: ALARM critical: Battery Mode 3, below critical low 4 at "
                "2024-12-11 10:10:10",
                "VORMAK-1 alarm: ALARM warning: System Uptime 5 sec, above warning high 3 at "
                "2024-12-11 10:10:13",
            }));
  EXPECT_TRUE(Eventually([&] {
    return Status().endsWith(
        "; ALARM warning: System Uptime 5 sec, above warning high 3 at "
        "2024-12-11 10:10:13; 2 channels out of limits");
  })) << Status().toStdString();

  // Seen in the active window, an alarm is said there only.
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  client->Send(KissLogOf(1, 7));  // the second critical uptime in a row
  EXPECT_TRUE(Eventually([&] {
    return Status().contains("; ALARM critical: System Uptime 7 sec, above critical high 5 at ");
  })) << Status().toStdString();
  EXPECT_EQ(notifications_.shown.size(), 2);
  w.Disconnect();
}

}  // namespace
}  // namespace vormak
