#include "cli/command_line.h"

#include <charconv>

namespace vormak::cli {

const char* const kUsage =
    "Usage: vormak-cli [--kiss | --satnogs] [--record N] [--csv PATH] [--tlm PATH]\n"
    "                  [--write-csv] [--write-tlm] [--max-records N] FILE...\n"
    "       vormak-cli --connect HOST:PORT [--once] [--record FILE] [--csv PATH]\n"
    "                  [--tlm PATH] [--write-csv] [--write-tlm] [--max-records N]\n"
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
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Without an output option the CSV table goes to standard output; live, a row\n"
    "as soon as each beacon arrives.\n"
    "Exit status: 0 success, 1 a file could not be read or written, 2 usage error.\n";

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
    const bool takesValue = arg == "--record" || arg == "--csv" || arg == "--tlm" ||
                            arg == "--connect" || arg == "--max-records";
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
