/*
 * Turns decoded records into the files and standard output that the options name, and reads the
 * limits, derived channels and orbit that enrich them. ReadExtraOptions and ReadLimitsOption run
 * first, and their results reach WriteOutputs in TableExtras. Each output is a Content callback
 * that pushes its text piece by piece into a writer, so the same producer serves standard output,
 * a named path or a file beside the input. Failures are reported where they happen and come back
 * as false, which lets the remaining outputs go ahead.
 */
#include "cli/outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>

#include "cli/orbit_command.h"
#include "decoding/number_format.h"
#include "export/atomic_write.h"
#include "export/csv_export.h"
#include "export/export_path.h"
#include "export/passes_csv.h"
#include "export/tlm_report.h"
#include "telemetry/pass_list.h"

namespace vormak::cli {

bool WriteOutput(const std::string& path, const Content& content) {
  if (path == "-") {
    bool written = true;
    // After the first failed piece the short circuit drops all later ones, so no text follows a
    // gap. The producer itself still runs to its end.
    content(
        [&written](std::string_view piece) { written = written && WriteStandardOutput(piece); });
    if (!written) std::cerr << "standard output could not be written\n";
    return written;
  }
  if (WriteFailure failure = WriteFileAtomically(path, content)) {
    std::cerr << WriteFailureText(path, *failure) << '\n';
    return false;
  }
  return true;
}

namespace {

// Writes beside the input as the window's menu commands do, with their
// status line on standard error.
bool WriteBeside(const std::string& input, const char* extension, const Content& content) {
  const std::string path = ExportPathFor(input, extension);
  if (WriteFailure failure = WriteFileAtomically(path, content)) {
    std::cerr << WriteFailureText(path, *failure) << '\n';
    return false;
  }
  std::cerr << WrittenText(path) << '\n';
  return true;
}

}  // namespace

int UsageError(const std::string& message) {
  // One line naming the problem, as GNU tools do; the whole help on asking.
  std::cerr << "vormak-cli: " << message << "\nTry 'vormak-cli --help'.\n";
  return kExitUsage;
}

// Alarms and passes count as table outputs too. Naming only --alarms therefore keeps the CSV off
// standard output, and with --publish it makes the table run happen as well.
bool TableOutputNamed(const Options& options) {
  return options.csvPath || options.tlmPath || options.writeCsvBeside || options.writeTlmBeside ||
         options.alarmsPath || options.passesPath;
}

bool NoOutputNamed(const Options& options) {
  return !TableOutputNamed(options) && !options.publish;
}

bool WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes. If 5000 of 8192 go out, the view is advanced and the
    // other 3192 are tried next.
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal arrived before anything was written, which is no failure, so the same bytes are
      // tried again.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// A file an option names, whole; nothing, said on standard error, when it
// cannot be read.
std::optional<std::string> ReadOptionFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << path << " could not be read: " << std::strerror(errno) << '\n';
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// True with `limits` left empty means that none were asked for. Problems in the text are printed
// but do not fail the call; only an unreadable file does.
bool ReadLimitsOption(const Options& options, std::optional<LimitSet>& limits,
                      const ExtraChannels* derived) {
  if (!options.limitsPath) return true;
  const std::optional<std::string> text = ReadOptionFile(*options.limitsPath);
  if (!text) return false;
  limits = ParseLimits(*text, *options.limitsPath, derived);
  limits->mission = options.mission;
  for (const std::string& problem : limits->problems) std::cerr << problem << '\n';
  return true;
}

bool ReadDerivedOption(const Options& options, std::unique_ptr<DerivedChannels>& derived,
                       const ExtraChannels* inputs) {
  if (!options.derivedPath) return true;
  const std::optional<std::string> text = ReadOptionFile(*options.derivedPath);
  if (!text) return false;
  DerivedLines lines = ParseDerivedLines(*text, *options.derivedPath);
  // Compile is handed the parser's own problem list, so the list is printed only after it has run.
  derived = DerivedChannels::Compile(lines.lines, lines.problems, inputs);
  for (const std::string& problem : lines.problems) std::cerr << problem << '\n';
  return true;
}

// Returns the most complete set available: the chain when there are both kinds, otherwise the one
// that exists, or null for neither. The object stays owned by this set, which must outlive the
// pointer's users.
const ExtraChannels* ExtraChannelSet::Get() const {
  if (chained) return chained.get();
  if (orbitChannels) return orbitChannels.get();
  return derived.get();
}

bool ReadExtraOptions(const Options& options, ExtraChannelSet& extra, int& exit) {
  // Preset for a derived file that cannot be read; ReadOrbit replaces it with its own status when
  // it fails. On success the value still says failure, so callers may look at it only after false.
  exit = kExitFailure;
  // The orbit first: derived expressions may name its channels.
  if (options.tlePath) {
    extra.orbit = ReadOrbit(options, exit);
    if (!extra.orbit) return false;
    std::optional<Geodetic> station;
    if (options.latitude && options.longitude) {
      station = Geodetic{*options.latitude, *options.longitude,
                         options.altitudeMetres.value_or(0) / 1000.0};
    }
    extra.orbitChannels = std::make_unique<OrbitChannels>(*extra.orbit, station);
  }
  if (!ReadDerivedOption(options, extra.derived, extra.orbitChannels.get())) return false;
  if (extra.derived && extra.orbitChannels) {
    // The chain gets raw pointers to the two sets, which `extra` goes on owning, so neither may be
    // replaced while the chain is in use.
    extra.chained =
        std::make_unique<ChainedChannels>(extra.derived.get(), extra.orbitChannels.get());
  }
  return true;
}

// Builds the pass table over every channel, the extra ones included, with records taken in time
// order. Records without a usable time are counted and reported on standard error.
void WritePassList(const BeaconDecoder& decoder, const TableExtras& extras, char decimalSeparator,
                   const PieceWriter& write) {
  const ChannelTable table(extras.derived);
  std::vector<int> channels(static_cast<std::size_t>(table.Count()));
  std::iota(channels.begin(), channels.end(), 0);
  std::vector<AlarmEvent> alarms;
  if (extras.limits != nullptr) alarms = AlarmsOfTable(decoder, *extras.limits, extras.derived);
  const auto order = TimeOrderOf(decoder, {});
  // A null alarm list says that no limits were given, while an empty one says that limits were
  // given and nothing crossed them.
  const PassList list = PassesOfTable(decoder, *order, table, channels, extras.stations,
                                      extras.limits != nullptr ? &alarms : nullptr);
  if (list.untimed > 0) std::cerr << UntimedRecordsText(list.untimed) << '\n';
  std::string text;
  AppendPassesHeader(text, table);
  for (const PassFigures& pass : list.passes) {
    AppendPassRow(text, pass, decimalSeparator);
    // Text is handed on once it reaches 65536 bytes, which bounds the memory used. The write after
    // the loop sends the rest, and with no passes it still delivers the header.
    if (text.size() >= (64 << 10)) {
      write(text);
      text.clear();
    }
  }
  write(text);
}

bool WriteOutputs(const Options& options, const BeaconDecoder& decoder, const RecordView& view,
                  const std::string& currentInput, bool tableToStdout, const TableExtras& extras) {
  const LimitSet* limits = extras.limits;
  const ExtraChannels* derived = extras.derived;
  // The table goes out a piece at a time, however large it is.
  const Content csv = [&](const PieceWriter& write) {
    WriteCsvExport(decoder, CatalogueCaptions(), view.DecimalSeparator(), write, derived);
  };
  const Content tlm = [&](const PieceWriter& write) {
    const int shown = view.Selector().Position();
    std::vector<double> derivedValues;
    std::vector<DerivedText> derivedTexts;
    // Without records the selector's position refers to nothing that could be evaluated, so the
    // derived values stay empty. Otherwise exactly one record, the shown one, is evaluated.
    if (derived != nullptr && decoder.RecordCount() > 0) {
      derivedValues.resize(static_cast<std::size_t>(derived->Count()));
      derived->Evaluate(decoder, shown, 1, derivedValues);
      derivedTexts = DerivedTextsOf(*derived, decoder, shown, view.DecimalSeparator());
    }
    // Three cases are kept apart: unset when there are no limits, an empty list when nothing is
    // out of limits, and a filled one otherwise. The report receives null only for the first.
    std::optional<std::vector<OutOfLimits>> out;
    if (limits != nullptr && limits->Any()) {
      out.emplace();
      if (decoder.RecordCount() > 0) {
        *out = ChannelsOutOfLimits(*limits, decoder.Bytes(shown), derivedValues);
      }
    }
    write(TlmReportText(view, CatalogueCaptions(), CatalogueUnits(), out ? &*out : nullptr,
                        derivedTexts.empty() ? nullptr : &derivedTexts));
  };
  const Content alarms = [&](const PieceWriter& write) {
    std::string text;
    AppendAlarmsHeader(text);
    std::string time;
    // Dereferences `limits`, so this callback may run only behind the null test made where the
    // alarms file is written.
    for (const AlarmEvent& e : AlarmsOfTable(decoder, *limits, derived)) {
      // AppendRxTime adds to the string, which is reused from row to row and would otherwise pile
      // up earlier times.
      time.clear();
      decoder.AppendRxTime(e.record, time);
      AppendAlarmRow(text, e, time, view.DecimalSeparator(), derived);
    }
    write(text);
  };
  bool ok = true;
  if (tableToStdout && NoOutputNamed(options)) ok = WriteOutput("-", csv);
  // The write stands to the left of `&& ok` on purpose: the other way round, one failed output
  // would keep the later ones from being tried.
  if (options.csvPath) ok = WriteOutput(*options.csvPath, csv) && ok;
  if (options.tlmPath) ok = WriteOutput(*options.tlmPath, tlm) && ok;
  if (options.writeCsvBeside) ok = WriteBeside(currentInput, ".csv", csv) && ok;
  if (options.writeTlmBeside) ok = WriteBeside(currentInput, ".tlm", tlm) && ok;
  // The alarmsWritten and passesWritten flags let a caller that has already produced these files
  // keep them from being written again here.
  if (options.alarmsPath && limits != nullptr && !extras.alarmsWritten) {
    ok = WriteOutput(*options.alarmsPath, alarms) && ok;
  }
  if (options.passesPath && !extras.passesWritten) {
    ok = WriteOutput(*options.passesPath,
                     [&](const PieceWriter& write) {
                       WritePassList(decoder, extras, view.DecimalSeparator(), write);
                     }) &&
         ok;
  }
  return ok;
}

}  // namespace vormak::cli
