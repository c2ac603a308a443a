#include "cli/command_line.h"

#include <charconv>

#include "archive/archive.h"

namespace vormak::cli {

const char* const kUsage =
    "Usage: vormak-cli [--kiss | --satnogs] [--record N] [--csv PATH] [--tlm PATH]\n"
    "                  [--write-csv] [--write-tlm] [--max-records N]\n"
    "                  [--limits FILE [--alarms PATH]] FILE...\n"
    "       vormak-cli --connect HOST:PORT [--once] [--record FILE] [--csv PATH]\n"
    "                  [--tlm PATH] [--write-csv] [--write-tlm] [--max-records N]\n"
    "                  [--archive A [--station NAME]] [--limits FILE [--alarms PATH]]\n"
    "       vormak-cli --archive A [--station NAME] [--kiss | --satnogs] FILE...\n"
    "       vormak-cli --archive A [--from T] [--to T] [--station S] [--max-records N]\n"
    "                  [--record N] [--csv PATH] [--tlm PATH] [--write-csv] [--write-tlm]\n"
    "                  [--receptions PATH] [--limits FILE [--alarms PATH]]\n"
    "       vormak-cli --archive A --info\n"
    "       any of these but --info with: --publish URL [--station NAME] [--create-db]\n"
    "                  [--spool FILE] [--spool-max SIZE]\n"
    "Decodes VORMAK-1 beacons from KISS logs and SatNOGS frame exports, or live\n"
    "from a KISS TCP server.\n"
    "\n"
    "  --kiss          read every FILE as a KISS log\n"
    "  --satnogs       read every FILE as a SatNOGS export\n"
    "                  (default: names ending in .csv are SatNOGS exports)\n"
    "  --record N      show record N (1 to the number of records)\n"
    "  --csv PATH      write the CSV table to PATH (- for standard output)\n"
    "  --tlm PATH      write the TLM report of the shown record to PATH\n"
    "  --write-csv     write the CSV table beside the last file read\n"
    "  --write-tlm     write the TLM report beside the last file read\n"
    "  --connect HOST:PORT\n"
    "                  decode live from a KISS TCP server (HOST a name, an IPv4\n"
    "                  address or [IPv6]); reconnects until SIGINT or SIGTERM\n"
    "  --once          with --connect: end when the connection ends\n"
    "  --record FILE   with --connect: append every frame received to FILE,\n"
    "                  a KISS log; --write-csv and --write-tlm go beside it\n"
    "  --max-records N the table holds at most N records, 1 to 10000000\n"
    "                  (default 5000); beacons past them are dropped\n"
    "  --archive A     the mission archive: a SQLite file, or a PostgreSQL database\n"
    "                  as postgresql://USER@HOST:PORT/DB (the password from\n"
    "                  PGPASSWORD or ~/.pgpass); with FILEs or --connect the beacons\n"
    "                  are added to it, each once; alone, a range is read from it\n"
    "  --station NAME  the station that heard what is added (default: this\n"
    "                  machine's name; a SatNOGS export names its own); when\n"
    "                  reading, only the beacons station NAME heard\n"
    "  --from T, --to T  read the beacons first received from T to T (UTC, any\n"
    "                  beginning of YYYY-MM-DD HH:MM:SS, each end standing for all\n"
    "                  the times that begin with it)\n"
    "  --receptions PATH  write every reception of those beacons to PATH\n"
    "  --info          what the archive holds, per station\n"
    "  --limits FILE   warning and critical limits per channel (lines such as\n"
    "                  \"8 = warning 7.2..8.4, critical 6.8..8.6, after 3\"); the TLM\n"
    "                  report then names the channels out of limits\n"
    "  --alarms PATH   with --limits: every alarm raised and cleared, as CSV\n"
    "                  (- for standard output); live, a row as each happens\n"
    "  --publish URL   send every beacon as a point to a time-series database:\n"
    "                  http(s)://HOST:PORT/write?db=NAME[&rp=RP] (InfluxDB 1.x) or\n"
    "                  http(s)://HOST:PORT/api/v2/write?org=ORG&bucket=BUCKET;\n"
    "                  credentials from INFLUX_USERNAME and INFLUX_PASSWORD, or\n"
    "                  INFLUX_TOKEN, never in the URL\n"
    "  --create-db     with --publish: create a 1.x database that is missing\n"
    "  --spool FILE    with --publish: where points wait until the server takes\n"
    "                  them (default beside the recording or the archive, else\n"
    "                  ~/.cache/vormak-cli/publish.spool); sent first next time\n"
    "  --spool-max SIZE  the spool's bound, such as 500M (default 1G); past it\n"
    "                  the oldest points are dropped\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Without an output option the CSV table goes to standard output; live, a row\n"
    "as soon as each beacon arrives.\n"
    "Exit status: 0 success (also when a stop signal leaves points in the spool),\n"
    "1 a file could not be read or written or publishing failed, 2 usage error.\n";

namespace {

bool ParseRecordNumber(const std::string& text, long long& out) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, out);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  bool optionsEnded = false;
  std::optional<std::string> recordValue;
  bool spoolMaxGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.files.push_back(arg);
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    const bool takesValue =
        arg == "--record" || arg == "--csv" || arg == "--tlm" || arg == "--connect" ||
        arg == "--max-records" || arg == "--archive" || arg == "--station" || arg == "--from" ||
        arg == "--to" || arg == "--receptions" || arg == "--limits" || arg == "--alarms" ||
        arg == "--publish" || arg == "--spool" || arg == "--spool-max" || arg == "--beacon-id";
    if (inlineValue && !takesValue) {
      result.error = "option " + arg + " takes no value";
      return result;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--kiss" || arg == "--satnogs") {
      const InputFormat format =
          arg == "--kiss" ? InputFormat::KissLog : InputFormat::SatnogsExport;
      if (o.format && *o.format != format) {
        result.error = "--kiss and --satnogs exclude each other";
        return result;
      }
      o.format = format;
    } else if (takesValue) {
      const std::optional<std::string> v = value();
      if (!v) {
        result.error = "option " + arg + " needs a value";
        return result;
      }
      if (arg == "--record") {
        recordValue = *v;
      } else if (arg == "--max-records") {
        const std::optional<int> limit = ParseRecordLimit(*v);
        if (!limit) {
          result.error = "--max-records needs a whole number from 1 to " +
                         std::to_string(kLargestTable) + ", not \"" + *v + "\"";
          return result;
        }
        o.maxRecords = *limit;
      } else if (arg == "--archive") {
        if (const std::optional<std::string> problem = Archive::NameProblem(*v)) {
          result.error = *problem;  // never repeating what it holds
          return result;
        }
        o.archive = *v;
      } else if (arg == "--publish") {
        PublishUrlResult target = ParsePublishUrl(*v);
        if (!target.target) {
          result.error = "--publish: " + target.error;  // never repeating the URL
          return result;
        }
        o.publish = std::move(target.target);
      } else if (arg == "--beacon-id") {
        o.mission = MissionBeacons(*v);
      } else if (arg == "--spool") {
        o.spoolPath = *v;
      } else if (arg == "--spool-max") {
        const std::optional<std::uint64_t> size = ParseSize(*v);
        if (!size || *size == 0) {
          result.error = "--spool-max needs a size such as 1G, 500M or 64K, not \"" + *v + "\"";
          return result;
        }
        o.spoolMax = *size;
        spoolMaxGiven = true;
      } else if (arg == "--limits" || arg == "--alarms") {
        (arg == "--limits" ? o.limitsPath : o.alarmsPath) = *v;
      } else if (arg == "--station" || arg == "--from" || arg == "--to" || arg == "--receptions") {
        (arg == "--station" ? o.station
         : arg == "--from"  ? o.from
         : arg == "--to"    ? o.to
                            : o.receptionsPath) = *v;
      } else if (arg == "--connect") {
        ServerAddressResult server = ParseServerAddress(*v);
        if (!server.address) {
          result.error = "--connect " + server.error;
          return result;
        }
        o.connect = std::move(server.address);
      } else {
        (arg == "--csv" ? o.csvPath : o.tlmPath) = *v;
      }
    } else if (arg == "--create-db") {
      o.createDatabase = true;
    } else if (arg == "--info") {
      o.info = true;
    } else if (arg == "--once") {
      o.once = true;
    } else if (arg == "--write-csv") {
      o.writeCsvBeside = true;
    } else if (arg == "--write-tlm") {
      o.writeTlmBeside = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      result.error = "unknown option " + arg;
      return result;
    }
  }
  if (o.help || o.version) return result;
  if (!o.publish && (o.createDatabase || o.spoolPath || spoolMaxGiven)) {
    result.error = "--create-db, --spool and --spool-max go with --publish";
    return result;
  }
  if (o.publish && o.info) {
    result.error = "--info publishes nothing";
    return result;
  }
  if (o.alarmsPath && !o.limitsPath) {
    result.error = "--alarms needs --limits FILE";
    return result;
  }
  if (!o.archive && (o.from || o.to || o.receptionsPath || o.info)) {
    result.error = "--from, --to, --receptions and --info go with --archive";
    return result;
  }
  if (!o.archive && !o.publish && o.station) {
    result.error = "--station goes with --archive or --publish";
    return result;
  }
  if (o.archive && (o.from || o.to)) {
    if (const RangeResult range = ArchiveRangeOf(o.from, o.to, std::nullopt);
        !range.error.empty()) {
      result.error = range.error;
      return result;
    }
  }
  const bool reading = o.archive && !o.connect && o.files.empty();
  if (o.archive && !reading && (o.from || o.to || o.receptionsPath || o.info)) {
    result.error =
        "--from, --to, --receptions and --info read an archive: give no FILE or --connect";
    return result;
  }
  if (o.archive && !o.connect && !o.files.empty() && o.publish) {
    result.error =
        "--publish with --archive publishes a range read from it: give no FILE, or no --archive";
    return result;
  }
  if (o.archive && !o.connect && !o.files.empty() &&
      (o.csvPath || o.tlmPath || o.writeCsvBeside || o.writeTlmBeside || recordValue)) {
    result.error = "--archive with FILEs adds them; read them back with --archive alone";
    return result;
  }
  if (reading) {
    if (o.format) {
      result.error = "--kiss and --satnogs are for input files";
    } else if (o.once) {
      result.error = "--once needs --connect";
    } else if (o.info && (o.csvPath || o.tlmPath || o.writeCsvBeside || o.writeTlmBeside ||
                          o.receptionsPath || recordValue || o.from || o.to || o.station)) {
      result.error = "--info says what the archive holds, and nothing else";
    } else if ((o.writeCsvBeside || o.writeTlmBeside) && Archive::IsDatabaseUri(*o.archive)) {
      result.error =
          "--write-csv and --write-tlm write beside a file: give --csv PATH or --tlm PATH";
    } else if (recordValue) {
      long long n = 0;
      if (ParseRecordNumber(*recordValue, n)) {
        o.record = n;
      } else {
        result.error = "--record needs a whole number, not \"" + *recordValue + "\"";
      }
    }
    return result;
  }
  if (o.connect) {
    // Live, --record names the recording, which is the current input.
    o.recordingPath = recordValue;
    if (!o.files.empty()) {
      result.error = "--connect reads no input files";
    } else if (o.format) {
      result.error = "--kiss and --satnogs are for input files";
    } else if ((o.writeCsvBeside || o.writeTlmBeside) && !o.recordingPath) {
      result.error = "--write-csv and --write-tlm need --record FILE with --connect";
    } else if (o.recordingPath && o.recordingPath->empty()) {
      result.error = "--record needs a file name";
    }
    return result;
  }
  if (o.once) {
    result.error = "--once needs --connect";
  } else if (o.files.empty()) {
    result.error = "no input file given";
  } else if (recordValue) {
    long long n = 0;
    if (ParseRecordNumber(*recordValue, n)) {
      o.record = n;
    } else {
      result.error = "--record needs a whole number, not \"" + *recordValue + "\"";
    }
  }
  return result;
}

}  // namespace vormak::cli
