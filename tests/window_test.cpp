// The main window on Qt's offscreen platform, with stand-ins for the file
// dialog, the busy pointer, message boxes and starting programs.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <deque>
#include <functional>

#include "input/kiss_reader.h"
#include "tests/test_support.h"
#include "tests/window_fixture.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/form_look.h"
#include "ui/common/message_log.h"
#include "ui/dialogs/info_dialog.h"
#include "ui/platform/qt_platform_services.h"
#include "ui/window/form_scaler.h"
#include "ui/window/main_window.h"

namespace vormak {
namespace {

// Drives the main window through its menus, buttons and files, then checks what a user would see:
// status line, boxes, chart, exports and pictures. Tests that need settings write conf.ini,
// derived.ini or limits.ini before they first reach the window, because it reads them as it
// starts. A typical test writes logs to a temporary folder, hands their names to the fake file
// dialog through OpenKiss, and looks widgets up by object name. KissLogOf(n, first) makes n
// beacons whose channel 5 counts up from first, or from 1 if it is left out, so the value shown
// there tells which record is selected. Records are numbered from 1.
TEST_F(WindowTest, StartsWithCaptionsUnitsAndNothingLoaded) {
  MainWindow& w = Window();
  EXPECT_EQ(w.windowTitle(), "VORMAK-1 Telemetry Decoder (QX9ZZ)   ");
  EXPECT_EQ(w.Decoder().RecordCount(), 0);
  EXPECT_EQ(w.CurrentInput(), "");
  // With no image_path set, pictures go to the user's own folder; the path ends in a slash, so a
  // file name can follow it directly.
  EXPECT_EQ(w.ImagePath(), Q(pictures_.path() / "Pictures") + "/") << "the user's pictures";
  EXPECT_EQ(w.SelectedChannel(), 0);
  EXPECT_EQ(Find<QRadioButton>("ChannelOption_0")->text(), "UHF Ant Temp");
  EXPECT_EQ(Find<QRadioButton>("ChannelOption_40")->text(), "Solar Temp Z-");
  EXPECT_EQ(Find<QLabel>("ChannelUnit_5")->text(), "sec");
  // These channels have a unit label too, but it is empty, so looking it up by number still works
  // for them.
  for (const int ch : {1, 3, 4, 6, 7, 22, 23, 24, 25, 32, 33, 34, 41, 42}) {
    EXPECT_EQ(Find<QLabel>(QString("ChannelUnit_%1").arg(ch))->text(), "") << ch;
  }
  // Box 0 starts out grey; the boxes turn white only once a record is shown, as
  // HighlightsTheSelectedChannel checks.
  EXPECT_EQ(Box(0)->palette().color(QPalette::Base), QColor(240, 240, 240));
  EXPECT_EQ(Box(14)->palette().color(QPalette::Text), QColor(128, 128, 128));
  EXPECT_EQ(Find<QLabel>("RxTimeCaption")->text(), "RX Time: ");
  EXPECT_EQ(Find<QLabel>("RxTime")->text(), "");
  EXPECT_TRUE(Find<QCheckBox>("BarsCheck")->isChecked());
  EXPECT_FALSE(Find<QPushButton>("ScreenshotButton")->isHidden());
  EXPECT_EQ(Position(), "");
  EXPECT_EQ(w.Chart()->toolTip(), "graphical value");
  EXPECT_EQ(Find<QWidget>("client")->size(), QSize(685, 632));
  EXPECT_EQ(Box(5)->geometry(), QRect(584, 32, 49, 19)) << "twips to pixels";
}

TEST_F(WindowTest, ReadsTheSettingsFileBesideTheProgram) {
  // One file covers what the parser must accept: a comment line, CRLF ends, blanks around the
  // equals sign and after the value, and keys in either case. The path gains the closing slash it
  // lacks here.
  test::WriteFile(programFolder_ / "conf.ini",
                  std::string("# screenshots\r\nimage_path = /data/Shots \r\nSCREENSHOT=no\r\n"));
  EXPECT_EQ(Window().ImagePath(), "/data/Shots/");
  EXPECT_TRUE(Find<QPushButton>("ScreenshotButton")->isHidden());
}

// The files are given as b, a, C and read as a, b, C. A plain byte order would put the capital C
// first, so this also shows that sorting ignores case.
TEST_F(WindowTest, ReadsChosenFilesInSortedOrderIntoOneTable) {
  const QString b = WriteLog("b.kss", KissLogOf(2, 200));
  const QString a = WriteLog("a.kss", KissLogOf(3, 100));
  const QString c = WriteLog("C.kss", KissLogOf(1, 300));
  OpenKiss({b, a, c});
  MainWindow& w = Window();
  EXPECT_EQ(chooser_.filters,
            QStringList{"Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*"});
  EXPECT_EQ(w.InputFiles(), (QStringList{a, b, c}));
  ASSERT_EQ(w.Decoder().RecordCount(), 6);
  // File a fills records 1 to 3 with 100 to 102, so record 4 is the first of file b, whose count
  // starts at 200.
  EXPECT_EQ(w.Decoder().Record(4).Values[5], 200);
  // The last file read, not the first one chosen, becomes the current input; exports take their
  // name from it.
  EXPECT_EQ(w.CurrentInput(), c);
  EXPECT_EQ(Status(), c);
  // The busy pointer is shown and put back once for each file, not once for the whole command.
  EXPECT_EQ(busy_.shown, 3);
  EXPECT_EQ(busy_.restored, 3);
  // A load selects channel 5 without a click, which is why many tests below read the uptime right
  // after opening a log.
  EXPECT_TRUE(Find<QRadioButton>("ChannelOption_5")->isChecked());
  EXPECT_EQ(w.SelectedChannel(), 5);
  EXPECT_EQ(Find<QGroupBox>("ChartFrame")->title(), "System Uptime (sec)");
  EXPECT_EQ(Position(), "#1 / 6");
  EXPECT_EQ(Uptime(), "100");
  EXPECT_EQ(Box(22)->toolTip(), "nominal");
  EXPECT_EQ(Find<QLabel>("RxTime")->text(), "2024-12-11 10:10:10");
  EXPECT_EQ(w.Chart()->Shown().rowCount, 6);

  // An empty CSV goes through the other open command. It must leave the six records alone and only
  // say so in the status line.
  const QString obs = WriteLog("obs.csv", {});
  chooser_.answers.push_back(QStringList{obs});
  w.OpenSatnogsFiles();
  EXPECT_EQ(chooser_.filters.last(), "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*");
  EXPECT_EQ(w.Decoder().RecordCount(), 6) << "a file without beacons replaces nothing";
  EXPECT_EQ(Status(), obs + ": no beacons; the table is as it was");
}

TEST_F(WindowTest, CancelledDialogChangesNothing) {
  OpenKiss({WriteLog("a.kss", KissLogOf(3))});
  MainWindow& w = Window();
  MoveSelectorTo(2);
  const QStringList list = w.InputFiles();
  // The fake dialog has no queued answer left, which counts as the user pressing Cancel.
  Window().OpenKissFiles();  // no answer: cancelled
  Window().OpenSatnogsFiles();
  EXPECT_EQ(w.Decoder().RecordCount(), 3);
  EXPECT_EQ(w.InputFiles(), list);
  EXPECT_EQ(Uptime(), "2");
  EXPECT_EQ(Position(), "#2 / 3");
  // The single count comes from the first load; the cancelled commands return before any reading
  // starts.
  EXPECT_EQ(busy_.shown, 1);
}

TEST_F(WindowTest, ReadsTheRemainingFilesWhenOneCannotBeRead) {
  const QString a = WriteLog("a.kss", KissLogOf(2, 10));
  // This name is passed on without creating the file, and sorts between the two that exist, so
  // reading has to carry on past the error.
  const QString missing = Q(data_ / "b.kss");
  const QString c = WriteLog("c.kss", KissLogOf(2, 30));
  OpenKiss({c, missing, a});
  MainWindow& w = Window();
  EXPECT_EQ(w.Decoder().RecordCount(), 4);
  // File a gives records 1 and 2 with 10 and 11, so record 3 holding 30 proves that the last file
  // was still read.
  EXPECT_EQ(w.Decoder().Record(3).Values[5], 30);
  // The error stays in the status line although another file was read successfully after it.
  EXPECT_EQ(Status(), missing + " could not be read: No such file or directory");
  EXPECT_EQ(busy_.shown, busy_.restored);
  // Trying to read a missing file must not create it.
  EXPECT_FALSE(std::filesystem::exists(data_ / "b.kss"));
}

// The second load shows that the notice about missing beacons does not stick once a good file has
// been read.
TEST_F(WindowTest, SaysWhenAFileHoldsNoBeacon) {
  const QString empty = WriteLog("quiet.kss", test::KissLog({test::TextBytes("no beacon here")}));
  OpenKiss({empty});
  EXPECT_EQ(Status(), empty + ": no beacons; the table is as it was");
  const QString full = WriteLog("full.kss", KissLogOf(2));
  OpenKiss({full});
  EXPECT_EQ(Status(), full);
}

TEST_F(WindowTest, ReportsBeaconsDroppedAtTheTableLimit) {
  // With 5004 beacons and a limit of 5000, the table fills up and the remaining 4 are counted for
  // the message.
  OpenKiss({WriteLog("big.kss", KissLogOf(kMaxRecords + 4))});
  EXPECT_EQ(Window().Decoder().RecordCount(), kMaxRecords);
  EXPECT_EQ(Status(),
            "4 beacons dropped: the table holds 5000 records; MAX_RECORDS in conf.ini raises the "
            "limit");
}

TEST_F(WindowTest, TakesTheRecordLimitFromConfIni) {
  // The same 5004 beacons fit under a limit of 6000, so none is dropped and the position box and
  // chart must both cope with more than the default number.
  test::WriteFile(programFolder_ / "conf.ini", std::string("MAX_RECORDS = 6000\n"));
  OpenKiss({WriteLog("big.kss", KissLogOf(kMaxRecords + 4))});
  EXPECT_EQ(Window().Decoder().RecordCount(), kMaxRecords + 4);
  EXPECT_EQ(Position(), "#1 / 5004");
  EXPECT_EQ(Window().Chart()->Shown().rowCount, kMaxRecords + 4);
  EXPECT_EQ(Window().Chart()->Shown().step, CategoryStep(kMaxRecords + 4));
}

TEST_F(WindowTest, SaysWhenTheRecordLimitInConfIniIsNoNumberAndKeepsFiveThousand) {
  // One value below the range, one above it and one that is no number; each must be reported and
  // leave the default limit in force.
  for (const char* bad : {"0", "20000000", "many"}) {
    // The settings are read when a window is made, so the old window has to go before the file is
    // rewritten; the Status call below then reaches a new one.
    window_.reset();
    test::WriteFile(programFolder_ / "conf.ini", std::string("MAX_RECORDS=") + bad + "\n");
    EXPECT_EQ(Status(), QString("MAX_RECORDS \"%1\" is no number from 1 to 10000000: the table "
                                "holds 5000 records")
                            .arg(bad));
    EXPECT_EQ(Window().Decoder().MaxRecords(), kMaxRecords);
  }
}

TEST_F(WindowTest, DisablesCommandsWhileReadingAndClosesAfterwards) {
  const QString a = WriteLog("a.kss", KissLogOf(2));
  std::vector<bool> enabledWhileBusy;
  // The fake busy pointer runs this function in the middle of a load, the one moment at which the
  // disabled state can be seen.
  busy_.whileBusy = [&] {
    for (const char* name :
         {"MenuFileOpen", "MnuOpenCSV", "MenuFileExit", "WriteCSVFile", "WriteTLMFile"}) {
      enabledWhileBusy.push_back(Action(name)->isEnabled());
    }
    enabledWhileBusy.push_back(Find<QPushButton>("ScreenshotButton")->isEnabled());
    Window().OpenKissFiles();  // a second command is refused, not nested
    // Closing during a read is only remembered: the window still counts as loading here, and is
    // found hidden once OpenKiss has returned.
    Window().close();          // waits for the read to finish
    EXPECT_TRUE(Window().Loading());
  };
  Window().show();
  OpenKiss({a});
  // Five actions and one button give six entries. The exact size also shows that the function ran
  // once; a nested load would have added six more.
  EXPECT_EQ(enabledWhileBusy, std::vector<bool>(6, false));
  // Only the first command got as far as the dialog; the one issued during the load was turned
  // away before asking for files.
  EXPECT_EQ(chooser_.filters.size(), 1);
  EXPECT_TRUE(Action("MenuFileOpen")->isEnabled());
  EXPECT_EQ(Window().Decoder().RecordCount(), 2);
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(WindowTest, HighlightsTheSelectedChannel) {
  MainWindow& w = Window();
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_8"), Qt::LeftButton);
  EXPECT_EQ(w.SelectedChannel(), 8);
  EXPECT_EQ(Find<QGroupBox>("ChartFrame")->title(), "Battery Volt (V)");
  // Choosing a channel repaints the whole grid, so all boxes are checked: the chosen one is yellow
  // and the others white.
  for (int ch = 0; ch < kChannelCount; ++ch) {
    EXPECT_EQ(Box(ch)->palette().color(QPalette::Base),
              ch == 8 ? QColor(255, 255, 192) : QColor(255, 255, 255))
        << ch;
  }
  // Moving the choice must also clear the previous box and radio button. Channel 1 has no unit, so
  // the title carries no brackets.
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_1"), Qt::LeftButton);
  EXPECT_EQ(Find<QGroupBox>("ChartFrame")->title(), "UHF Ant Status");
  EXPECT_EQ(Box(8)->palette().color(QPalette::Base), QColor(255, 255, 255));
  EXPECT_EQ(Box(1)->palette().color(QPalette::Base), QColor(255, 255, 192));
  EXPECT_FALSE(Find<QRadioButton>("ChannelOption_8")->isChecked());
  // Nothing loaded yet: the empty record, never outside the table.
  EXPECT_EQ(Position(), "#1 / 0");
  EXPECT_EQ(Box(42)->text(), "OFF");
  EXPECT_EQ(Box(25)->toolTip(), "UNKNOWN");
  EXPECT_EQ(Find<QLabel>("ObcTime")->text(), "OBC Time: ");
}

// The selected position is lowered when a load leaves fewer records than it, and is not raised
// again when a later load brings more.
TEST_F(WindowTest, SelectorFollowsLoadsDownButNotUp) {
  const QString big = WriteLog("big.kss", KissLogOf(120));
  OpenKiss({big});
  MoveSelectorTo(3);
  EXPECT_EQ(Position(), "#3 / 120");
  EXPECT_EQ(Uptime(), "3");
  MoveSelectorTo(50);

  // Position 50 lies beyond the 30 new records, so it drops to 30, where channel 5 also reads 30.
  OpenKiss({WriteLog("thirty.kss", KissLogOf(30))});
  EXPECT_EQ(Position(), "#30 / 30");
  EXPECT_EQ(Uptime(), "30");
  EXPECT_EQ(Find<QScrollBar>("RecordSelector")->value(), 30);

  // 200 records would have room for the earlier 50, but the selector stays at 30.
  OpenKiss({WriteLog("more.kss", KissLogOf(200))});
  EXPECT_EQ(Position(), "#30 / 200");

  MoveSelectorTo(50);
  // The position is limited after each file, not after the whole command: x1 brings 10 records and
  // pulls it from 50 to 10, then x2 raises the total to 30 without moving it.
  OpenKiss({WriteLog("x1.kss", KissLogOf(10)), WriteLog("x2.kss", KissLogOf(20, 11))});
  EXPECT_EQ(Position(), "#10 / 30");
  EXPECT_EQ(Uptime(), "10");

  OpenKiss({WriteLog("none.kss", Bytes{})});
  EXPECT_EQ(Position(), "#10 / 30") << "a file without beacons replaces nothing";
  EXPECT_EQ(Uptime(), "10");
  // The selector's lowest value stays 1, even after a file that brought no records.
  EXPECT_EQ(Find<QScrollBar>("RecordSelector")->minimum(), 1);
}

// Labels a given number of pixels apart at least, on the chart as it is drawn.
void ExpectLabelsApart(const TrendChart& chart, int pixels, int rows) {
  const QVector<double> labelled = chart.LabelledRows();
  // Starts at the second label and compares each with the one before it, so a chart with one label
  // or none passes.
  for (qsizetype i = 1; i < labelled.size(); ++i) {
    EXPECT_GE(chart.xAxis->coordToPixel(labelled[i]) - chart.xAxis->coordToPixel(labelled[i - 1]),
              pixels)
        << rows << " rows: labels at " << labelled[i - 1] << " and " << labelled[i] << " overlap";
  }
}

TEST_F(WindowTest, ChartGetsTheChannelAndThinsItsLabels) {
  const struct {
    int rows;
    int step;  // one label every `step` rows at least
  } cases[] = {{41, 1}, {60, 2}, {101, 3}, {5000, 125}};
  // The width of a time label is measured in the chart's own font, so the check holds whichever
  // font the platform supplies.
  const int labelPixels =
      QFontMetrics(Window().Chart()->xAxis->tickLabelFont()).horizontalAdvance("00:00:00");
  for (const auto& c : cases) {
    OpenKiss({WriteLog("log.kss", KissLogOf(c.rows))});
    const TrendChart* chart = Window().Chart();
    EXPECT_EQ(chart->Shown().rowCount, c.rows);
    // 41 rows is the smallest case in the table and already turns automatic scaling off; the load
    // of 40 rows after the loop turns it on.
    EXPECT_FALSE(chart->Shown().autoScale);
    EXPECT_EQ(chart->Shown().step, c.step);
    // The step of one label per fortieth is the least; raised until they fit.
    EXPECT_GE(chart->LabelStepShown(), c.step) << c.rows;
    // Labels start at record 1 and go on in the step actually used, which can be larger than the
    // requested one.
    EXPECT_EQ(chart->LabelledRows().value(0), 1);
    EXPECT_EQ(chart->LabelledRows().value(1), 1 + chart->LabelStepShown());
    ExpectLabelsApart(*chart, labelPixels, c.rows);
    // The log counts from 1, so its last value equals the number of rows.
    EXPECT_EQ(chart->Shown().values.back(), c.rows) << "channel 5 after a load";
  }
  OpenKiss({WriteLog("log.kss", KissLogOf(40))});
  EXPECT_TRUE(Window().Chart()->Shown().autoScale);
  EXPECT_GE(Window().Chart()->LabelledRows().size(), 1);

  QCheckBox* check = Find<QCheckBox>("BarsCheck");
  // The first click clears the check box and gives a line, the second brings the bars back.
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(Window().Chart()->Shown().style, ChartData::Style::Line);
  EXPECT_EQ(Window().Chart()->Shown().penWidth, 30.0f);
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(Window().Chart()->Shown().style, ChartData::Style::Bars);

  // The labels are kept from before the load, to show that an empty file leaves the drawn axis
  // alone as well as the data.
  const QVector<double> labelled = Window().Chart()->LabelledRows();
  OpenKiss({WriteLog("empty.kss", Bytes{})});
  EXPECT_EQ(Window().Chart()->Shown().rowCount, 40) << "a file without beacons replaces nothing";
  EXPECT_EQ(Window().Chart()->LabelledRows(), labelled);
}

TEST_F(WindowTest, ChartTellsAndSelectsTheRecordUnderThePointer) {
  OpenKiss({WriteLog("log.kss", KissLogOf(10))});
  MainWindow& w = Window();
  // The window is shown before any coordinate is converted, so that the chart has its laid-out
  // size and the pixel positions match where the click lands.
  w.show();
  TrendChart* chart = w.Chart();
  const QPoint third(static_cast<int>(chart->xAxis->coordToPixel(3)),
                     static_cast<int>(chart->yAxis->coordToPixel(1)));
  EXPECT_EQ(chart->RecordAt(third), 3);
  // Since records count from 1, a result of 0 can stand for no record under the pointer.
  EXPECT_EQ(chart->RecordAt(QPoint(1, 1)), 0) << "outside the plot";
  QTest::mouseClick(chart, Qt::LeftButton, {}, third);
  EXPECT_EQ(Position(), "#3 / 10");
  EXPECT_EQ(Uptime(), "3");
}

TEST_F(WindowTest, OpensCommandLineAndDroppedFilesByTheirNames) {
  const QString csv =
      WriteLog("obs.csv",
               test::TextBytes("2024-12-10 08:00:00|" + test::HexUpper(test::SatnogsBeacon('S'))));
  const QString kiss = WriteLog("pass.kss", KissLogOf(2));
  // One command may mix both kinds of file. Each is read according to its name, and sorting puts
  // obs.csv first, so record 1 is the beacon from the CSV and pass.kss ends up as the current
  // input.
  Window().OpenFiles({kiss, csv});
  EXPECT_EQ(Window().Decoder().RecordCount(), 3);
  EXPECT_EQ(Window().Decoder().Record(1).BeaconId[0], 'S');
  EXPECT_EQ(Window().CurrentInput(), kiss);
}

TEST_F(WindowTest, GrabShowsTheHighlightedBox) {
  OpenKiss({WriteLog("a.kss", KissLogOf(3))});
  MainWindow& w = Window();
  w.show();
  const QImage image = w.grab().toImage();
  const QLineEdit* box = Box(5);
  // The sampled pixel lies 4 from the right edge at half height, inside the frame. It is mapped to
  // window coordinates because the picture is of the whole window.
  const QPoint inside = box->mapTo(&w, QPoint(box->width() - 4, box->height() / 2));
  EXPECT_EQ(QColor(image.pixel(inside)), QColor(255, 255, 192));
  const QLineEdit* other = Box(6);
  EXPECT_EQ(QColor(image.pixel(other->mapTo(&w, QPoint(other->width() - 4, other->height() / 2)))),
            QColor(255, 255, 255));
}

// --- The "TLM File" menu ---------------------------------------------------

// A line that cannot be used keeps its number, its column and its box,
// empty, so the lines after it keep theirs.
TEST_F(WindowTest, ExportsTheDerivedChannelsOfTheUsersFileAfterTheFortyThree) {
  // The bad line goes first, so it takes channel 43 and moves Battery Power to 44. Without a place
  // of its own, the columns after it would slip by one.
  test::WriteFile(settingsFolder_.path() / "derived.ini",
                  "Wrong = nothing\n" + test::ReadFile(test::DataPath("samples/derived.ini")));
  const std::filesystem::path kiss = data_ / "pass-kiss.kss";
  // The sample is copied into the test's folder because exports are written beside their input.
  std::filesystem::copy_file(test::DataPath("samples/pass-kiss.kss"), kiss);
  OpenKiss({Q(kiss)});
  EXPECT_EQ(Window().Messages().UnreadProblems(), 1);
  Action("WriteCSVFile")->trigger();
  const std::string csv = test::ReadFile(data_ / "pass-kiss.csv");
  const std::string plain = test::ReadFile(test::DataPath("tests/expected/pass-kiss.csv"));
  std::vector<std::string> rows, plainRows;
  // Cuts the text at each CRLF, stepping 2 characters past it; anything after the last CRLF would
  // not be collected. The same is done to the expected file so that rows can be compared singly.
  for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
    rows.push_back(csv.substr(at, end - at));
  }
  for (std::size_t at = 0, end; (end = plain.find("\r\n", at)) != std::string::npos; at = end + 2) {
    plainRows.push_back(plain.substr(at, end - at));
  }
  ASSERT_EQ(rows.size(), plainRows.size());
  EXPECT_EQ(rows[0], plainRows[0] + "Wrong;Battery Power;OBC Clock Offset;Time Since Reset;");
  // The decimal separator is taken from the running view, so the expected numbers hold for a comma
  // as well as for a point.
  const char separator = Window().View().DecimalSeparator();
  // The semicolon before the first number closes the empty column of the line that could not be
  // used.
  EXPECT_EQ(rows[1],
            plainRows[1] + ";1" + separator + "91;-58" + separator + "00;10" + separator + "27;");
  EXPECT_EQ(Find<QLineEdit>("ChannelValue_43")->text(), "");
  EXPECT_EQ(Find<QLineEdit>("ChannelValue_44")->text(), QString("1") + separator + "91");
  const QString why =
      Q(settingsFolder_.path() / "derived.ini") + " line 1: unknown name \"nothing\"";
  // The reason is given both as a tool tip and as the accessible description, so that it reaches
  // screen readers too.
  EXPECT_EQ(Find<QRadioButton>("ChannelOption_43")->toolTip(), why);
  EXPECT_EQ(Find<QRadioButton>("ChannelOption_43")->accessibleDescription(), why);
  Action("WriteTLMFile")->trigger();
  const std::string tlm = test::ReadFile(data_ / "pass-kiss.tlm");
  // In the TLM file the unusable channel keeps its line, with its name alone and no padding after
  // it.
  EXPECT_NE(tlm.find("\r\n\r\nDerived:\r\nWrong\r\nBattery Power                   1" +
                     std::string(1, separator) + "91      W\r\n"),
            std::string::npos)
      << tlm;
}

TEST_F(WindowTest, ShowsTheDerivedChannelsUnderTheGridAndDrawsThem) {
  // The sample defines three channels, 43 to 45, so the added division by zero becomes 46. It is a
  // valid formula without a value, hence the empty box and no problem counted below.
  test::WriteFile(settingsFolder_.path() / "derived.ini",
                  test::ReadFile(test::DataPath("samples/derived.ini")) + "Nothing = 1 / 0\n");
  // The limits file names the channel in lower case with an underscore for the blank. The range
  // ends at 1.5, so the sample's 1.91 is above it and raises the warning.
  test::WriteFile(settingsFolder_.path() / "limits.ini",
                  std::string("battery_power = warning ..1.5\n"));
  const std::filesystem::path kiss = data_ / "pass-kiss.kss";
  std::filesystem::copy_file(test::DataPath("samples/pass-kiss.kss"), kiss);
  OpenKiss({Q(kiss)});
  const char separator = Window().View().DecimalSeparator();
  const auto* frame = Find<QGroupBox>("FrameDerived");
  EXPECT_EQ(frame->title(), "Derived");
  EXPECT_FALSE(frame->isHidden());
  // Between the grid and the chart, which moved down for it.
  const auto* grid = Find<QGroupBox>("BeaconFrame");
  const auto* chart = Find<QGroupBox>("ChartFrame");
  EXPECT_GT(frame->y(), grid->geometry().bottom());
  EXPECT_GT(chart->y(), frame->geometry().bottom())
      << frame->y() << " " << frame->height() << " " << grid->geometry().bottom();
  // The row under the chart moved down with it, also when the position box
  // is fitted to its text again.
  EXPECT_GT(Find<QLineEdit>("StatusLine")->y(), chart->geometry().bottom());
  EXPECT_GT(Find<QLineEdit>("PositionBox")->y(), chart->geometry().bottom());

  const auto* power = Find<QLineEdit>("ChannelValue_43");
  // The warning shows as a mark in the text as well as in the colour, so it does not depend on
  // seeing the colour.
  EXPECT_EQ(power->text(), QString("\u25B2 1") + separator + "91");
  EXPECT_EQ(power->accessibleName(), "Battery Power");
  EXPECT_EQ(power->accessibleDescription(),
            QString("Battery Power 1") + separator + "91 W, above warning high 1.5");
  EXPECT_EQ(power->palette().color(QPalette::Base), kWarningBox);
  EXPECT_EQ(Find<QLabel>("ChannelUnit_43")->text(), "W");
  EXPECT_EQ(Find<QLineEdit>("ChannelValue_46")->text(), "") << "no value: an empty box";
  EXPECT_EQ(Find<QLabel>("ChannelUnit_46")->accessibleName(), "Nothing, no unit");
  EXPECT_EQ(Window().Messages().UnreadProblems(), 0);

  // Chosen like any channel: the chart draws it.
  QTest::mouseClick(Find<QRadioButton>("ChannelOption_44"), Qt::LeftButton);
  EXPECT_EQ(Window().SelectedChannel(), 44);
  const ChartData& shown = Window().Chart()->Shown();
  EXPECT_EQ(shown.channel, 44);
  // Stops the test if the sizes differ, since the next check reads the first element.
  ASSERT_EQ(shown.values.size(), static_cast<std::size_t>(Window().Decoder().RecordCount()));
  EXPECT_DOUBLE_EQ(shown.values[0], -58);
  EXPECT_FALSE(Find<QRadioButton>("ChannelOption_8")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("ChannelOption_44")->isChecked());
}

// A derived value too long for its box is shown whole in a smaller font,
// and whole in its tool tip, as the grid's values are; also at scale 2.
TEST_F(WindowTest, ShowsALongDerivedValueWholeInASmallerFont) {
  // The long value gets two decimals, which makes it 12 characters; the second channel is short
  // and serves as the reference for the normal font size.
  test::WriteFile(settingsFolder_.path() / "derived.ini",
                  std::string("Offset (s) = -55292883\nShort = 1\n"));
  const std::filesystem::path kiss = data_ / "pass-kiss.kss";
  std::filesystem::copy_file(test::DataPath("samples/pass-kiss.kss"), kiss);
  OpenKiss({Q(kiss)});
  const char separator = Window().View().DecimalSeparator();
  const QString whole = QString("-55292883") + separator + "00";
  MainWindow& w = Window();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int menu = w.menuBar()->height();
  // The form at its design size.
  const QSize natural = (QSizeF(w.size() - QSize(0, menu)) / w.Scaler().Factor()).toSize();
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    w.resize(natural * scale + QSize(0, menu));
    // Lets the resize take effect, so that the factor and the fonts are the new ones when they are
    // checked.
    QApplication::processEvents();
    ASSERT_NEAR(w.Scaler().Factor(), scale, 0.01);
    auto* offset = Find<QLineEdit>("ChannelValue_43");
    auto* shortBox = Find<QLineEdit>("ChannelValue_44");
    EXPECT_EQ(offset->text(), whole);
    EXPECT_LT(offset->font().pointSizeF(), shortBox->font().pointSizeF());
    // The text is measured in the box's reduced font and must fit between the borders.
    EXPECT_LE(QFontMetrics(offset->font()).horizontalAdvance(whole), offset->contentsRect().width())
        << "whole in its box";
    EXPECT_EQ(offset->toolTip(), whole);
    EXPECT_EQ(shortBox->toolTip(), "");
  }
}

TEST_F(WindowTest, HasNoDerivedGroupWithoutDerivedChannels) {
  // The child is looked up directly because finding nothing is the expected result.
  EXPECT_EQ(Window().findChild<QGroupBox*>("FrameDerived"), nullptr);
}

TEST_F(WindowTest, WritesExportsBesideTheLastFileRead) {
  // Both exports are tried before any file is read: they must refuse with a message, as there is
  // no name to write to.
  Action("WriteCSVFile")->trigger();
  EXPECT_EQ(Status(), "no input file");
  Action("WriteTLMFile")->trigger();
  EXPECT_EQ(Status(), "no input file");

  // The dot in the folder's name must not be mistaken for the start of the file's extension.
  std::filesystem::create_directory(data_ / "my.logs");
  const std::filesystem::path kiss = data_ / "my.logs" / "pass-kiss.kss";
  std::filesystem::copy_file(test::DataPath("samples/pass-kiss.kss"), kiss);
  OpenKiss({Q(kiss)});
  Action("WriteCSVFile")->trigger();
  const std::filesystem::path csv = data_ / "my.logs" / "pass-kiss.csv";
  EXPECT_EQ(Status(), Q(csv) + " has been written");
  EXPECT_EQ(test::ReadFile(csv), test::ReadFile(test::DataPath("tests/expected/pass-kiss.csv")));
  Action("WriteTLMFile")->trigger();
  const std::filesystem::path tlm = data_ / "my.logs" / "pass-kiss.tlm";
  EXPECT_EQ(Status(), Q(tlm) + " has been written");
  EXPECT_EQ(test::ReadFile(tlm), test::ReadFile(test::DataPath("tests/expected/pass-kiss.tlm")));

  // The TLM export holds the selected record, so moving the selector and exporting again replaces
  // the file with other contents.
  MoveSelectorTo(4);
  Action("WriteTLMFile")->trigger();
  EXPECT_EQ(test::ReadFile(tlm),
            test::ReadFile(test::DataPath("tests/expected/pass-kiss-record4.tlm")));

  // Here the input is itself a CSV, so the export is named obs.decoded.csv; writing to obs.csv
  // would destroy the user's file, which is compared with the sample further down.
  const std::filesystem::path obs = data_ / "obs.csv";
  std::filesystem::copy_file(test::DataPath("samples/pass-satnogs.csv"), obs);
  Window().OpenFiles({Q(obs)});
  Action("WriteCSVFile")->trigger();
  EXPECT_EQ(Status(), Q(data_ / "obs.decoded.csv") + " has been written");
  EXPECT_EQ(test::ReadFile(data_ / "obs.decoded.csv"),
            test::ReadFile(test::DataPath("tests/expected/pass-satnogs.decoded.csv")));
  EXPECT_EQ(test::ReadFile(obs), test::ReadFile(test::DataPath("samples/pass-satnogs.csv")));
  Action("WriteTLMFile")->trigger();
  EXPECT_EQ(Status(), Q(data_ / "obs.tlm") + " has been written");
}

TEST_F(WindowTest, ReportsAnExportThatCannotBeWritten) {
  OpenKiss({WriteLog("pass1.kss", KissLogOf(2))});
  // A folder sitting at the export's path makes writing fail whatever rights the test runs with.
  std::filesystem::create_directory(data_ / "pass1.csv");
  Action("WriteCSVFile")->trigger();
  EXPECT_TRUE(Status().startsWith(Q(data_ / "pass1.csv") + " could not be written: "))
      << Status().toStdString();
  EXPECT_FALSE(Status().contains("has been written"));
  Action("WriteTLMFile")->trigger();
  EXPECT_EQ(Status(), Q(data_ / "pass1.tlm") + " has been written") << "the program goes on";
}

// --- The "S" button ----------------------------------------------------------

// Sets PATH for the test and puts it back afterwards.
class SearchPath {
 public:
  // The old value is saved in the initializer list, before the body overwrites it. The environment
  // belongs to the whole process, so later tests would otherwise inherit the change.
  explicit SearchPath(const QByteArray& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path); }
  // Runs on leaving the scope, also when a failed ASSERT returns from the test early.
  ~SearchPath() { qputenv("PATH", saved_); }

 private:
  QByteArray saved_;
};

// Looks every 20 ms for up to 10 seconds, then once more, so a file that appears just at the end
// still counts. Sleeping runs no Qt events, so this suits files written by another process, not
// work waiting in this one's event loop.
bool WaitForFile(const std::filesystem::path& path) {
  QDeadlineTimer deadline(10'000);
  while (!std::filesystem::exists(path) && !deadline.hasExpired()) QThread::msleep(20);
  return std::filesystem::exists(path);
}

TEST_F(WindowTest, SavesTheWindowAndStartsTheConverterWithItsArgumentsWhole) {
  // The semicolon and the blanks would split the path if the command went through a shell or were
  // cut at spaces.
  const std::filesystem::path shots = data_ / "shots; x y";
  std::filesystem::create_directory(shots);
  test::WriteFile(programFolder_ / "conf.ini", "IMAGE_PATH=" + shots.string() + "\n");
  const std::filesystem::path bin = data_ / "bin";
  std::filesystem::create_directory(bin);
  const std::filesystem::path record = data_ / "arguments";
  // A converter that notes its arguments and writes the PNG beside the bitmap.
  test::WriteFile(bin / "nconvert",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                      record.string() + ".part\" && mv \"" + record.string() + ".part\" \"" +
                      record.string() + "\"\nfor a; do last=$a; done\n: > \"${last%.bmp}.png\"\n");
  std::filesystem::permissions(bin / "nconvert", std::filesystem::perms::owner_all);
  // The system folders stay on the path because the script itself needs mv.
  const SearchPath path(QByteArray::fromStdString(bin.string() + ":/usr/bin:/bin"));
  QtProgramStarter realStarter;
  // The real starter is put in place before OpenKiss reaches the window, so that the click
  // launches an actual process.
  programStarter_ = &realStarter;

  OpenKiss({WriteLog("pass 1.kss", KissLogOf(3))});
  Window().show();
  QTest::mouseClick(Find<QPushButton>("ScreenshotButton"), Qt::LeftButton);

  const std::filesystem::path bitmap = shots / "pass 1.bmp";
  EXPECT_EQ(Status(), Q(bitmap) + " saved") << "not converted before the converter says so";
  // This wait keeps the event loop running, which is how the news that the converter has ended
  // gets to the window.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status().endsWith("converted and saved"); }, 10000));
  EXPECT_EQ(Status(), Q(shots / "pass 1.png") + " converted and saved");
  EXPECT_FALSE(QImage(Q(bitmap), "BMP").isNull());
  // The picture has the size of the client area, without the menu bar.
  EXPECT_EQ(QImage(Q(bitmap)).size(), QSize(685, 632));
  ASSERT_TRUE(WaitForFile(record));
  // One argument per line: the bitmap's path, blanks and semicolon included, arrives whole as the
  // last one.
  EXPECT_EQ(test::ReadFile(record),
            "-out\npng\n-transpcolor\n240\n240\n240\n-colors\n256\n-quiet\n-D\n" + bitmap.string() +
                "\n");
  // Both controls are left out of the picture and must be back afterwards.
  EXPECT_TRUE(Find<QCheckBox>("BarsCheck")->isVisible());
  EXPECT_TRUE(Find<QPushButton>("ScreenshotButton")->isVisible());
}

TEST_F(WindowTest, SaysWhenTheConverterIsMissingAndKeepsTheBitmap) {
  test::WriteFile(programFolder_ / "conf.ini", "IMAGE_PATH=" + data_.path().string() + "/shots\n");
  std::filesystem::create_directory(data_ / "shots");
  // The folder named here is never created, so the search for nconvert cannot succeed.
  const SearchPath path(QByteArray::fromStdString((data_ / "empty").string()));
  QtProgramStarter realStarter;
  programStarter_ = &realStarter;
  OpenKiss({WriteLog("pass1.kss", KissLogOf(1))});
  Window().show();
  QTest::mouseClick(Find<QPushButton>("ScreenshotButton"), Qt::LeftButton);
  // The second click shows that the button still works after the failure and that the error is
  // reported each time.
  QTest::mouseClick(Find<QPushButton>("ScreenshotButton"), Qt::LeftButton);
  EXPECT_EQ(messages_.shown,
            (QStringList{"Error: nconvert not found", "Error: nconvert not found"}));
  EXPECT_EQ(Status(), Q(data_ / "shots" / "pass1.bmp") + " saved");
  EXPECT_TRUE(std::filesystem::exists(data_ / "shots" / "pass1.bmp"));
}

TEST_F(WindowTest, SaysSoWhenTheConverterFails) {
  test::WriteFile(programFolder_ / "conf.ini", "IMAGE_PATH=" + data_.path().string());
  OpenKiss({WriteLog("pass1.kss", KissLogOf(1))});
  Window().show();
  const QString bitmap = Q(data_ / "pass1.bmp");
  struct Case {
    ProgramEnd end;
    bool png;
    QString status;
  };
  // The order matters: the last case writes a PNG that stays in the folder, while the second
  // expects exit 0 with no PNG there. An empty exit code stands for a crash.
  const Case cases[] = {
      {{3, false}, false, bitmap + " could not be converted: exit 3"},
      {{0, false}, false, bitmap + " could not be converted: exit 0, but no PNG was written"},
      {{std::nullopt, false}, false, bitmap + " could not be converted: the converter crashed"},
      {{0, false}, true, Q(data_ / "pass1.png") + " converted and saved"},
  };
  for (const Case& c : cases) {
    starter_.end = std::nullopt;
    QTest::mouseClick(Find<QPushButton>("ScreenshotButton"), Qt::LeftButton);
    // The converter's end is held back at this point, so only the bitmap may be reported as saved.
    EXPECT_EQ(Status(), bitmap + " saved") << "the window goes on while it converts";
    // The PNG has to exist before the end is reported, because the window then checks for it and
    // does not rely on the exit code alone.
    if (c.png) test::WriteFile(data_ / "pass1.png", std::string("png"));
    ASSERT_EQ(starter_.pending.size(), 1u);
    // Plays the converter's end by calling the function the window handed over; the list is then
    // emptied so that the next case again finds exactly one.
    starter_.pending[0](c.end);
    starter_.pending.clear();
    EXPECT_EQ(Status(), c.status);
  }
}

TEST_F(WindowTest, PicturesGoToTheUsersPicturesFolderWithoutTheSettingAndShowNoSelection) {
  OpenKiss({WriteLog("pass1.kss", KissLogOf(2))});
  MainWindow& w = Window();
  w.show();
  auto* status = Find<QLineEdit>("StatusLine");
  status->setFocus();
  status->selectAll();
  // Makes sure there is a selection to begin with; otherwise finding no highlighted pixel would
  // prove nothing.
  ASSERT_TRUE(status->hasSelectedText());
  QTest::mouseClick(Find<QPushButton>("ScreenshotButton"), Qt::LeftButton);
  const std::filesystem::path bitmap = pictures_.path() / "Pictures" / "pass1.bmp";
  ASSERT_TRUE(std::filesystem::exists(bitmap)) << "the folder is made when missing";
  const QImage saved(Q(bitmap));
  // The area is in client coordinates because the saved picture starts at the client's corner.
  const QRect area(status->mapTo(Find<QWidget>("client"), QPoint(0, 0)), status->size());
  const QColor highlight = status->palette().color(QPalette::Highlight);
  int highlighted = 0;
  // The bottom and right of a QRect are the last pixels inside it, so both loops include them.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      highlighted += saved.pixelColor(x, y) == highlight;
  }
  EXPECT_EQ(highlighted, 0) << "the status line's text shows unselected";
}

TEST_F(WindowTest, ReportsABitmapThatCannotBeWritten) {
  // A folder named in the settings is not created when missing, unlike the default Pictures folder
  // in the test above.
  test::WriteFile(programFolder_ / "conf.ini", "IMAGE_PATH=" + (data_ / "no-such-folder").string());
  OpenKiss({WriteLog("pass1.kss", KissLogOf(1))});
  Window().show();
  QTest::mouseClick(Find<QPushButton>("ScreenshotButton"), Qt::LeftButton);
  EXPECT_EQ(Status(), Q(data_ / "no-such-folder" / "pass1.bmp") +
                          " could not be written: No such file or directory");
  // Without a bitmap there is nothing to convert, so the converter must not be started, and the
  // hidden controls must still come back.
  EXPECT_TRUE(starter_.started.isEmpty());
  EXPECT_TRUE(Find<QCheckBox>("BarsCheck")->isVisible());
  EXPECT_TRUE(Find<QPushButton>("ScreenshotButton")->isVisible());
}

// Without an input file there is no name for a picture. The click must have no effect at all, not
// even a file left in the program's folder.
TEST_F(WindowTest, DoesNothingBeforeAFileIsRead) {
  Window().show();
  QTest::mouseClick(Find<QPushButton>("ScreenshotButton"), Qt::LeftButton);
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(starter_.started.isEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(programFolder_.path()));
}

TEST_F(WindowTest, SavedBitmapShowsNeitherTheCheckBoxNorTheButton) {
  test::WriteFile(programFolder_ / "conf.ini", "IMAGE_PATH=" + data_.path().string());
  OpenKiss({WriteLog("pass1.kss", KissLogOf(60))});
  MainWindow& w = Window();
  w.show();
  QWidget* client = Find<QWidget>("client");
  QCheckBox* check = Find<QCheckBox>("BarsCheck");
  QPushButton* button = Find<QPushButton>("ScreenshotButton");
  const QRect checkArea(check->mapTo(client, QPoint(0, 0)), check->size());
  const QRect buttonArea(button->mapTo(client, QPoint(0, 0)), button->size());
  // Two reference pictures are taken by hand, one with the controls and one without, to compare
  // with the saved one.
  const QImage with = client->grab().toImage();
  check->hide();
  button->hide();
  const QImage without = client->grab().toImage();
  // The controls are put back before the click, so that leaving them out is the window's own
  // doing.
  check->show();
  button->show();

  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(starter_.started.size(), 1);
  // Images of different formats never compare equal, so the loaded bitmap is converted to the
  // format of the grabbed ones first.
  const QImage saved = QImage(Q(data_ / "pass1.bmp")).convertToFormat(without.format());
  for (const QRect& area : {checkArea, buttonArea}) {
    // Differing from the picture with the controls shows that the areas were chosen where
    // something is visible; matching the other one shows that it is gone.
    EXPECT_NE(saved.copy(area), with.copy(area));
    EXPECT_EQ(saved.copy(area), without.copy(area));
  }
}

// --- The about box -------------------------------------------------------------

TEST_F(WindowTest, AboutBoxOpensOnceAndLeavesTheWindowUsable) {
  MainWindow& w = Window();
  w.show();
  Action("MnuInfo")->trigger();
  // A second trigger must reuse the open box, so only one child dialog is found.
  Action("MnuInfo")->trigger();
  EXPECT_EQ(w.findChildren<InfoDialog*>().size(), 1);
  QDialog* info = w.InfoBox();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_FALSE(info->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(info->windowTitle(), "Info");
  EXPECT_EQ(info->findChild<QLabel*>("Version")->text(), "Version 0.2    (09 Jan 2019)");
  EXPECT_EQ(info->findChild<QLabel*>("Title")->text(), "VORMAK-1 Telemetry Decoder");
  EXPECT_EQ(info->findChild<QLabel*>("Callsign")->text(), "QX9ZZ");
  EXPECT_FALSE(info->findChild<QLabel*>("Picture")->pixmap().isNull());

  QTest::mouseClick(Find<QRadioButton>("ChannelOption_9"), Qt::LeftButton);
  EXPECT_EQ(w.SelectedChannel(), 9) << "the window works while the box is open";

  info->close();
  // The closed box is deleted by a posted event. No event loop runs here, so that event is
  // delivered by hand before checking that the window has forgotten the box.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w.InfoBox(), nullptr);
  // After the deletion the command has to build a new box rather than reach for the old one.
  Action("MnuInfo")->trigger();
  EXPECT_EQ(w.findChildren<InfoDialog*>().size(), 1);
}

}  // namespace
}  // namespace vormak
