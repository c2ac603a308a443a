#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "decoding/channel_table.h"

namespace vormak {

// A chart written without a window: `--save-chart PATH`.
struct ChartRequest {
  std::string path;              // .png, .svg or .pdf
  int channel = 5;               // the selected channel
  std::vector<int> channels{5};  // every --channel, the selected first
  // As given: numbers or keys, derived channels' too.
  std::vector<std::string> channelNames;
  std::optional<std::string> againstName;
  std::string set;             // --set NAME: its channels instead
  std::optional<int> against;  // --against N: the channel across
  std::optional<int> passes;   // --compare-passes K
  bool timeAxis = false;
  bool obcAxis = false;  // against the on-board clock
  bool line = false;
  int width = 1200;
  int height = 600;
  std::optional<std::string> tle;  // --tle FILE: instead of TLE_FILE
  bool map = false;                // --save-map PATH: the map by position instead
  // The map's records: those received from --from to --to, of FILEs or --archive.
  std::optional<std::string> from, to, archive;
};

// A pass report written without a window: `--pass-report PATH.pdf`.
struct PassReportRequest {
  std::string path;
  bool lastPass = false;                // only the last pass's page
  std::vector<std::string> sets;        // --set NAME...: none, the four that come with the program
  std::optional<std::string> from, to;  // with --archive: its range
  std::optional<std::string> tle;       // --tle FILE: instead of TLE_FILE
};

// What the window is started with: files to open, a server to connect to
// with its recording, or a chart to write from files.
struct WindowArguments {
  std::vector<std::string> files;
  std::optional<std::string> connect;    // HOST:PORT
  std::optional<std::string> recording;  // with connect; none: a new one
  std::optional<ChartRequest> chart;
  std::optional<PassReportRequest> passReport;
  std::optional<std::string> archive;  // asks for a range of it at start
  std::optional<std::string> tle;      // --tle FILE: the element sets instead of TLE_FILE
  bool help = false;
  bool version = false;
  std::string error;  // empty when usable
};

WindowArguments ParseWindowArguments(const std::vector<std::string>& args);

// The channels and the channel across of `chart` from the names given,
// with the window's refusals (a ninth channel, a fourth unit, a channel
// against itself); empty when usable. With `derivedUnknown`, a name that
// only a derived channel could have is left for later.
std::string ResolveChartChannels(ChartRequest& chart, const ChannelTable& table,
                                 bool derivedUnknown = false);

inline constexpr const char* kWindowUsage =
    "Usage: vormak-decoder [FILE...]\n"
    "       vormak-decoder --connect HOST:PORT [--record FILE]\n"
    "       vormak-decoder --archive ARCHIVE\n"
    "       vormak-decoder --save-chart PATH [--channel N]... [--set NAME]\n"
    "                      [--time-axis | --obc-axis] [--line] [--size WxH] FILE...\n"
    "       vormak-decoder --save-chart PATH [--channel N]\n"
    "                      (--against N | --compare-passes K) [--size WxH] FILE...\n"
    "       vormak-decoder --pass-report PATH.pdf [--last-pass] [--set NAME]...\n"
    "                      (FILE... | --archive ARCHIVE [--from T] [--to T])\n"
    "       vormak-decoder --save-map PATH [--tle FILE] [--channel N] [--size WxH]\n"
    "                      (FILE... | --archive ARCHIVE [--from T] [--to T])\n"
    "Shows VORMAK-1 beacons from KISS logs and SatNOGS frame exports, or live from\n"
    "a KISS TCP server.\n"
    "\n"
    "  --connect HOST:PORT  decode live from a KISS TCP server\n"
    "  --record FILE        with --connect: record every frame received to FILE\n"
    "  --archive ARCHIVE    open a range of a mission archive: a SQLite file or\n"
    "                       postgresql://USER@HOST:PORT/DATABASE (the password from\n"
    "                       PGPASSWORD or ~/.pgpass)\n"
    "  --save-chart PATH    draw a channel of FILEs into PATH (.png, .svg or .pdf)\n"
    "                       and end, showing no window (no display needed)\n"
    "  --channel N          with --save-chart: channel N, 0 to 42 (default 5); again\n"
    "                       for up to 8 channels on one chart, the first selected\n"
    "  --set NAME           with --save-chart: the channels of a chart set (Power,\n"
    "                       Temperatures, Radio, Solar Panels, or one of yours)\n"
    "  --against N          with --save-chart: the channel against channel N, a\n"
    "                       point per record\n"
    "  --compare-passes K   with --save-chart: the channel over the last K passes\n"
    "                       (2 to 8), each from its first beacon\n"
    "  --time-axis          with --save-chart: against reception time (UTC)\n"
    "  --obc-axis           with --save-chart: against the on-board clock, read as\n"
    "                       UTC\n"
    "  --line               with --save-chart: a line instead of bars\n"
    "  --size WxH           with --save-chart: the picture's size in pixels\n"
    "                       (default 1200x600)\n"
    "  --pass-report PATH   write a page per pass (receptions no more than ten\n"
    "                       minutes apart) to PATH, a PDF: beacons, stations, the\n"
    "                       charts of the chart sets, every channel's least, mean\n"
    "                       and greatest value and the alarms; no window is shown\n"
    "  --last-pass          with --pass-report: the last pass only\n"
    "  --from T, --to T     with --pass-report and --archive: the range read (UTC,\n"
    "                       any beginning of YYYY-MM-DD HH:MM:SS)\n"
    "  --save-map PATH      write the map of the records' positions, coloured by\n"
    "                       --channel (with --tle or TLE_FILE), as --save-chart;\n"
    "                       of FILEs or --archive, --from T --to T choosing\n"
    "  --tle FILE           the satellite's element sets instead of TLE_FILE in\n"
    "                       conf.ini: the orbit's channels, Earth's shadow\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "Names ending in .csv are read as SatNOGS exports, others as KISS logs.\n"
    "Exit status: 0 success, 1 a file could not be read, the chart or report\n"
    "written, or there was no pass, 2 usage error.\n";

// A new recording in `folder`: vormak-YYYYMMDD-HHMMSS.kss at `localTime`.
std::string NewRecordingPath(const std::string& folder, const std::tm& localTime);

}  // namespace vormak
