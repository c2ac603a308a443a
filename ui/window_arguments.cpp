/*
 * Turns the command line into a WindowArguments, and builds the file name for a new recording.
 * Parsing runs in three stages: a loop sorts the arguments into files, flags and options with
 * values, then the combinations are checked, and last the chart request is put together if
 * --save-chart was given. A problem is reported as text in result.error, and the first one found
 * is the one kept. Nothing is opened or written here.
 */
#include "ui/window_arguments.h"

#include <charconv>
#include <cstdio>

#include "archive/archive.h"

namespace vormak {
namespace {

constexpr int kSmallestPicture = 64;
constexpr int kLargestPicture = 10000;

// The whole text has to be a number: "12x" fails because parsing stops before the x, and an empty
// text, a leading space or a plus sign fails as well. A value too large for int is reported by
// from_chars. `out` is written only on success, so a default in it survives a failure.
bool ParseWhole(std::string_view text, int low, int high, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

// Only `text` is folded to lower case, and only A to Z, so `end` must be given in lower case:
// "Chart.PNG" matches ".png", but nothing in capitals matches ".PNG".
bool EndsWithIgnoringCase(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

}  // namespace

WindowArguments ParseWindowArguments(const std::vector<std::string>& args) {
  WindowArguments result;
  bool optionsEnded = false;
  std::optional<std::string> savePath, channel, size;
  bool timeAxis = false, line = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" or an empty argument counts as a file, and so does everything after "--", which
    // lets file names begin with a dash.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      result.files.push_back(arg);
      continue;
    }
    // Points at the place for the option's value, or is null when the option takes none. The next
    // argument is taken as it stands, even if it looks like an option: "--channel --line" makes
    // "--line" the channel. A repeated option keeps its last value.
    std::optional<std::string>* valued = arg == "--connect"      ? &result.connect
                                         : arg == "--record"     ? &result.recording
                                         : arg == "--save-chart" ? &savePath
                                         : arg == "--channel"    ? &channel
                                         : arg == "--size"       ? &size
                                         : arg == "--archive"    ? &result.archive
                                                                 : nullptr;
    if (arg == "--") {
      optionsEnded = true;
    } else if (valued != nullptr && i + 1 < args.size()) {
      *valued = args[++i];
    } else if (valued != nullptr) {
      result.error = "option " + arg + " needs a value";
      return result;
    } else if (arg == "--time-axis") {
      timeAxis = true;
    } else if (arg == "--line") {
      line = true;
    } else if (arg == "--help" || arg == "-h") {
      result.help = true;
    } else if (arg == "--version") {
      result.version = true;
    } else {
      result.error = "unknown option " + arg;
      return result;
    }
  }
  // The chain stops at the first conflict. Its last test catches chart options without
  // --save-chart, which would otherwise be dropped silently.
  if (result.recording && !result.connect) {
    result.error = "--record needs --connect";
  } else if (result.connect && !result.files.empty()) {
    result.error = "--connect opens no files";
  } else if (result.archive && (result.connect || !result.files.empty() || savePath)) {
    result.error = "--archive opens the archive alone";
  } else if (!savePath && (channel || size || timeAxis || line)) {
    result.error = "--channel, --time-axis, --line and --size go with --save-chart";
  }
  // The archive's name is looked at only when nothing else is wrong, so it cannot replace an
  // earlier error.
  if (result.error.empty() && result.archive) {
    if (const std::optional<std::string> problem = Archive::NameProblem(*result.archive)) {
      result.error = *problem;
    }
  }
  if (!result.error.empty() || !savePath) return result;

  ChartRequest chart;
  chart.path = *savePath;
  chart.timeAxis = timeAxis;
  chart.line = line;
  if (result.connect) {
    result.error = "--save-chart draws files, not a live session";
  } else if (result.files.empty()) {
    result.error = "--save-chart needs at least one FILE";
  } else if (!EndsWithIgnoringCase(chart.path, ".png") &&
             !EndsWithIgnoringCase(chart.path, ".svg") &&
             !EndsWithIgnoringCase(chart.path, ".pdf")) {
    // ParseWhole works as a test and stores the channel as well. When it succeeds the condition is
    // false, so the chain moves on to --size and both options are handled.
    result.error = "--save-chart writes .png, .svg or .pdf: " + chart.path;
  } else if (channel && !ParseWhole(*channel, 0, 42, chart.channel)) {
    result.error = "--channel takes a channel from 0 to 42, not \"" + *channel + "\"";
  } else if (size) {
    // Splits at the first x: "1200x800" gives 1200 and 800, while "800x600x2" leaves "600x2" for
    // the height, which fails. The width may already be stored by then.
    const std::size_t x = size->find_first_of("xX");
    if (x == std::string::npos ||
        !ParseWhole(std::string_view(*size).substr(0, x), kSmallestPicture, kLargestPicture,
                    chart.width) ||
        !ParseWhole(std::string_view(*size).substr(x + 1), kSmallestPicture, kLargestPicture,
                    chart.height)) {
      result.error = "--size takes WIDTHxHEIGHT in pixels, each 64 to 10000, not \"" + *size + "\"";
    }
  }
  // The chart is handed over only without an error, so a half-filled request never reaches the
  // caller.
  if (result.error.empty()) result.chart = chart;
  return result;
}

// tm counts years from 1900 and months from 0, so year 125, month 2, day 14 at 10:19:21 becomes
// vormak-20250314-101921.kss. Two calls within the same second give the same name. An empty folder
// yields the bare name, and a slash is added only if the folder does not end in one.
std::string NewRecordingPath(const std::string& folder, const std::tm& t) {
  char name[96];
  std::snprintf(name, sizeof name, "vormak-%04d%02d%02d-%02d%02d%02d.kss", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  if (folder.empty()) return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace vormak
