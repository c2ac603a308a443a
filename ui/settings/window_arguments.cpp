/*
 * Turns the command line into a WindowArguments, or into one message in its error field.
 * ParseWindowArguments works in stages: syntax, help and version, the pass report, the rules
 * between options, and last the chart or map. A stage that settles the matter returns at once, so
 * later checks can rely on earlier ones. Chart and report requests are stored in the result only
 * when no error was found. ResolveChartChannels turns channel names into numbers, and leaves names
 * that may belong to derived channels for a later call with a fuller table.
 */
#include "ui/settings/window_arguments.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "archive/archive.h"
#include "ui/chart/chart_channels.h"

namespace vormak {
namespace {

// The limits for each side of --size. The message for a bad size spells out 64 and 10000 itself,
// so it has to change with these.
constexpr int kSmallestPicture = 64;
constexpr int kLargestPicture = 10000;

// Accepts a decimal number only if it fills the whole text and lies within low to high: "12a", "
// 12" and "+12" all fail. `out` is written only on success, so a default in it survives a bad
// value.
bool ParseWhole(std::string_view text, int low, int high, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

// Only the letters of `text` are folded, so `end` must be given in lower case: "MAP.PDF" matches
// ".pdf", but nothing would match ".PDF".
bool EndsWithIgnoringCase(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// Could be a derived channel's number or key, which only the derived
// channels' file says.
bool MayBeDerived(std::string_view name) {
  // Numbers from kChannelCount up may be derived channels. Otherwise the name must look like a
  // key: lower-case letters, digits and underscores, not beginning with a digit. "5x" and "Volt"
  // are therefore refused at once instead of waiting for the derived channels.
  int number = 0;
  if (ParseWhole(name, kChannelCount, std::numeric_limits<int>::max(), number)) return true;
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

// An empty return has two meanings: the names were resolved into `chart`, or, with
// `derivedUnknown`, a name that may be derived stopped the work before `chart` was changed. The
// names stay in `chart` either way, so the call can be repeated with a table that has the derived
// channels.
std::string ResolveChartChannels(ChartRequest& chart, const ChannelTable& table,
                                 bool derivedUnknown) {
  const std::string range = "a channel from 0 to " + std::to_string(table.Count() - 1);
  std::vector<int> channels;
  for (const std::string& name : chart.channelNames) {
    const std::optional<int> channel = table.Named(name);
    if (!channel) {
      if (derivedUnknown && MayBeDerived(name)) return {};
      return "--channel takes " + range + " or its key, not \"" + name + "\"";
    }
    // Repeats are dropped and the first order kept: 8, 5, 8 gives 8, 5. A repeat thus takes no
    // place under the channel limit, and the first name given stays the selected channel.
    if (std::find(channels.begin(), channels.end(), *channel) == channels.end()) {
      channels.push_back(*channel);
    }
  }
  std::optional<int> against;
  if (chart.againstName) {
    against = table.Named(*chart.againstName);
    if (!against) {
      if (derivedUnknown && MayBeDerived(*chart.againstName)) return {};
      return "--against takes " + range + " or its key, not \"" + *chart.againstName + "\"";
    }
  }
  // Without names, the channels already in the request stay, by default channel 5.
  if (!channels.empty()) {
    // The window's refusals: a ninth channel, a fourth unit.
    if (channels.size() > kMostChartChannels) {
      return "the chart holds " + std::to_string(kMostChartChannels) +
             " channels; take one off first";
    }
    if (const AxisPlan plan = PlanAxes(channels, table); !plan.refusal.empty()) {
      return plan.refusal;
    }
    chart.channels = channels;
    chart.channel = channels.front();
  }
  if (against) {
    // Compared after the selected channel is settled, so that --against 5 without any --channel is
    // refused too.
    if (*against == chart.channel) {
      return "a channel against itself says nothing: --against another channel";
    }
    chart.against = against;
  }
  return {};
}

WindowArguments ParseWindowArguments(const std::vector<std::string>& args) {
  WindowArguments result;
  // Read with Qt's parser, which needs no application: the window system is
  // not asked for before the arguments are known.
  QCommandLineParser parser;
  // Makes "-tle" mean the same as "--tle"; by default Qt would read it as the separate letters t,
  // l and e.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // An option with a third argument, the value's name, expects a value; one without it is a plain
  // flag.
  const QCommandLineOption connect("connect", "", "HOST:PORT"), record("record", "", "FILE"),
      archive("archive", "", "ARCHIVE"), saveChart("save-chart", "", "PATH"),
      channelOption("channel", "", "N"), setOption("set", "", "NAME"),
      sizeOption("size", "", "WxH"), againstOption("against", "", "N"),
      passesOption("compare-passes", "", "K"), timeAxisOption("time-axis"),
      obcAxisOption("obc-axis"), lineOption("line"), help(QStringList{"h", "help"}),
      version("version"), passReport("pass-report", "", "PATH"), lastPass("last-pass"),
      from("from", "", "T"), to("to", "", "T"), tle("tle", "", "FILE"),
      saveMap("save-map", "", "PATH");
  parser.addOptions(
      {connect,    record,        archive,      saveChart,      channelOption, setOption,
       sizeOption, againstOption, passesOption, timeAxisOption, obcAxisOption, lineOption,
       help,       version,       passReport,   lastPass,       from,          to,
       tle,        saveMap});
  // Qt takes the first entry for the program's name and skips it. Without it, the first real
  // argument would be lost.
  QStringList arguments{"vormak-decoder"};
  for (const std::string& arg : args) arguments << QString::fromLocal8Bit(arg);
  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      result.error = "unknown option " + std::string(unknown.front().size() == 1 ? "-" : "--") +
                     unknown.front().toLocal8Bit().toStdString();
    } else {
      result.error = parser.errorText().toLocal8Bit().toStdString();
      // "Missing value after '--connect'."
      const std::size_t quote = result.error.find('\'');
      // For the message above, the quotes stand at 20 and 30, so 30 - 20 - 1 = 9 characters are
      // taken, giving "option --connect needs a value". Other messages stay as Qt words them.
      if (result.error.starts_with("Missing value") && quote != std::string::npos) {
        result.error = "option " +
                       result.error.substr(quote + 1, result.error.rfind('\'') - quote - 1) +
                       " needs a value";
      }
    }
    return result;
  }
  // Tells an option not given (none) from one given with an empty value, which the checks on --set
  // rely on. For a repeated option, it returns the last value.
  const auto text = [&parser](const QCommandLineOption& option) -> std::optional<std::string> {
    if (!parser.isSet(option)) return std::nullopt;
    return parser.value(option).toLocal8Bit().toStdString();
  };
  for (const QString& file : parser.positionalArguments()) {
    result.files.push_back(file.toLocal8Bit().toStdString());
  }
  result.connect = text(connect);
  result.recording = text(record);
  result.archive = text(archive);
  result.tle = text(tle);
  result.help = parser.isSet(help);
  result.version = parser.isSet(version);
  const std::optional<std::string> mapPath = text(saveMap);
  if (mapPath && parser.isSet(saveChart)) {
    result.error = "--save-chart and --save-map exclude each other";
    return result;
  }
  // From here on, savePath stands for either kind of picture and mapPath tells a map from a chart.
  const std::optional<std::string> savePath = mapPath ? mapPath : text(saveChart),
                                   channel = text(channelOption), size = text(sizeOption),
                                   set = text(setOption), against = text(againstOption),
                                   passes = text(passesOption);
  // All the values in the order given; `channel` holds just the last and serves to tell whether
  // there was one.
  std::vector<std::string> channels;
  for (const QString& value : parser.values(channelOption)) {
    channels.push_back(value.toLocal8Bit().toStdString());
  }
  const bool timeAxis = parser.isSet(timeAxisOption), line = parser.isSet(lineOption);
  const bool obcAxis = parser.isSet(obcAxisOption);
  // Returns before the rules below, so that --help is answered even beside options that do not go
  // together.
  if (result.help || result.version) return result;
  if (parser.isSet(passReport)) {
    PassReportRequest report;
    report.path = *text(passReport);
    report.lastPass = parser.isSet(lastPass);
    for (const QString& name : parser.values(setOption)) {
      report.sets.push_back(name.toLocal8Bit().toStdString());
    }
    report.from = text(from);
    report.to = text(to);
    // The first rule broken gives the message. The order matters: once past the two rules on
    // input, exactly one of FILEs and --archive is known to be there.
    if (savePath || result.connect || result.recording) {
      result.error = "--pass-report goes with FILEs or --archive, not --save-chart or --connect";
    } else if (channel || size || timeAxis || obcAxis || line || against || passes) {
      result.error =
          "--channel, --against, --compare-passes, --time-axis, --obc-axis, --line "
          "and --size go with --save-chart";
    } else if (!EndsWithIgnoringCase(report.path, ".pdf")) {
      result.error = "--pass-report writes a .pdf: " + report.path;
    } else if (result.archive && !result.files.empty()) {
      result.error = "--pass-report reads FILEs or --archive, not both";
    } else if (!result.archive && result.files.empty()) {
      result.error = "--pass-report needs at least one FILE or --archive";
    } else if ((report.from || report.to) && !result.archive) {
      result.error = "--from and --to go with --archive";
    } else if (std::any_of(report.sets.begin(), report.sets.end(),
                           [](const std::string& s) { return s.empty(); })) {
      result.error = "--set needs a set's name";
    } else if (result.archive) {
      if (const std::optional<std::string> problem = Archive::NameProblem(*result.archive)) {
        result.error = *problem;
      }
    }
    report.tle = result.tle;
    if (result.error.empty()) result.passReport = report;
    return result;
  }
  // A map also takes --from and --to, hence the exception for mapPath; --last-pass belongs to the
  // report alone.
  if (parser.isSet(lastPass) || (!mapPath && (parser.isSet(from) || parser.isSet(to)))) {
    result.error = "--last-pass, --from and --to go with --pass-report";
    return result;
  }
  // Rules for what may stand together, the first one broken giving the message. An archive
  // excludes a live session, files and --save-chart, but not --save-map, which can read its
  // records from one.
  if (result.recording && !result.connect) {
    result.error = "--record needs --connect";
  } else if (result.connect && !result.files.empty()) {
    result.error = "--connect opens no files";
  } else if (result.archive &&
             (result.connect || !result.files.empty() || (savePath && !mapPath))) {
    result.error = "--archive opens the archive alone";
  } else if (!savePath &&
             (channel || set || size || timeAxis || obcAxis || line || against || passes)) {
    result.error =
        "--channel, --set, --against, --compare-passes, --time-axis, --obc-axis, --line and "
        "--size go with --save-chart";
  }
  if (result.error.empty() && result.archive) {
    if (const std::optional<std::string> problem = Archive::NameProblem(*result.archive)) {
      result.error = *problem;
    }
  }
  // With no picture asked for, the arguments describe a window to open and are complete.
  if (!result.error.empty() || !savePath) return result;

  ChartRequest chart;
  chart.path = *savePath;
  chart.map = mapPath.has_value();
  const std::string command = chart.map ? "--save-map" : "--save-chart";
  // The values are counted, since `channel` alone would not show that --channel was given twice.
  if (chart.map && (set || against || passes || timeAxis || obcAxis || line ||
                    parser.values(channelOption).size() > 1)) {
    result.error =
        "--save-map colours the track by one --channel; it takes no --set, --against, "
        "--compare-passes, --time-axis, --obc-axis or --line";
    return result;
  }
  chart.timeAxis = timeAxis;
  chart.obcAxis = obcAxis;
  if (timeAxis && obcAxis) {
    result.error = "--time-axis and --obc-axis exclude each other";
    return result;
  }
  chart.line = line;
  if (result.connect) {
    result.error = command + " draws files, not a live session";
  } else if (result.files.empty() && !(chart.map && result.archive)) {
    result.error = command + (chart.map ? " needs at least one FILE or --archive"
                                        : " needs at least one FILE");
  } else if (!EndsWithIgnoringCase(chart.path, ".png") &&
             !EndsWithIgnoringCase(chart.path, ".svg") &&
             !EndsWithIgnoringCase(chart.path, ".pdf")) {
    result.error = command + " writes .png, .svg or .pdf: " + chart.path;
  } else if (set && channel) {
    result.error = "--set and --channel exclude each other";
  } else if (set && set->empty()) {
    result.error = "--set needs a set's name";
  } else if (size) {
    // "800x600" splits at 3 into "800" and "600". A second x, as in "800x600x2", leaves "600x2" on
    // the right, which ParseWhole refuses. The width may already be set when the height fails; the
    // error then keeps the whole request out of the result.
    const std::size_t x = size->find_first_of("xX");
    if (x == std::string::npos ||
        !ParseWhole(std::string_view(*size).substr(0, x), kSmallestPicture, kLargestPicture,
                    chart.width) ||
        !ParseWhole(std::string_view(*size).substr(x + 1), kSmallestPicture, kLargestPicture,
                    chart.height)) {
      result.error = "--size takes WIDTHxHEIGHT in pixels, each 64 to 10000, not \"" + *size + "\"";
    }
  }
  chart.channelNames = channels;
  chart.againstName = against;
  if (set) chart.set = *set;
  if (result.error.empty() && (against || passes)) {
    // The other kinds: one channel, the selected one, against another or
    // over passes.
    int number = 0;
    // `number` reaches chart.passes only after the range check. --channel is counted as given
    // here, before repeats are dropped.
    if (against && passes) {
      result.error = "--against and --compare-passes exclude each other";
    } else if (set || channels.size() > 1) {
      result.error = std::string(against ? "--against" : "--compare-passes") +
                     " draws one channel: give one --channel";
    } else if (timeAxis || obcAxis) {
      result.error = std::string(against ? "--against" : "--compare-passes") +
                     " has an axis of its own, not " + (timeAxis ? "--time-axis" : "--obc-axis");
    } else if (passes && !ParseWhole(*passes, 2, static_cast<int>(kMostComparedPasses), number)) {
      result.error = "--compare-passes takes 2 to " + std::to_string(kMostComparedPasses) +
                     " passes, not \"" + *passes + "\"";
    } else if (passes) {
      chart.passes = number;
    }
  }
  // Names only derived channels can have wait for them.
  if (result.error.empty()) result.error = ResolveChartChannels(chart, ChannelTable(), true);
  chart.tle = result.tle;
  if (chart.map) {
    chart.from = text(from);
    chart.to = text(to);
    chart.archive = result.archive;
    if (chart.from || chart.to) {
      // Called only for its error, so that a bad range is reported now; the request carries the
      // text as written. An earlier error is kept over this one.
      const RangeResult range = ArchiveRangeOf(chart.from, chart.to, std::nullopt);
      if (!range.error.empty() && result.error.empty()) result.error = range.error;
    }
  }
  if (result.error.empty()) result.chart = chart;
  return result;
}

// tm counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 print as 2000 and 01.
// An empty folder gives the bare name, relative to the current directory. The name is as fine as a
// second: two calls within the same second return the same path.
std::string NewRecordingPath(const std::string& folder, const std::tm& t) {
  char name[96];
  std::snprintf(name, sizeof name, "vormak-%04d%02d%02d-%02d%02d%02d.kss", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  if (folder.empty()) return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace vormak
