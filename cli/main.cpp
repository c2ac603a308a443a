// vormak-cli: reads KISS logs and SatNOGS exports as the window's open
// command does, or decodes live from a KISS TCP server, and writes the CSV
// table and the TLM report.

#include <iostream>
#include <string>
#include <vector>

#include "cli/archive_command.h"
#include "cli/command_line.h"
#include "cli/live_command.h"
#include "cli/orbit_command.h"
#include "cli/outputs.h"
#include "cli/publish_command.h"
#include "cli/satnogs_command.h"
#include "decoding/record_view.h"
#include "input/open_files.h"
#include "platform/system_locale.h"

namespace {

using namespace vormak;
using namespace vormak::cli;

// After each file the window selects channel 5 and shows the record under
// the selector; the view's texts carry that history.
class ViewRefresher : public LoadListener {
 public:
  // Only references are kept, so the decoder and the view have to outlive the refresher. ReadFiles
  // declares them first, which makes them go last.
  ViewRefresher(const BeaconDecoder& decoder, RecordView& view) : decoder_(decoder), view_(view) {}
  void FileFailed(const std::string& path, const std::string& reason) override {
    std::cerr << ReadFailureText({path, reason}) << '\n';
  }
  void FileDone(const std::string&) override { view_.ShowPosition(decoder_); }

 private:
  const BeaconDecoder& decoder_;
  RecordView& view_;
};

// Decodes every named file into one decoder, then writes what was asked for from the view's
// record. The derived channels are read before the limits because the limits are parsed against
// them.
int ReadFiles(const Options& options) {
  ExtraChannelSet derived;
  if (int exit = kExitOk; !ReadExtraOptions(options, derived, exit)) return exit;
  std::optional<LimitSet> limits;
  if (!ReadLimitsOption(options, limits, derived.Get())) return kExitFailure;
  BeaconDecoder decoder;
  // The cap has to be in place before reading starts. Beacons lost to it are reported after the
  // load, beside the cap that applied.
  decoder.SetMaxRecords(options.maxRecords);
  RecordView view(SystemDecimalSeparator());
  view.ClearTexts();
  ViewRefresher refresher(decoder, view);
  // Who heard each record matters to the pass list only.
  RecordStations stations;
  const LoadResult load = ReadInputFiles(decoder, options.files, options.format, refresher,
                                         options.passesPath ? &stations : nullptr);
  for (const std::string& path : load.withoutBeacons) std::cerr << NoBeaconsText(path) << '\n';
  if (load.droppedBeacons > 0) {
    std::cerr << DroppedBeaconsText(load.droppedBeacons, decoder.MaxRecords(), kRaiseLimit) << '\n';
  }
  for (const std::string& text : OtherIdentifierTexts(decoder, load, options.mission)) {
    std::cerr << text << '\n';
  }

  if (options.record) {
    const long long n = *options.record;
    // Checked as long long before the cast to int, so 5000000000 is refused here instead of being
    // narrowed. With no records decoded, no number passes.
    if (n < 1 || n > decoder.RecordCount()) {
      return UsageError("record " + std::to_string(n) + " is outside 1 to " +
                        std::to_string(decoder.RecordCount()));
    }
    view.MoveTo(static_cast<int>(n), decoder);
  }
  const bool written = WriteOutputs(
      options, decoder, view, load.currentInput, true,
      {.limits = limits ? &*limits : nullptr, .derived = derived.Get(), .stations = &stations});
  // A file that failed to load does not stop the outputs: the others are still written, and only
  // the exit status tells.
  return written && load.failures.empty() ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  if (parsed.options.help) {
    std::cout << HelpText();
    return kExitOk;
  }
  if (parsed.options.version) {
    std::cout << "vormak-cli " VORMAK_VERSION "\n";
    return kExitOk;
  }
  // The order of these tests decides the mode. --connect comes first because a live session may
  // also carry --archive, --publish or --sids, whose own branches would otherwise take it.
  if (parsed.options.connect) return RunLiveSession(parsed.options);
  // Ahead of the --archive branch, since a fetch always comes with --archive and would be run as a
  // plain archive read there.
  if (parsed.options.fetchSatnogs) return FetchFromSatnogs(parsed.options);
  if (parsed.options.ephemerisPath) return WriteEphemeris(parsed.options);
  if (parsed.options.nextPasses) return WriteNextPasses(parsed.options);
  if (parsed.options.updateTlePath) return UpdateTle(parsed.options);
  if (parsed.options.sidsUrl) return ForwardFiles(parsed.options);
  if (parsed.options.archive) {
    return parsed.options.files.empty() ? ReadArchive(parsed.options)
                                        : AddFilesToArchive(parsed.options);
  }
  if (parsed.options.publish) {
    // The table's outputs when named, then the points.
    const int read = TableOutputNamed(parsed.options) ? ReadFiles(parsed.options) : kExitOk;
    // Points are published even when the table run failed. The status of that run then wins, so
    // its failure is not hidden by a successful publish.
    const int published = PublishFiles(parsed.options);
    return read != kExitOk ? read : published;
  }
  return ReadFiles(parsed.options);
}
