// vormak-cli: reads KISS logs and SatNOGS exports as the window's open
// command does and writes the CSV table and the TLM report.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "decoding/record_view.h"
#include "export/atomic_write.h"
#include "export/csv_export.h"
#include "export/export_path.h"
#include "export/tlm_report.h"
#include "input/open_files.h"
#include "platform/system_locale.h"

namespace {

using namespace vormak;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// After each file the window selects channel 5 and shows the record under
// the selector; the view's texts carry that history.
class ViewRefresher : public LoadListener {
 public:
  ViewRefresher(const BeaconDecoder& decoder, RecordView& view) : decoder_(decoder), view_(view) {}
  void FileFailed(const std::string& path, const std::string& reason) override {
    std::cerr << ReadFailureText({path, reason}) << '\n';
  }
  void FileDone(const std::string&) override { view_.ShowPosition(decoder_); }

 private:
  const BeaconDecoder& decoder_;
  RecordView& view_;
};

bool WriteStdout(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

// Writes one output; "-" is standard output. Returns false on failure.
bool WriteOutput(const std::string& path, const std::string& content) {
  if (path == "-") {
    if (WriteStdout(content)) return true;
    std::cerr << "standard output could not be written\n";
    return false;
  }
  if (WriteFailure failure = WriteFileAtomically(path, content)) {
    std::cerr << WriteFailureText(path, *failure) << '\n';
    return false;
  }
  return true;
}

// Writes beside the input as the window's menu commands do, with their
// status line on standard error.
bool WriteBeside(const std::string& input, const char* extension, const std::string& content) {
  const std::string path = ExportPathFor(input, extension);
  if (WriteFailure failure = WriteFileAtomically(path, content)) {
    std::cerr << WriteFailureText(path, *failure) << '\n';
    return false;
  }
  std::cerr << WrittenText(path) << '\n';
  return true;
}

int UsageError(const std::string& message) {
  std::cerr << "vormak-cli: " << message << "\n\n" << cli::kUsage;
  return kExitUsage;
}

int Run(const cli::Options& options) {
  BeaconDecoder decoder;
  RecordView view(SystemDecimalSeparator());
  view.ClearTexts();
  ViewRefresher refresher(decoder, view);
  const LoadResult load = ReadInputFiles(decoder, options.files, options.format, refresher);
  if (load.droppedBeacons > 0) std::cerr << DroppedBeaconsText(load.droppedBeacons) << '\n';

  if (options.record) {
    const long long n = *options.record;
    if (n < 1 || n > decoder.RecordCount()) {
      return UsageError("record " + std::to_string(n) + " is outside 1 to " +
                        std::to_string(decoder.RecordCount()));
    }
    view.MoveTo(static_cast<int>(n), decoder);
  }

  bool ok = load.failures.empty();
  const char separator = view.DecimalSeparator();
  const auto csv = [&] { return CsvExportText(decoder, CatalogueCaptions(), separator); };
  const auto tlm = [&] { return TlmReportText(view, CatalogueCaptions(), CatalogueUnits()); };
  const bool anyOutput =
      options.csvPath || options.tlmPath || options.writeCsvBeside || options.writeTlmBeside;
  if (!options.csvPath && !anyOutput) {
    // The table straight to standard output, a piece at a time.
    bool written = true;
    WriteCsvExport(decoder, CatalogueCaptions(), separator, [&written](std::string_view piece) {
      written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    });
    ok = (written && std::fflush(stdout) == 0) && ok;
    if (!written) std::cerr << "standard output could not be written\n";
  }
  if (options.csvPath) ok = WriteOutput(*options.csvPath, csv()) && ok;
  if (options.tlmPath) ok = WriteOutput(*options.tlmPath, tlm()) && ok;
  if (options.writeCsvBeside) ok = WriteBeside(load.currentInput, ".csv", csv()) && ok;
  if (options.writeTlmBeside) ok = WriteBeside(load.currentInput, ".tlm", tlm()) && ok;
  return ok ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const cli::ParseResult parsed = cli::ParseCommandLine(args);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  if (parsed.options.help) {
    std::cout << cli::kUsage;
    return kExitOk;
  }
  if (parsed.options.version) {
    std::cout << "vormak-cli " VORMAK_VERSION "\n";
    return kExitOk;
  }
  return Run(parsed.options);
}
