/*
 * Decides whether the parsed options make sense together, and leaves the first conflict as text in
 * result.error, where an empty string means none. CheckCombinations goes through the modes in a
 * fixed order, and the update, orbit, fetch, archive-reading and live branches each end in a
 * return, so a later test may assume those modes are already out of the way. Other code relies on
 * the outcome: the commands dereference options such as --norad and the station position without
 * testing them again. The meaning of --record is also settled here, as a record number or as a
 * recording's file name.
 */
#include "cli/option_combinations.h"

#include <charconv>

#include "archive/archive.h"

namespace vormak::cli {
namespace {

// --from and --to as a range, or why they are none; "" when neither is given.
std::string RangeProblem(const Options& o) {
  if (!o.from && !o.to) return "";
  const RangeResult range = ArchiveRangeOf(o.from, o.to, std::nullopt);
  if (!range.error.empty()) return range.error;
  // Compared only when both ends are known, since an open end cannot conflict. Equal instants are
  // accepted as a range.
  if (range.range.from && range.range.to && *range.range.from > *range.range.to) {
    return "--from " + *o.from + " begins after --to " + *o.to + " ends";
  }
  return "";
}

// --record N as the record to show, or why it is none.
std::string TakeRecordNumber(const std::string& text, Options& o) {
  // Only the form of the number is checked, because how many records there are is not known yet.
  // "0" and "-3" pass here, and ReadFiles in cli/main.cpp refuses them once the files are decoded.
  long long n = 0;
  if (!ParseRecordNumber(text, n)) return "--record needs a whole number, not \"" + text + "\"";
  o.record = n;
  return "";
}

}  // namespace

// std::from_chars takes no leading spaces or plus sign, and the end test refuses trailing text.
// For "12x" it stops at the x and returns false, yet `out` already holds 12, so use `out` only
// after true. A number too large for long long fails through result.ec.
bool ParseRecordNumber(const std::string& text, long long& out) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, out);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

void CheckCombinations(ParseResult& result, const GivenBesides& given) {
  Options& o = result.options;
  if (!o.publish && (o.createDatabase || o.spoolPath || given.spoolMax)) {
    result.error = "--create-db, --spool and --spool-max go with --publish";
    return;
  }
  if (o.publish && o.info) {
    result.error = "--info publishes nothing";
    return;
  }
  // WriteOutputs skips the alarms file when there are no limits, so without this test --alarms
  // alone would produce nothing and say nothing.
  if (o.alarmsPath && !o.limitsPath) {
    result.error = "--alarms needs --limits FILE";
    return;
  }
  if (!o.afterPass.empty() && !o.connect) {
    result.error = "--after-pass needs --connect";
    return;
  }
  // The branch returns whether or not it found a conflict, so an accepted --update-tle never meets
  // the tests below. UpdateTle dereferences both its path and --norad, which are required here.
  if (o.updateTlePath || o.tleUrl) {
    if (!o.updateTlePath) {
      result.error = "--tle-url goes with --update-tle";
    } else if (!o.norad) {
      result.error = "--update-tle needs --norad N, the satellite's catalogue number";
    } else if (o.tlePath || o.archive || o.connect || !o.files.empty() || o.publish || o.sidsUrl ||
               o.fetchSatnogs || o.csvPath || o.tlmPath || o.from || o.to) {
      result.error = "--update-tle fetches the current set, and nothing else";
    }
    return;
  }
  // Latitude and longitude come as a pair or not at all: --lat 48 --alt 200 is refused for the
  // missing --lon. StationOf can therefore read a missing half as no station given. This runs
  // ahead of the orbit branch so that both orbit commands get the same guarantee.
  if (o.tlePath &&
      ((o.latitude.has_value() != o.longitude.has_value()) || (o.altitudeMetres && !o.latitude))) {
    result.error = "the station's position needs --lat and --lon (and --alt, if at all)";
    return;
  }
  // These modes stand alone and return from here. --tle by itself does not enter: it goes on to
  // the table and live modes, where it adds orbit channels.
  if (o.ephemerisPath || o.nextPasses || given.minElevation) {
    if (!o.tlePath) {
      result.error =
          o.nextPasses ? "--next-passes needs --tle FILE" : "--ephemeris needs --tle FILE";
    } else if (!o.ephemerisPath && !o.nextPasses) {
      result.error = "--min-elevation goes with --next-passes";
    } else if (o.ephemerisPath && o.nextPasses) {
      result.error = "--ephemeris and --next-passes exclude each other";
    } else if (given.minElevation && !o.nextPasses) {
      result.error = "--min-elevation goes with --next-passes";
    } else if (o.nextPasses && (!o.latitude || !o.longitude)) {
      // WriteNextPasses dereferences the station without a test and depends on this one.
      result.error = "--next-passes needs the station's position: --lat DEG and --lon DEG";
    } else if (o.nextPasses && o.to) {
      result.error = "--next-passes counts passes from --from: give no --to";
    } else if (o.archive || o.connect || !o.files.empty() || o.publish || o.sidsUrl ||
               o.fetchSatnogs || o.receptionsPath || o.info || o.csvPath || o.tlmPath ||
               o.passesPath || o.station) {
      result.error = "--ephemeris writes where the satellite was, and nothing else";
    } else {
      // The orbit commands use the range without looking at its error, so a bad --from or --to has
      // to be caught now.
      result.error = RangeProblem(o);
    }
    return;
  }
  // Placed after the orbit branch because --ephemeris and --next-passes take --from without an
  // archive.
  if (!o.archive && (o.from || o.to || o.receptionsPath || o.info)) {
    result.error = "--from, --to, --receptions and --info go with --archive";
    return;
  }
  if (!o.archive && !o.publish && !o.sidsUrl && o.station) {
    result.error = "--station goes with --archive, --publish or --sids";
    return;
  }
  // Checked before the archive's separate uses are told apart, so a malformed range is reported
  // ahead of a misplaced one.
  if (o.archive) {
    result.error = RangeProblem(o);
    if (!result.error.empty()) return;
  }
  if (o.fetchSatnogs) {
    if (!o.archive) {
      result.error = "--fetch-satnogs needs --archive A, the archive it adds to";
    } else if (!o.norad) {
      result.error = "--fetch-satnogs needs --norad N, the satellite's catalogue number";
    } else if (o.connect || !o.files.empty()) {
      result.error = "--fetch-satnogs adds from SatNOGS DB: give no FILE or --connect";
    } else if (o.csvPath || o.tlmPath || o.writeCsvBeside || o.writeTlmBeside || o.receptionsPath ||
               o.passesPath || given.record || o.info || o.publish || o.station || o.format ||
               o.sidsUrl) {
      result.error = "--fetch-satnogs adds to the archive, and nothing else";
    }
    return;
  }
  if (!o.fetchSatnogs && given.satnogsDb) {
    result.error = "--satnogs-db goes with --fetch-satnogs";
    return;
  }
  // With --tle the position serves the orbit channels, and --norad picks the satellite from the
  // file, so both are let through without --sids.
  const bool orbit = o.tlePath || o.ephemerisPath;
  if (!o.sidsUrl && !orbit && (o.latitude || o.longitude || o.altitudeMetres)) {
    result.error = "--lat, --lon and --alt go with --sids or --tle";
    return;
  }
  if (!o.sidsUrl && o.sidsSpoolPath) {
    result.error = "--sids-spool goes with --sids";
    return;
  }
  if (!o.fetchSatnogs && !o.sidsUrl && !orbit && !o.updateTlePath && o.norad) {
    result.error = "--norad goes with --fetch-satnogs, --sids or --tle";
    return;
  }
  if (o.sidsUrl) {
    // Everything missing is collected so that one message names it all. With all four absent the
    // list reads "--station CALL, --lat DEG, --lon DEG and --norad N": the last item gets " and ",
    // those between get a comma.
    std::vector<std::string> missing;
    if (!o.station) missing.push_back("--station CALL");
    if (!o.latitude) missing.push_back("--lat DEG");
    if (!o.longitude) missing.push_back("--lon DEG");
    if (!o.norad) missing.push_back("--norad N");
    if (!missing.empty()) {
      std::string list = missing.front();
      for (std::size_t i = 1; i < missing.size(); ++i) {
        list += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
      }
      result.error = "--sids needs " + list;
      return;
    }
    if (!o.connect && o.files.empty()) {
      result.error = "--sids forwards what --connect receives or FILEs hold: give one";
      return;
    }
    if (!o.connect && (o.archive || o.publish)) {
      result.error = "--sids with FILEs forwards them: give no --archive or --publish";
      return;
    }
    for (const std::string& file : o.files) {
      // An explicit --kiss or --satnogs wins over the format guessed from the path, and it then
      // applies to each file alike.
      if (o.format.value_or(FormatForPath(file)) == InputFormat::SatnogsExport) {
        result.error = "--sids forwards KISS logs: " + file +
                       " is a SatNOGS export, whose frames came from the network";
        return;
      }
    }
  }
  // --archive has three uses: alone it is read back, with FILEs it is added to, and with --connect
  // it goes along with a live session. Only the first can use a range, --receptions or --info.
  const bool reading = o.archive && !o.connect && o.files.empty();
  if (o.archive && !reading && (o.from || o.to || o.receptionsPath || o.info)) {
    result.error =
        "--from, --to, --receptions and --info read an archive: give no FILE or --connect";
    return;
  }
  if (o.archive && !o.connect && !o.files.empty() && o.publish) {
    result.error =
        "--publish with --archive publishes a range read from it: give no FILE, or no --archive";
    return;
  }
  if (o.archive && !o.connect && !o.files.empty() &&
      (o.csvPath || o.tlmPath || o.writeCsvBeside || o.writeTlmBeside || o.passesPath ||
       given.record)) {
    result.error = "--archive with FILEs adds them; read them back with --archive alone";
    return;
  }
  if (reading) {
    if (o.format) {
      result.error = "--kiss and --satnogs are for input files";
    } else if (o.once) {
      result.error = "--once needs --connect";
    } else if (o.info &&
               (o.csvPath || o.tlmPath || o.writeCsvBeside || o.writeTlmBeside ||
                o.receptionsPath || o.passesPath || given.record || o.from || o.to || o.station)) {
      // A database archive has no file for the outputs to be written beside, so they need explicit
      // paths.
      result.error = "--info says what the archive holds, and nothing else";
    } else if ((o.writeCsvBeside || o.writeTlmBeside) && Archive::IsDatabaseUri(*o.archive)) {
      result.error =
          "--write-csv and --write-tlm write beside a file: give --csv PATH or --tlm PATH";
    } else if (given.record) {
      result.error = TakeRecordNumber(*given.record, o);
    }
    return;
  }
  // The recording path is set before the tests because two of them look at it: writing beside the
  // input needs a recording, and an empty --record name is refused.
  if (o.connect) {
    // Live, --record names the recording, which is the current input.
    o.recordingPath = given.record;
    if (!o.files.empty()) {
      result.error = "--connect reads no input files";
    } else if (o.format) {
      result.error = "--kiss and --satnogs are for input files";
    } else if ((o.writeCsvBeside || o.writeTlmBeside) && !o.recordingPath) {
      result.error = "--write-csv and --write-tlm need --record FILE with --connect";
    } else if (o.recordingPath && o.recordingPath->empty()) {
      result.error = "--record needs a file name";
    }
    return;
  }
  // What remains is work on FILEs. The record number is parsed only once there is a file, so a
  // missing input is reported before a malformed number.
  if (o.once) {
    result.error = "--once needs --connect";
  } else if (o.files.empty()) {
    result.error = "no input file given";
  } else if (given.record) {
    result.error = TakeRecordNumber(*given.record, o);
  }
}

}  // namespace vormak::cli
