// vormak-decoder started as a cron job starts it: charts written without a
// window and without a display, its help and version.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/child_process.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

using test::ChildProcess;

// GoogleTest builds a new fixture for each test, so each starts with its own home and output
// directories, and settings written by one test never reach another. Within a test they persist: a
// settings file written halfway applies to the later runs only. A test calls Run first, then looks
// at process_ for what that run printed.
class DecoderCli : public testing::Test {
 protected:
  // No DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM: nothing to show on.
  int Run(std::vector<std::string> args) {
    // The program's path goes in front as the first argument. The vector is taken by value, so the
    // loops below can still print their own arguments after a run without the path in them.
    args.insert(args.begin(), VORMAK_DECODER);
    // Assigning drops the previous process, so Out() and Err() tell of the latest run only; look
    // at them before calling Run again. HOME points into the test's directory, which is where the
    // tests put .config/vormak-decoder with their settings.
    process_ = std::make_unique<ChildProcess>(
        args, std::vector<std::string>{"HOME=" + home_.path().string(), "LC_ALL=C"});
    return process_->Wait();
  }
  std::string Sample() const { return test::DataPath("samples/pass-kiss.kss").string(); }
  std::string Export() const { return test::DataPath("samples/pass-satnogs.csv").string(); }

  test::TempDir home_;
  test::TempDir out_;
  // Null until the first Run. Members are destroyed in reverse order, so the process goes before
  // the two directories it was given.
  std::unique_ptr<ChildProcess> process_;
};

TEST_F(DecoderCli, WritesAChartWithoutADisplay) {
  const std::string png = (out_ / "day.png").string();
  ASSERT_EQ(Run({"--save-chart", png, Sample(), Export()}), 0) << process_->Err();
  // The eight bytes every PNG starts with. None of them is zero, so the literal is compared whole.
  EXPECT_TRUE(test::ReadFile(png).starts_with("\x89PNG\r\n\x1a\n"));
  const std::string pdf = (out_ / "day.pdf").string();
  ASSERT_EQ(Run({"--save-chart", pdf, "--line", "--size", "640x320", Sample()}), 0)
      << process_->Err();
  EXPECT_TRUE(test::ReadFile(pdf).starts_with("%PDF"));

  // The SVG's texts: title with channel and unit, the range, when it was
  // saved, both axis titles and dated labels for two passes a day apart.
  const std::string svg = (out_ / "day.svg").string();
  // The two inputs lie a day apart, which is what makes the range and the dated labels span 14 and
  // 15 March. The SVG is checked rather than the PNG or PDF because its texts can be searched as
  // plain characters.
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "8", "--time-axis", Sample(), Export()}), 0)
      << process_->Err();
  const std::string text = test::ReadFile(svg);
  // The > and < around a text tie it to a whole SVG text element, so a longer caption that merely
  // contains it does not match. ">saved 20" is left open at the end, since the rest is the time of
  // the run.
  for (const char* expected :
       {">VORMAK-1 \u2014 Battery Volt (V)<", ">2025-03-14 10:16:00 to 2025-03-15 08:43:28 UTC<",
        ">saved 20", ">UTC, 2025-03-14 to 2025-03-15<", ">Battery Volt (V)<", ">12:00:00<"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // Covers the SVG run alone, as the PNG and PDF runs' processes are already replaced.
  EXPECT_EQ(process_->Err(), "");

  // Against the on-board clock, read as UTC.
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "8", "--obc-axis", Sample()}), 0)
      << process_->Err();
  EXPECT_NE(test::ReadFile(svg).find(">on-board clock, UTC, 2025-03-14<"), std::string::npos);
}

TEST_F(DecoderCli, DrawsDerivedChannelsByNumberOrKey) {
  const std::filesystem::path settings = home_ / ".config" / "vormak-decoder";
  std::filesystem::create_directories(settings);
  test::WriteFile(
      settings / "derived.ini",
      test::ReadFile(test::DataPath("samples/derived.ini").string()) + "Broken = nothing\n");
  // A user's chart set: its name, a colon, then channel numbers. 43 is the first derived channel,
  // so this also shows that a set can mix derived channels with received ones.
  test::WriteFile(settings / "conf.ini", std::string("CHART_SET_1=Power Budget: 43, 8, 9\n"));
  const std::string svg = (out_ / "power.svg").string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> texts;
  };
  // One channel alone has its unit in the title. With two, the title holds the bare captions and
  // the units move to the axis titles, so "Battery Power (W)" is then looked for as a text of its
  // own.
  const Case cases[] = {
      {{"--channel", "43"}, {">VORMAK-1 \u2014 Battery Power (W)<", ">Battery Power (W)<"}},
      {{"--channel", "battery_power", "--channel", "battery_volt"},
       {">VORMAK-1 \u2014 Battery Power, Battery Volt<", ">Battery Power (W)<",
        ">Battery Volt (V)<"}},
      {{"--channel", "8", "--against", "battery_power"},
       {">VORMAK-1 \u2014 Battery Volt against Battery Power<", ">Battery Power (W)<"}},
      {{"--set", "Power Budget"}, {">VORMAK-1 \u2014 Power Budget<", ">Battery Power (W)<"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--save-chart", svg};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(Sample());
    ASSERT_EQ(Run(args), 0) << testing::PrintToString(args) << process_->Err();
    // The broken line is reported on each run, yet the exit status above is 0: one bad line in the
    // settings does not stop a chart that can be drawn.
    EXPECT_NE(process_->Err().find("derived.ini line 5: unknown name \"nothing\""),
              std::string::npos)
        << process_->Err();
    const std::string text = test::ReadFile(svg);
    for (const std::string& expected : c.texts) {
      EXPECT_NE(text.find(expected), std::string::npos)
          << expected << " for " << testing::PrintToString(c.args);
    }
  }
  // The broken line is channel 46 still, drawn without values.
  EXPECT_EQ(Run({"--save-chart", svg, "--channel", "46", Sample()}), 0) << process_->Err();
  EXPECT_NE(test::ReadFile(svg).find(">VORMAK-1 \u2014 Broken<"), std::string::npos);
  // 47 is one past the last channel, the boundary case. The message's upper limit counts the
  // derived channels too, the broken one included.
  EXPECT_EQ(Run({"--save-chart", svg, "--channel", "47", Sample()}), 2);
  EXPECT_NE(process_->Err().find("--channel takes a channel from 0 to 46 or its key, not \"47\""),
            std::string::npos)
      << process_->Err();
}

// The text of a PDF, as a reader finds it. How many spaces the layout puts
// between words drawn apart depends on the fonts' metrics, so runs of spaces
// are read as one.
std::string PdfText(const std::string& pdf) {
  ChildProcess text({"/usr/bin/pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}, {});
  // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in
  // functions returning void. After a failure the caller goes on with whatever text there is.
  EXPECT_EQ(text.Wait(), 0) << text.Err();
  std::string squeezed;
  // A space is dropped only when the last character kept is a space: "8.5   8.600" becomes "8.5
  // 8.600". Newlines and form feeds stay, and the report test needs both, to cut out rows and
  // pages.
  for (const char c : text.Out()) {
    if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
  }
  return squeezed;
}

// The words of a PDF and where they stand, as pdftotext -bbox reads them.
struct PdfWord {
  // Counted from 1 in the order of the page tags; words are compared with others of the same page
  // only.
  int page = 0;
  // The box's corners in points, x0 and y0 the smaller ones.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};
struct PdfWords {
  std::vector<PdfWord> words;
  // One size for the whole document: each page tag overwrites it, so the last page's stays. The
  // bounds check therefore relies on all pages being of the same size.
  double width = 0, height = 0;
};
PdfWords WordsOf(const std::string& pdf) {
  ChildProcess boxes({"/usr/bin/pdftotext", "-bbox", pdf, "-"}, {});
  EXPECT_EQ(boxes.Wait(), 0) << boxes.Err();
  const std::string html = boxes.Out();
  // Reads the first attribute of that name at or after the position. For width="595" the search
  // stops at the w, and five letters plus two for =" lead to the first digit. The attribute has to
  // be there; its absence is not looked for.
  const auto number = [&html](std::size_t at, const std::string& name) {
    const std::size_t from = html.find(name + "=\"", at) + name.size() + 2;
    return std::stod(html.substr(from, html.find('"', from) - from));
  };
  PdfWords out;
  int page = 0;
  // Stops at each tag and acts on two kinds. The space in "<page " and "<word " is part of the
  // match, and closing tags fail it by their slash. Page tags come before their words, so the
  // counter is right when a word is stored.
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (html.compare(at, 6, "<page ") == 0) {
      ++page;
      out.width = number(at, "width");
      out.height = number(at, "height");
    } else if (html.compare(at, 6, "<word ") == 0) {
      // A word's text runs from the end of its tag to the next one. It stays as HTML writes it, an
      // ampersand as its entity.
      const std::size_t text = html.find('>', at) + 1;
      out.words.push_back({page, number(at, "xMin"), number(at, "yMin"), number(at, "xMax"),
                           number(at, "yMax"), html.substr(text, html.find('<', text) - text)});
    }
  }
  return out;
}

// No word runs outside its page or over another: columns that never
// overlap, legends and titles whole.
void ExpectWordsApartAndOnTheirPage(const std::string& pdf) {
  const PdfWords read = WordsOf(pdf);
  // Without words the loops below would check nothing and pass. The ASSERT leaves this helper
  // only; the calling test carries on.
  ASSERT_FALSE(read.words.empty());
  constexpr double kSlack = 0.5;  // points: glyph boxes may touch
  for (std::size_t i = 0; i < read.words.size(); ++i) {
    const PdfWord& a = read.words[i];
    EXPECT_TRUE(a.x0 >= -kSlack && a.y0 >= -kSlack && a.x1 <= read.width + kSlack &&
                a.y1 <= read.height + kSlack)
        << "outside its page: " << a.text;
    // Starting at i + 1 takes each pair once and never sets a word against itself.
    for (std::size_t j = i + 1; j < read.words.size(); ++j) {
      const PdfWord& b = read.words[j];
      if (a.page != b.page) continue;
      // Two boxes are apart once one ends before the other begins, sideways or up and down; a
      // single direction is enough. With the slack, a box ending at 100.0 and one starting at 99.6
      // still count as apart, as 100.0 <= 100.1.
      const bool apart = a.x1 <= b.x0 + kSlack || b.x1 <= a.x0 + kSlack || a.y1 <= b.y0 + kSlack ||
                         b.y1 <= a.y0 + kSlack;
      EXPECT_TRUE(apart) << "page " << a.page << ": \"" << a.text << "\" over \"" << b.text << "\"";
    }
  }
}

TEST_F(DecoderCli, WritesAPassReportAPageAPassWithItsFiguresAndAlarms) {
  // Two passes of a KISS log, the second's Battery Volt out of its limits,
  // and the SatNOGS export's pass heard by its station.
  constexpr std::uint64_t t0 = 1'741'947'360'000;  // 2025-03-14 10:16:00
  const std::string log = (out_ / "two.kss").string();
  // Each beacon has its time in milliseconds, then the battery voltage in millivolts: 7800 is
  // shown as 7.8 V. Beacons a minute apart make one pass; the 118 minutes between the third and
  // the fourth start another. The fourth and fifth are the records 4 and 5 that the alarms name.
  test::WriteFile(log, test::PlantedBeaconLog({{t0, 7800, 300},
                                               {t0 + 60'000, 7900, 310},
                                               {t0 + 120'000, 7900, 311},
                                               {t0 + 7'200'000, 8500, 320},
                                               {t0 + 7'260'000, 8700, 330}}));
  const std::filesystem::path settings = home_ / ".config" / "vormak-decoder";
  std::filesystem::create_directories(settings);
  // Two dots separate the lowest and highest value allowed, and either may be left out: critical
  // has no lower bound here. 8.5 V is above 8.4 and raises the warning, 8.7 V is above 8.6 and
  // raises the critical alarm, while the first pass, 7.8 to 7.9 V, raises none.
  test::WriteFile(settings / "limits.ini", std::string("8 = warning 7.5..8.4, critical ..8.6\n"));
  // Files are read in the order of their paths: the export beside the log,
  // after it, wherever the checkout lies.
  const std::string export_ = (out_ / "z-satnogs.csv").string();
  // "z-satnogs.csv" sorts after "two.kss", which keeps the log's records first and so their
  // numbers 4 and 5 in the alarm texts.
  std::filesystem::copy_file(Export(), export_);
  const std::string pdf = (out_ / "report.pdf").string();
  ASSERT_EQ(Run({"--pass-report", pdf, log, export_}), 0) << process_->Err();
  EXPECT_EQ(process_->Err(), "");
  const std::string text = PdfText(pdf);
  const auto count = [&text](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  // pdftotext ends each page with a form feed, so four of them are four pages: the summary and
  // three passes.
  EXPECT_EQ(count("\f"), 4u) << "a summary, then a page a pass";
  // The summary: range, passes, beacons, stations and every alarm raised.
  const std::string summary = text.substr(0, text.find('\f'));
  // The 11 beacons are 3 and 2 from the log and 6 from the export. The log names no station, so
  // the export's is the only one listed.
  for (const char* expected :
       {"VORMAK-1, 3 passes 2025-03-14 10:16:00 to 2025-03-15 08:43:28 UTC",
        "Range: 2025-03-14 10:16:00 to 2025-03-15 08:43:28 UTC", "Passes: 3", "Beacons: 11",
        "Stations: QX9ZZ-1", "Alarms",
        "pass 2 2025-03-14 12:16:00 Battery Volt 8.5 V, warning high raised (record 4)",
        "pass 2 2025-03-14 12:17:00 Battery Volt 8.7 V, critical high raised (record 5)"}) {
    EXPECT_NE(summary.find(expected), std::string::npos) << expected << " in\n" << summary;
  }
  // Legends and axis titles whole.
  for (const char* expected : {"EPS BP4b Temp (C)", "Solar Temp Z- (C)", "Temperatures (C)",
                               "Battery Volt, Bus Voltage (V)"}) {
    // Exactly three, one for each pass's page: fewer means a legend cut short or split over lines,
    // more means it also turned up elsewhere.
    EXPECT_EQ(count(expected), 3u) << expected << " on every pass's page\n" << text;
  }
  ExpectWordsApartAndOnTheirPage(pdf);
  // On a terminal it says how far it got; to a file or pipe, nothing.
  ChildProcess onTerminal(
      {"/usr/bin/script", "-qec", std::string(VORMAK_DECODER) + " --pass-report " + pdf + " " + log,
       "/dev/null"},
      {"HOME=" + home_.path().string(), "LC_ALL=C", "PATH=/usr/bin:/bin", "SHELL=/bin/sh"});
  // script runs the command on a pseudo-terminal, and its -e option hands back the command's own
  // exit status. This run overwrites the PDF with a report of the log alone; the checks after it
  // still use the text read before.
  ASSERT_EQ(onTerminal.Wait(), 0) << onTerminal.Out() << onTerminal.Err();
  EXPECT_NE(onTerminal.Out().find("pass report, page 2 of 2"), std::string::npos)
      << onTerminal.Out();
  // These belong to the first report, with all three passes.
  for (const char* expected :
       {"VORMAK-1 pass 2025-03-14 10:16:00 to 10:18:00 UTC", "3 beacons\n",
        "VORMAK-1 pass 2025-03-14 12:16:00 to 12:17:00 UTC",
        "VORMAK-1 pass 2025-03-15 08:41:00 to 08:43:28 UTC", "6 beacons, heard by QX9ZZ-1", "Power",
        "Temperatures", "Radio", "Solar Panels", "No alarms", "Battery Volt (V)", "PA Temp (C)"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
  // The first and the third pass; the second has its two alarms instead.
  EXPECT_EQ(count("No alarms"), 2u) << text;
  // The second pass: Battery Volt from 8.5 to 8.7 V, above both bounds.
  const std::size_t second = text.find("12:16:00 to 12:17:00");
  ASSERT_NE(second, std::string::npos);
  const std::string page = text.substr(second, text.find('\f', second) - second);
  // Its row: least, mean, greatest, unit and how they stand.
  bool found = false;
  // The name also stands in legends and alarm lines, so each place is tried until one reads as the
  // table row. "Battery Volt (V)" fails as its next word starts with no digit. "Battery Volt 8.5
  // V, warning high raised" fails because the fourth word is "high" and not "V".
  for (std::size_t at = page.find("Battery Volt "); at != std::string::npos && !found;
       at = page.find("Battery Volt ", at + 1)) {
    // 12 is the length of "Battery Volt", so the stream starts right behind the name and ends with
    // the line. Words missing from a short line stay empty strings.
    std::istringstream cells(page.substr(at + 12, page.find('\n', at) - at - 12));
    std::string least, mean, greatest, unit, mark, level;
    cells >> least >> mean >> greatest >> unit >> mark >> level;
    if (least.empty() || least[0] < '0' || least[0] > '9' || unit != "V") continue;
    found = true;
    // As the window shows the values; the mean to their three places.
    EXPECT_EQ(least + " " + mean + " " + greatest, "8.5 8.600 8.7");
    // The worst level of the pass counts: 8.5 V alone would be a warning, 8.7 V makes it critical.
    EXPECT_EQ(mark + " " + level, "\u25B2 critical");
  }
  EXPECT_TRUE(found) << page;
  EXPECT_NE(page.find("2025-03-14 12:16:00 Battery Volt 8.5 V, warning high raised (record 4)"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("Battery Volt 8.7 V, critical high raised (record 5)"), std::string::npos);
  // The first pass's mean, 7.8666… V, to the values' three places.
  EXPECT_NE(text.find("Battery Volt 7.8 7.867 7.9 V"), std::string::npos) << text;

  // The last pass alone; none at all is a failure.
  ASSERT_EQ(Run({"--pass-report", pdf, "--last-pass", "--set", "Radio", log}), 0)
      << process_->Err();
  // Each run writes to the same path, so the PDF has to be read again after each one.
  const std::string last = PdfText(pdf);
  EXPECT_EQ(last.find("10:16:00 to"), std::string::npos);
  EXPECT_NE(last.find("VORMAK-1 pass 2025-03-14 12:16:00 to 12:17:00 UTC"), std::string::npos);
  EXPECT_NE(last.find("Radio"), std::string::npos);
  EXPECT_EQ(last.find("Solar Panels"), std::string::npos) << "the sets asked for only";
  const std::string untimed = (out_ / "untimed.kss").string();
  test::WriteFile(untimed, test::KissLog({test::MissionBeacon().bytes()}));
  // A log without reception times has beacons but nothing to place them in a pass. That is status
  // 1, a failure with the data, and not 2, which stands for wrong usage.
  EXPECT_EQ(Run({"--pass-report", pdf, untimed}), 1);
  EXPECT_EQ(process_->Err(), "vormak-decoder: no pass in " + untimed + "\n");
  // From an archive: its last pass, who heard it, alone.
  const std::string archive = (out_ / "mission.sqlite").string();
  // The command-line program fills the archive. "Home" goes to the log's beacons, which name no
  // station, while the export's keep their own. So the last pass is heard by QX9ZZ-1, and the
  // ranged report further down says Home.
  ChildProcess add({VORMAK_CLI, "--archive", archive, "--station", "Home", log, Export()}, {});
  ASSERT_EQ(add.Wait(), 0) << add.Err();
  ASSERT_EQ(Run({"--pass-report", pdf, "--last-pass", "--archive", archive}), 0) << process_->Err();
  const std::string fromArchive = PdfText(pdf);
  EXPECT_NE(fromArchive.find("VORMAK-1 pass 2025-03-15 08:41:00 to 08:43:28 UTC"),
            std::string::npos)
      << fromArchive;
  EXPECT_NE(fromArchive.find("6 beacons, heard by QX9ZZ-1"), std::string::npos) << fromArchive;
  // A bound may stop at the hour or at the day. From 12 o'clock leaves out the pass of 10:16, and
  // a bare day as the end still takes in the one at 12:16 of that day.
  ASSERT_EQ(Run({"--pass-report", pdf, "--archive", archive, "--from", "2025-03-14 12", "--to",
                 "2025-03-14"}),
            0)
      << process_->Err();
  const std::string ranged = PdfText(pdf);
  EXPECT_NE(ranged.find("VORMAK-1 pass 2025-03-14 12:16:00 to 12:17:00 UTC"), std::string::npos);
  EXPECT_NE(ranged.find("2 beacons, heard by Home"), std::string::npos) << ranged;
  EXPECT_EQ(ranged.find("10:16:00 to"), std::string::npos) << "the range only";
  // A report is a PDF only, and a set has to exist; both are refused as wrong usage.
  EXPECT_EQ(Run({"--pass-report", (out_ / "r.png").string(), log}), 2);
  EXPECT_EQ(Run({"--pass-report", pdf, "--set", "Nothing", log}), 2);
}

TEST_F(DecoderCli, WritesSeveralChannelsAndSetsWithTheirLegendAndAxes) {
  // Several channels: the captions as title, a legend entry and an axis each unit.
  const std::string svg = (out_ / "bus.svg").string();
  // Four channels but three units: 8 and 26 are both in volts and share an axis, whose title then
  // names the two of them. 9 brings mA and 29 brings C.
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "8", "--channel", "9", "--channel", "29",
                 "--channel", "26", Sample()}),
            0)
      << process_->Err();
  std::string text = test::ReadFile(svg);
  for (const char* expected :
       {">VORMAK-1 \u2014 Battery Volt, Battery Curr, PA Temp, Bus Voltage<", ">Battery Volt (V)<",
        ">Battery Curr (mA)<", ">PA Temp (C)<", ">Bus Voltage (V)<",
        ">Battery Volt, Bus Voltage (V)<", ">record (reception time, UTC)<"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // A set by its name, the built-in ones and the user's.
  ASSERT_EQ(Run({"--save-chart", svg, "--set", "Power", Sample()}), 0) << process_->Err();
  text = test::ReadFile(svg);
  for (const char* expected : {">VORMAK-1 \u2014 Power<", ">Battery Volt (V)<",
                               ">Battery Curr (mA)<", ">Bus Voltage (V)<"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // Written only after the run with "Power", which shows that the built-in sets need no settings
  // file. It stays for the cases below, where the refusal lists "Antennas" last.
  std::filesystem::create_directories(home_ / ".config" / "vormak-decoder");
  test::WriteFile(home_ / ".config" / "vormak-decoder" / "conf.ini",
                  std::string("CHART_SET_1=Antennas: 0, 2\n"));
  ASSERT_EQ(Run({"--save-chart", svg, "--set", "Antennas", Sample()}), 0) << process_->Err();
  EXPECT_NE(test::ReadFile(svg).find(">VORMAK-1 \u2014 Antennas<"), std::string::npos);

  // The window's refusals, as usage errors.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The first case fills the three axes with V, mA and C, then asks for a channel of yet another
  // unit. The second asks for nine channels, one more than fit.
  const Case cases[] = {
      {{"--channel", "8", "--channel", "9", "--channel", "29", "--channel", "5"},
       "the chart has axes for V, mA and C; take one off first"},
      {{"--channel", "16", "--channel", "17", "--channel", "18", "--channel", "19", "--channel",
        "20", "--channel", "21", "--channel", "29", "--channel", "30", "--channel", "31"},
       "the chart holds 8 channels; take one off first"},
      {{"--set", "Nothing"},
       "no chart set \"Nothing\": the sets are Power, Temperatures, Radio, Solar Panels, "
       "Antennas"},
      {{"--set", "Power", "--channel", "8"}, "--set and --channel exclude each other"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--save-chart", svg};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(Sample());
    EXPECT_EQ(Run(args), 2) << testing::PrintToString(args);
    // All of stderr is compared, so an additional warning would fail the case too.
    EXPECT_EQ(process_->Err(), "vormak-decoder: " + c.says + "\nTry 'vormak-decoder --help'.\n");
  }
}

TEST_F(DecoderCli, WritesOneChannelAgainstAnotherAndPassesCompared) {
  const std::string svg = (out_ / "kinds.svg").string();
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "8", "--against", "9", Sample()}), 0)
      << process_->Err();
  std::string text = test::ReadFile(svg);
  for (const char* expected : {">VORMAK-1 \u2014 Battery Volt against Battery Curr<",
                               ">Battery Volt (V)<", ">Battery Curr (mA)<"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }

  // Four passes two hours apart: the last three, named by their first beacon.
  std::vector<test::PlantedBeacon> beacons;
  // Pass p starts p times two hours after midnight, with beacons at minutes 0 to 3, so 117 minutes
  // lie between one pass and the next. The voltages climb by 100 mV with each beacon and pass,
  // from 7000 up to 7600 for the last.
  for (std::uint64_t p = 0; p < 4; ++p) {
    for (std::uint64_t i = 0; i < 4; ++i) {
      beacons.push_back({1'735'689'600'000 + p * 7'200'000 + i * 60'000,
                         7000 + 100 * static_cast<int>(p + i), 0});
    }
  }
  const auto passes = out_ / "passes.kss";
  test::WriteFile(passes, test::PlantedBeaconLog(beacons));
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "8", "--compare-passes", "3", passes.string()}),
            0)
      << process_->Err();
  text = test::ReadFile(svg);
  for (const char* expected :
       {">VORMAK-1 \u2014 Battery Volt, last 3 passes<", ">2025-01-01 02:00<", ">2025-01-01 04:00<",
        ">2025-01-01 06:00<", ">minutes since the pass's first beacon<", ">Battery Volt (V)<"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // The pass that starts at midnight is the fourth from the end, so asking for three must drop it.
  EXPECT_EQ(text.find(">2025-01-01 00:00<"), std::string::npos) << "the first pass is left out";
  // On a narrow chart every pass is still named whole, the legend on more lines.
  ASSERT_EQ(Run({"--save-chart", svg, "--size", "260x300", "--channel", "8", "--compare-passes",
                 "3", passes.string()}),
            0)
      << process_->Err();
  text = test::ReadFile(svg);
  for (const char* expected : {">2025-01-01 02:00<", ">2025-01-01 04:00<", ">2025-01-01 06:00<"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // Fewer passes than asked: those there are.
  ASSERT_EQ(Run({"--save-chart", svg, "--compare-passes", "8", Sample(), Export()}), 0)
      << process_->Err();
  // The sample and the export hold one pass each, and the title gives the number drawn, 2, not the
  // 8 asked for. No --channel is given, so the program picks the channel itself.
  EXPECT_NE(test::ReadFile(svg).find(", last 2 passes<"), std::string::npos);

  // More than one channel, as the window's usage errors say.
  for (const std::vector<std::string>& args : {
           // The first list spells out its type so that the loop's type can be deduced; the next
           // one converts to it.
           std::vector<std::string>{"--channel", "8", "--channel", "9", "--against", "10"},
           {"--set", "Power", "--compare-passes", "3"},
       }) {
    std::vector<std::string> all = {"--save-chart", svg};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(Sample());
    EXPECT_EQ(Run(all), 2) << testing::PrintToString(args);
    // Only the end is compared, which leaves open how the message begins.
    EXPECT_TRUE(
        process_->Err().ends_with(" draws one channel: give one --channel\n"
                                  "Try 'vormak-decoder --help'.\n"))
        << process_->Err();
  }
}

TEST_F(DecoderCli, DrawsTheUsersLimitsAsTheWindowDoes) {
  const std::string svg = (out_ / "volts.svg").string();
  // The chart without limits comes first: only because the colour is absent here does finding it
  // later show that the limits drew it.
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "8", Sample()}), 0) << process_->Err();
  EXPECT_EQ(test::ReadFile(svg).find("#d62828"), std::string::npos);  // no critical red

  std::filesystem::create_directories(home_ / ".config" / "vormak-decoder");
  // The second line is nonsense on purpose. It is reported by its number, and the limit on the
  // first line is drawn all the same.
  test::WriteFile(home_ / ".config" / "vormak-decoder" / "limits.ini",
                  std::string("8 = critical 7.85..8.6\n9 = nonsense\n"));
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "8", Sample()}), 0) << process_->Err();
  EXPECT_NE(test::ReadFile(svg).find("#d62828"), std::string::npos);
  EXPECT_NE(process_->Err().find("limits.ini line 2: "), std::string::npos) << process_->Err();
}

TEST_F(DecoderCli, SaysWhatWentWrongInItsExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string png = (out_ / "c.png").string();
  const std::string missing = (out_ / "missing.kss").string();
  // Status 1 is for files that cannot be read or written, 2 for arguments that make no sense.
  // Channel 43 is refused here because this test's home has no derived.ini to define it. The first
  // case does write its chart, from the file that exists, and the check after the loop depends on
  // that.
  const Case cases[] = {
      {{"--save-chart", png, missing, Sample()}, 1, "missing.kss"},
      {{"--save-chart", (out_ / "no" / "c.png").string(), Sample()}, 1, "could not be written"},
      {{"--save-chart", png, "--channel", "43", Sample()}, 2, "--channel"},
      {{"--save-chart", (out_ / "c.gif").string(), Sample()}, 2, ".png, .svg or .pdf"},
      {{"--save-chart", png, "--size", "wide", Sample()}, 2, "--size"},
      {{"--save-chart", png}, 2, "FILE"},
      {{"--bogus"}, 2, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << testing::PrintToString(c.args);
    EXPECT_NE(process_->Err().find(c.says), std::string::npos) << process_->Err();
    if (c.status == 2) {
      // One line naming the problem, then where help is.
      const std::string& err = process_->Err();
      EXPECT_TRUE(err.ends_with("\nTry 'vormak-decoder --help'.\n")) << err;
      // Two newlines mean two lines: a refusal must not bring the whole help text or further
      // warnings with it.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    }
  }
  // The file that could be read is still drawn.
  EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(DecoderCli, ShowsItsHelpAndVersion) {
  ASSERT_EQ(Run({"--help"}), 0);
  EXPECT_TRUE(process_->Out().starts_with("Usage: vormak-decoder [FILE...]"));
  EXPECT_NE(process_->Out().find("--save-chart PATH"), std::string::npos);
  // Comparing with an empty list, rather than counting, prints the offending lines when it fails.
  EXPECT_EQ(test::LinesLongerThan(process_->Out(), 79), std::vector<std::string>{})
      << "an 80-column terminal shows every line whole";
  ASSERT_EQ(Run({"--version"}), 0);
  // VORMAK_VERSION has to be a string literal, as it is joined with its neighbours at compile
  // time.
  EXPECT_EQ(process_->Out(), "vormak-decoder " VORMAK_VERSION "\n");
}

TEST_F(DecoderCli, WithTheOrbitThePassReportSaysEachPassesGreatestElevation) {
  const std::filesystem::path settings = home_ / ".config" / "vormak-decoder";
  std::filesystem::create_directories(settings);
  // The elevation needs both the orbit and the place it is seen from, so the settings give the TLE
  // file and the station's position. Here they come from conf.ini; the eclipse test gives the
  // orbit by --tle.
  test::WriteFile(settings / "conf.ini",
                  "TLE_FILE=" + test::DataPath("tests/data/orbit/iss.tle").string() +
                      "\nSTATION=QX9ZZ\nSTATION_LAT=52.5\nSTATION_LON=13.4\n");
  // The pass of 2025-03-15 04:49 to 05:00 as the station heard it, a beacon a minute.
  std::vector<test::PlantedBeacon> beacons;
  for (int i = 0; i <= 10; ++i) {
    // Eleven beacons from 04:49:41 to 04:59:41, on both sides of the culmination. The constant
    // 7800 keeps the voltage out of the question.
    beacons.push_back({1742014181000 + static_cast<std::uint64_t>(i) * 60000, 7800, 300});
  }
  const std::string log = (out_ / "pass.kss").string();
  test::WriteFile(log, test::PlantedBeaconLog(beacons));
  const std::string pdf = (out_ / "report.pdf").string();
  ASSERT_EQ(Run({"--pass-report", pdf, log}), 0) << process_->Err();
  const std::string text = PdfText(pdf);
  // python3-ephem puts its culmination at 04:54:52, 29.5 degrees.
  EXPECT_NE(text.find("greatest elevation 29.5\u00B0 at 04:54:5"), std::string::npos) << text;
  // A map of the pass beside its charts, its words on the page and over no other.
  EXPECT_NE(text.find("Map: Battery Volt (V) by position"), std::string::npos) << text;
  EXPECT_NE(text.find("60\u00B0N"), std::string::npos) << "the graticule labelled";
  ExpectWordsApartAndOnTheirPage(pdf);
  // The map's words as large as the charts' beside it, the station named.
  const PdfWords read = WordsOf(pdf);
  // Takes the first word that matches exactly. pdftotext splits at spaces, so only single words
  // can be asked for. A missing word is recorded as a failure here, as 0.0 for two missing words
  // would otherwise compare as equal.
  const auto height = [&read](const std::string& word) {
    for (const PdfWord& w : read.words) {
      if (w.text == word) return w.y1 - w.y0;
    }
    ADD_FAILURE() << word << " is not on the page";
    return 0.0;
  };
  // The box's height stands for the font size, and half a point is allowed between map and chart.
  EXPECT_NEAR(height("60\u00B0N"), height("04:50:00"), 0.5) << "a graticule label and a time tick";
  EXPECT_NEAR(height("QX9ZZ"), height("04:50:00"), 0.5) << "the station's name";
}

TEST_F(DecoderCli, TleShadesEarthsShadowOnASavedTimeChart) {
  // Three hours of beacons ten minutes apart: two eclipses.
  std::vector<test::PlantedBeacon> beacons;
  // Nineteen beacons make 18 gaps of ten minutes, the three hours.
  for (int i = 0; i <= 18; ++i) {
    beacons.push_back({1741953600000 + static_cast<std::uint64_t>(i) * 600000, 7800, 300});
  }
  const std::string log = (out_ / "hours.kss").string();
  test::WriteFile(log, test::PlantedBeaconLog(beacons));
  const std::string svg = (out_ / "chart.svg").string();
  // This test writes no settings, so --tle is the only source of an orbit. The run without it
  // comes first, to show that the shading depends on it.
  ASSERT_EQ(Run({"--save-chart", svg, "--time-axis", "--channel", "8", log}), 0) << process_->Err();
  EXPECT_EQ(test::ReadFile(svg).find(">Eclipse<"), std::string::npos) << "no orbit, no shadow";
  const std::string tle = test::DataPath("tests/data/orbit/iss.tle").string();
  ASSERT_EQ(Run({"--save-chart", svg, "--time-axis", "--channel", "8", "--tle", tle, log}), 0)
      << process_->Err();
  EXPECT_NE(test::ReadFile(svg).find(">Eclipse<"), std::string::npos);
  // The orbit's channels are channels to draw.
  ASSERT_EQ(Run({"--save-chart", svg, "--channel", "latitude", "--tle", tle, log}), 0)
      << process_->Err();
  // Latitude is not in the beacons but computed from the orbit and their times, and it can be
  // asked for by its key like the derived channels.
  EXPECT_NE(test::ReadFile(svg).find(">VORMAK-1 \u2014 Latitude (deg)<"), std::string::npos);
}

}  // namespace
}  // namespace vormak
