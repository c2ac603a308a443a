/*
 * Turns the argument list into an Options value in two stages: CLI11 fills the plain strings and
 * flags of Written, then ParseCommandLine converts them option by option and stops at the first
 * value it cannot use. Define registers the options for both parsing and the help text, so the two
 * agree on names and groups. Errors travel back as one line of text in ParseResult, and nothing is
 * printed here. Rules that span several options are left to CheckCombinations, which runs last,
 * once the single values have passed.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "archive/archive.h"
#include "cli/option_combinations.h"
#include "export/after_pass.h"
#include "satnogs/network_settings.h"

namespace vormak::cli {
namespace {

// Typed by hand and not derived from Define: an option added there shows up in the grouped list by
// itself, but in these usage lines only when it is also written here.
const char* const kSynopsis =
    "Usage: vormak-cli [--kiss | --satnogs] [--record N] [--csv PATH] [--tlm PATH]\n"
    "                  [--write-csv] [--write-tlm] [--max-records N]\n"
    "                  [--limits FILE [--alarms PATH]] [--derived FILE]\n"
    "                  [--passes PATH] FILE...\n"
    "       vormak-cli --connect HOST:PORT [--once] [--record FILE] [--csv PATH]\n"
    "                  [--tlm PATH] [--write-csv] [--write-tlm] [--max-records N]\n"
    "                  [--archive A [--station NAME]]\n"
    "                  [--limits FILE [--alarms PATH]] [--derived FILE]\n"
    "                  [--passes PATH] [--after-pass 'COMMAND ARG...']\n"
    "       vormak-cli --archive A [--station NAME] [--kiss | --satnogs] FILE...\n"
    "       vormak-cli --archive A [--from T] [--to T] [--station S]\n"
    "                  [--max-records N] [--record N] [--csv PATH] [--tlm PATH]\n"
    "                  [--write-csv] [--write-tlm] [--receptions PATH]\n"
    "                  [--limits FILE [--alarms PATH]] [--derived FILE]\n"
    "                  [--passes PATH]\n"
    "       vormak-cli --archive A --info\n"
    "       vormak-cli --archive A --fetch-satnogs --norad N [--satnogs-db URL]\n"
    "                  [--from T] [--to T]\n"
    "       vormak-cli --sids URL --station CALL --lat DEG --lon DEG --norad N\n"
    "                  [--sids-spool FILE] (--connect HOST:PORT | FILE...)\n"
    "       vormak-cli --tle FILE --ephemeris PATH [--step S] [--from T] [--to T]\n"
    "                  [--lat DEG --lon DEG [--alt M]] [--norad N]\n"
    "       vormak-cli --tle FILE --next-passes N --lat DEG --lon DEG [--alt M]\n"
    "                  [--min-elevation DEG] [--from T] [--norad N]\n"
    "       vormak-cli --update-tle FILE --norad N [--tle-url URL]\n"
    "       any of the first four but --info with: --publish URL [--station NAME]\n"
    "                  [--create-db] [--spool FILE] [--spool-max SIZE]\n"
    "       any of these with: --beacon-id ID\n"
    "Decodes VORMAK-1 beacons from KISS logs and SatNOGS frame exports, or live\n"
    "from a KISS TCP server.\n";

// The exit statuses are what calling scripts go by, so this text has to change together with the
// values the commands return.
const char* const kFooter =
    "Without an output option the CSV table goes to standard output; live, a row\n"
    "as soon as each beacon arrives.\n"
    "Exit status: 0 success (also when a stop signal leaves points in the spool),\n"
    "1 a file could not be read or written or publishing failed, 2 usage error.\n";

// The help: the synopsis, then the options grouped by task, then the footer.
class HelpFormatter : public CLI::Formatter {
 public:
  // Replaces the whole layout of CLI11's help: only the option groups come from the base class,
  // and the name argument is ignored. The synopsis and the footer are put around them as they
  // stand.
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override {
    std::string groups = make_groups(app, mode);
    // Shortens any run of blank lines to one. Three newlines lose one, and the search starts again
    // from the front, so four newlines become three and then two.
    for (std::size_t at; (at = groups.find("\n\n\n")) != std::string::npos;) groups.erase(at, 1);
    return std::string(kSynopsis) + groups + kFooter;
  }
};

// What the command line says, as it was written; read into Options after.
struct Written {
  // Numbers, URLs and sizes are kept as text so that the checks in ParseCommandLine, not CLI11's
  // conversions, decide what is valid, and so that an error can quote what was typed.
  bool kiss = false, satnogs = false;
  std::string derived;
  std::string record, csv, tlm, connect, maxRecords, archive, station, from, to, receptions, limits,
      alarms, publish, spool, spoolMax, beaconId, passes, afterPass, norad, satnogsDb, sids, lat,
      lon, sidsSpool, tle, alt, ephemeris, step, nextPasses, minElevation, updateTle, tleUrl;
  bool once = false, writeCsv = false, writeTlm = false, info = false, createDb = false;
  bool fetchSatnogs = false;
  bool help = false, version = false;
  std::vector<std::string> files;
};

// Every option, its group and its help.
void Define(CLI::App& app, Written& w) {
  // Called without a name, this removes CLI11's built-in help flag. Otherwise the -h,--help added
  // at the end would clash with it, and asking for help would end the parse with an exception
  // instead of setting w.help.
  app.set_help_flag();
  // The formatter must be installed before the column width is set, because get_formatter returns
  // the one in place at that moment.
  app.formatter(std::make_shared<HelpFormatter>());
  app.get_formatter()->column_width(18);
  // CLI11 copies these defaults into an option when it is added, so this has to come before the
  // first flag. It makes --once=false an error, which Problem words as a flag that takes no value.
  app.option_defaults()->disable_flag_override();
  // CLI11 keeps a reference to `into` and writes to it during parse, so the Written passed to
  // Define must live until parsing is over. The text, such as PATH, is what the help shows in
  // place of a type name.
  const auto value = [&app](const char* name, std::string& into, const char* text,
                            const char* group, const char* help) {
    return app.add_option(name, into, help)->option_text(text)->group(group);
  };
  const auto flag = [&app](const char* name, bool& into, const char* group, const char* help) {
    return app.add_flag(name, into, help)->group(group);
  };
  const char* reading = "Reading files";
  flag("--kiss", w.kiss, reading, "read every FILE as a KISS log");
  flag("--satnogs", w.satnogs, reading,
       "read every FILE as a SatNOGS export\n(default: names ending in .csv are SatNOGS exports)");
  value("--record", w.record, "N", reading, "show record N (1 to the number of records)");
  value("--csv", w.csv, "PATH", reading, "write the CSV table to PATH (- for standard output)");
  value("--tlm", w.tlm, "PATH", reading, "write the TLM report of the shown record to PATH");
  flag("--write-csv", w.writeCsv, reading, "write the CSV table beside the last file read");
  flag("--write-tlm", w.writeTlm, reading, "write the TLM report beside the last file read");
  value("--max-records", w.maxRecords, "N", reading,
        "the table holds at most N records, 1 to 10000000\n(default 5000); beacons past them are "
        "dropped");
  value("--beacon-id", w.beaconId, "ID", reading,
        "the mission's beacon identifier (default VORMAK-1):\nonly its beacons are archived, "
        "published and\nchecked against limits; '' takes every beacon");

  const char* live = "Live from a KISS TCP server";
  value("--connect", w.connect, "HOST:PORT", live,
        "decode live from a KISS TCP server (HOST a name, an\nIPv4 address or [IPv6]); "
        "reconnects until SIGINT or\nSIGTERM; --record FILE appends every frame received\nto "
        "FILE, a KISS log; --write-csv and --write-tlm go\nbeside it");
  flag("--once", w.once, live, "end when the connection ends");
  // A name without dashes makes this a positional: arguments that belong to no option are gathered
  // here in the order they were typed.
  app.add_option("FILE", w.files, "KISS logs and SatNOGS exports")->group("");

  const char* archive = "Mission archive";
  value("--archive", w.archive, "A", archive,
        "the mission archive: a SQLite file, or a PostgreSQL\ndatabase as "
        "postgresql://USER@HOST:PORT/DB (the\npassword from PGPASSWORD or ~/.pgpass); with "
        "FILEs\nor --connect the beacons are added to it, each once;\nalone, a range is read "
        "from it");
  value("--station", w.station, "NAME", archive,
        "the station that heard what is added (default: this\nmachine's name; a SatNOGS export "
        "names its own); when\nreading, only the beacons station NAME heard");
  value("--from", w.from, "T", archive,
        "read the beacons first received from T (UTC, any\nbeginning of YYYY-MM-DD HH:MM:SS, "
        "each end standing\nfor all the times that begin with it)");
  value("--to", w.to, "T", archive, "... to T");
  value("--receptions", w.receptions, "PATH", archive,
        "write every reception of those beacons to PATH");
  flag("--info", w.info, archive, "what the archive holds, per station");

  const char* limits = "Limits and alarms";
  value("--limits", w.limits, "FILE", limits,
        "warning and critical limits per channel (lines such as\n\"8 = warning 7.2..8.4, "
        "critical 6.8..8.6, after 3\"); the\nTLM report then names the channels out of limits");
  value("--derived", w.derived, "FILE", limits,
        "derived channels, a line each such as\n\"Battery Power (W) = battery_volt * "
        "battery_curr / 1000\";\nthey follow the 43 in the CSV table and the TLM report");
  value("--alarms", w.alarms, "PATH", limits,
        "with --limits: every alarm raised and cleared, as CSV\n(- for standard output); live, a "
        "row as each happens");

  const char* passes = "Passes";
  value("--passes", w.passes, "PATH", passes,
        "a row per pass (receptions no more than ten minutes\napart) with its beacons, stations "
        "and each channel's\nleast, mean and greatest value, as CSV to PATH (- for\nstandard "
        "output); live, a row as each pass ends");
  value("--after-pass", w.afterPass, "'COMMAND ARG...'", passes,
        "with --connect: run COMMAND as each pass ends, without\na shell, {start} and {end} "
        "replaced by the pass's\nfirst and last reception as YYYYMMDD-HHMMSS (UTC)");

  const char* publishing = "Publishing";
  value("--publish", w.publish, "URL", publishing,
        "send every beacon as a point to a time-series database:\n"
        "http(s)://HOST:PORT/write?db=NAME[&rp=RP] (InfluxDB 1.x)\nor "
        "http(s)://HOST:PORT/api/v2/write?org=ORG&bucket=BUCKET;\ncredentials from "
        "INFLUX_USERNAME and INFLUX_PASSWORD, or\nINFLUX_TOKEN, never in the URL");
  flag("--create-db", w.createDb, publishing, "create a 1.x database that is missing");
  value("--spool", w.spool, "FILE", publishing,
        "where points wait until the server takes them (default\nbeside the recording or the "
        "archive, else\n~/.cache/vormak-cli/publish.spool); sent first next time");
  value("--spool-max", w.spoolMax, "SIZE", publishing,
        "the spool's bound, such as 500M (default 1G); past it\nthe oldest points are dropped");

  const char* network = "The SatNOGS network";
  flag("--fetch-satnogs", w.fetchSatnogs, network,
       "with --archive: add the mission's frames from SatNOGS DB\nreceived from --from to --to "
       "(default: from where the\nlast complete fetch ended, less an hour, else the last\n7 days; "
       "to now); the API token from SATNOGS_DB_TOKEN\nor "
       "~/.config/vormak-decoder/satnogs-db-token");
  // One number serves several tasks: the SatNOGS fetch, SIDS forwarding, picking a satellite out
  // of a TLE file and updating one.
  value("--norad", w.norad, "N", network, "the satellite's NORAD catalogue number");
  value("--satnogs-db", w.satnogsDb, "URL", network,
        "the SatNOGS DB server (default https://db.satnogs.org)");
  value("--sids", w.sids, "URL", network,
        "forward the mission's beacons with SIDS to URL (SatNOGS\nDB: "
        "https://db.satnogs.org/api/telemetry/), as --connect\nreceives them or FILEs (KISS logs) "
        "hold them; needs\n--station CALL, --lat, --lon and --norad");
  value("--lat", w.lat, "DEG", network, "the station's latitude, north positive");
  value("--lon", w.lon, "DEG", network, "the station's longitude, east positive");
  value("--sids-spool", w.sidsSpool, "FILE", network,
        "where forwarded beacons wait until the server answers\n(default beside the recording "
        "or the archive, else\n~/.local/state/vormak/sids-spool); sent first next time");

  const char* orbit = "The orbit";
  value("--tle", w.tle, "FILE", orbit,
        "the satellite's two-line element sets, one or a history\nof many epochs (with --norad N "
        "when the file holds\nseveral satellites)");
  value("--ephemeris", w.ephemeris, "PATH", orbit,
        "with --tle: where the satellite was from --from to\n--to (an hour without --to), a row "
        "per step, and with\n--lat and --lon how the station saw it (- for\nstandard output)");
  value("--step", w.step, "S", orbit, "the ephemeris's step in seconds (default 60)");
  value("--next-passes", w.nextPasses, "N", orbit,
        "with --tle, --lat and --lon: the next N passes over the\nstation from --from (default: "
        "now), a row each on\nstandard output");
  value("--update-tle", w.updateTle, "FILE", orbit,
        "with --norad N: fetch the satellite's current set and\nappend it to FILE when its epoch "
        "is new there");
  value("--tle-url", w.tleUrl, "URL", orbit,
        "where --update-tle fetches from, {N} standing for the\nnumber (default CelesTrak's "
        "gp.php)");
  value("--min-elevation", w.minElevation, "DEG", orbit,
        "the elevation a pass rises and sets at (default 0)");
  value("--alt", w.alt, "M", orbit,
        "the station's height above the ellipsoid in metres\n(default 0)");

  const char* other = "Other";
  // A plain flag like the others, so parsing goes on to the end and ParseCommandLine hands the
  // request back in Options.
  flag("-h,--help", w.help, other, "show this text");
  flag("--version", w.version, other, "show the version");
}

// What went wrong, in one line, in the words the other messages use.
std::string Problem(const CLI::ParseError& error) {
  // CLI11's messages can hold line breaks; they become spaces, and spaces left at the end are cut,
  // so that the result fits on one line.
  std::string text = error.what();
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The tests below lean on the wording of CLI11's messages, so a change there falls through to
  // the plain text at the end. For leftover arguments the part after the first ": " is what was
  // typed: a text ending in ": --bogus" gives "unknown option --bogus". With several leftovers the
  // first one decides the wording for all.
  const std::size_t colon = text.find(": ");
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && colon != std::string::npos) {
    const std::string extra = text.substr(colon + 2);
    return (extra.starts_with("-") ? "unknown option " : "unexpected argument ") + extra;
  }
  // A message such as "--csv: 1 required TEXT missing" is cut at its first colon and gives "option
  // --csv needs a value". Other mismatches keep CLI11's words.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && text.starts_with("--")) {
    const std::string option = text.substr(0, text.find(':'));
    if (text.find("missing") != std::string::npos) return "option " + option + " needs a value";
  }
  // This message names the flag without its dashes, hence the "--" put back here: "once was given
  // a disallowed flag override" becomes "option --once takes no value".
  if (text.find("disallowed flag override") != std::string::npos) {
    return "option --" + text.substr(0, text.find(' ')) + " takes no value";
  }
  return text;
}

}  // namespace

// Nothing is parsed: the Written is there only because Define needs somewhere to bind the options,
// and it is dropped with the app.
std::string HelpText() {
  CLI::App app("", "vormak-cli");
  Written written;
  Define(app, written);
  return app.help();
}

// The first problem found ends the work, so when error is not empty the options are filled only up
// to that point and must not be used. Values are checked in the order of the code below, not in
// the order they were typed.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  CLI::App app("", "vormak-cli");
  Written w;
  Define(app, w);
  try {
    // CLI11's vector overload takes the arguments last first and pops them from the back. In their
    // natural order, the path of "--csv out.csv" would be read before its option.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    result.error = Problem(error);
    return result;
  }
  // Tells an option that was typed from one left out, even when its value is an empty text. The
  // name must be spelled as in Define: CLI11 throws for a name it does not know, and that happens
  // outside the try above.
  const auto given = [&app](const char* name) { return app.count(name) > 0; };
  // An option's value that is no URL, or no number within its bounds, is
  // said in one form: the option, what it needs, what it got.
  const auto webUrl = [&](const char* name, const std::string& text) {
    if (IsWebUrl(text)) return true;
    result.error =
        std::string(name) + " needs an http:// or https:// URL without a user or password";
    return false;
  };
  // ParseDecimal applies the limit, and aboveZero also refuses zero and negative numbers. For
  // --step 0 the value is read, 0 > 0 is false, and the error becomes: --step needs a number of
  // seconds above 0, not "0".
  const auto decimal = [&](const char* name, const std::string& text, double limit,
                           const std::string& needs,
                           bool aboveZero = false) -> std::optional<double> {
    const std::optional<double> value = ParseDecimal(text, limit);
    if (value && (!aboveZero || *value > 0)) return value;
    result.error = std::string(name) + " needs " + needs + ", not \"" + text + "\"";
    return std::nullopt;
  };
  o.help = w.help;
  o.version = w.version;
  // Help and version win over bad values, since those are checked further down: --help --lat abc
  // still shows the help. An unknown option was already reported by the parse and wins over both.
  if (o.help || o.version) return result;
  if (w.kiss && w.satnogs) {
    result.error = "--kiss and --satnogs exclude each other";
    return result;
  }
  // With neither flag the format stays empty, which is how the later stages can tell that the file
  // names are to decide.
  if (w.kiss) o.format = InputFormat::KissLog;
  if (w.satnogs) o.format = InputFormat::SatnogsExport;
  o.files = w.files;
  o.once = w.once;
  o.writeCsvBeside = w.writeCsv;
  o.writeTlmBeside = w.writeTlm;
  o.info = w.info;
  o.createDatabase = w.createDb;
  // From here on a field is touched only when its option was typed, so the defaults in Options
  // survive otherwise.
  if (given("--csv")) o.csvPath = w.csv;
  if (given("--tlm")) o.tlmPath = w.tlm;
  if (given("--station")) o.station = w.station;
  // The times are copied as text; whether they can be read as times is not checked at this point.
  if (given("--from")) o.from = w.from;
  if (given("--to")) o.to = w.to;
  if (given("--receptions")) o.receptionsPath = w.receptions;
  if (given("--limits")) o.limitsPath = w.limits;
  if (given("--derived")) o.derivedPath = w.derived;
  if (given("--alarms")) o.alarmsPath = w.alarms;
  if (given("--passes")) o.passesPath = w.passes;
  if (given("--after-pass")) {
    std::string why;
    // The command is split once, here, into the program and its arguments, so bad quoting is a
    // usage error before a session starts. An empty optional means failure, with the reason in
    // `why`.
    const std::optional<std::vector<std::string>> words = SplitCommandWords(w.afterPass, why);
    if (!words) {
      result.error = "--after-pass: " + why;
      return result;
    }
    o.afterPass = *words;
  }
  if (given("--spool")) o.spoolPath = w.spool;
  o.fetchSatnogs = w.fetchSatnogs;
  if (given("--norad")) {
    const std::optional<std::int64_t> norad = ParseNoradId(w.norad);
    if (!norad) {
      result.error = "--norad needs the satellite's catalogue number, not \"" + w.norad + "\"";
      return result;
    }
    o.norad = *norad;
  }
  if (given("--sids")) {
    if (!webUrl("--sids", w.sids)) return result;
    o.sidsUrl = w.sids;
  }
  // The assignment is part of the condition, and what is tested is whether the optional holds a
  // value, not the value itself. --lat 0 therefore passes and stores 0, while --lat 91 leaves the
  // field empty and returns the error.
  if (given("--lat") &&
      !(o.latitude = decimal("--lat", w.lat, 90, "decimal degrees from -90 to 90"))) {
    return result;
  }
  if (given("--lon") &&
      !(o.longitude = decimal("--lon", w.lon, 180, "decimal degrees from -180 to 180"))) {
    return result;
  }
  if (given("--sids-spool")) o.sidsSpoolPath = w.sidsSpool;
  if (given("--tle")) o.tlePath = w.tle;
  if (given("--update-tle")) o.updateTlePath = w.updateTle;
  if (given("--tle-url")) {
    if (!webUrl("--tle-url", w.tleUrl)) return result;
    o.tleUrl = w.tleUrl;
  }
  if (given("--ephemeris")) o.ephemerisPath = w.ephemeris;
  if (given("--alt") &&
      !(o.altitudeMetres = decimal("--alt", w.alt, 1e6, "the station's height in metres"))) {
    return result;
  }
  if (given("--next-passes")) {
    long long n = 0;
    // ParseRecordNumber reads the whole number, and the range test then keeps it within what an
    // int holds, so the cast below loses nothing.
    if (!ParseRecordNumber(w.nextPasses, n) || n < 1 || n > 100000) {
      result.error =
          "--next-passes needs a number of passes from 1 to 100000, not \"" + w.nextPasses + "\"";
      return result;
    }
    o.nextPasses = static_cast<int>(n);
  }
  if (given("--min-elevation")) {
    // A local optional is needed here because minElevation is a plain double with a default, which
    // cannot show a failed conversion. --step is handled the same way.
    const std::optional<double> degrees =
        decimal("--min-elevation", w.minElevation, 90, "degrees from -90 to 90");
    if (!degrees) return result;
    o.minElevation = *degrees;
  }
  if (given("--step")) {
    const std::optional<double> seconds =
        decimal("--step", w.step, 1e9, "a number of seconds above 0", true);
    if (!seconds) return result;
    o.stepSeconds = *seconds;
  }
  if (given("--satnogs-db")) {
    if (!webUrl("--satnogs-db", w.satnogsDb)) return result;
    o.satnogsDbUrl = w.satnogsDb;
  }
  // Without the option the default MissionBeacons stays in place. An ID given as '' is passed on
  // and not taken for a missing one, because it asks for every beacon.
  if (given("--beacon-id")) o.mission = MissionBeacons(w.beaconId);
  // --record has two meanings: a record number when reading files, and the recording's path with
  // --connect. Neither o.record nor o.recordingPath is set here; the raw text goes to
  // CheckCombinations, which sees the whole set of options.
  const std::optional<std::string> recordValue =
      given("--record") ? std::optional(w.record) : std::nullopt;
  const bool spoolMaxGiven = given("--spool-max");
  if (given("--max-records")) {
    const std::optional<int> limit = ParseRecordLimit(w.maxRecords);
    if (!limit) {
      result.error = "--max-records needs a whole number from 1 to " +
                     std::to_string(kLargestTable) + ", not \"" + w.maxRecords + "\"";
      return result;
    }
    o.maxRecords = *limit;
  }
  if (given("--archive")) {
    if (const std::optional<std::string> problem = Archive::NameProblem(w.archive)) {
      result.error = *problem;  // never repeating what it holds
      return result;
    }
    o.archive = w.archive;
  }
  if (given("--publish")) {
    PublishUrlResult target = ParsePublishUrl(w.publish);
    if (!target.target) {
      result.error = "--publish: " + target.error;  // never repeating the URL
      return result;
    }
    o.publish = std::move(target.target);
  }
  if (spoolMaxGiven) {
    const std::optional<std::uint64_t> size = ParseSize(w.spoolMax);
    // Zero is tested on its own because a size can be readable and still leave the spool no room.
    // Without the option the bound stays at 1 << 30, or 1073741824.
    if (!size || *size == 0) {
      result.error = "--spool-max needs a size such as 1G, 500M or 64K, not \"" + w.spoolMax + "\"";
      return result;
    }
    o.spoolMax = *size;
  }
  if (given("--connect")) {
    ServerAddressResult server = ParseServerAddress(w.connect);
    if (!server.address) {
      result.error = "--connect " + server.error;
      return result;
    }
    o.connect = std::move(server.address);
  }
  // Must stay last, since it looks at the options as a whole and may still set result.error. The
  // flags tell it what Options cannot: spoolMax, minElevation and satnogsDbUrl have defaults, so
  // their values do not show whether they were typed. The braces are filled by position, so
  // swapping two flags would still compile.
  CheckCombinations(result,
                    {spoolMaxGiven, given("--min-elevation"), given("--satnogs-db"), recordValue});
  return result;
}

}  // namespace vormak::cli
