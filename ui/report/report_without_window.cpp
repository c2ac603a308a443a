// vormak-decoder --pass-report: the table read as the window reads it,
// with its settings, and the report written without a window.

#include <unistd.h>

#include <cstdio>

#include "archive/archive.h"
#include "export/atomic_write.h"
#include "input/open_files.h"
#include "platform/system_locale.h"
#include "ui/report/pass_report.h"
#include "ui/settings/windowless_setup.h"

namespace vormak {

// Ends with 2 when the range or a chart set asked for cannot be used, before anything is written,
// and with 1 when the archive, an input file or the writing failed.
int WritePassReportWithoutWindow(const PassReportRequest& request,
                                 const std::vector<std::string>& files,
                                 const std::optional<std::string>& archive,
                                 const QString& programFolder, const QString& settingsFolder,
                                 std::FILE* errors) {
  WindowlessSetup setup(programFolder, settingsFolder, errors);
  if (request.tle) setup.settings.Edit().tleFile = *request.tle;
  const auto say = [&setup](const std::string& text) { setup.Say(text); };
  BeaconDecoder decoder;
  // The cap goes on while the decoder is still empty, so that it holds during either way of
  // reading below; what it dropped is told afterwards.
  setup.LimitRecords(decoder);
  RecordStations stations;
  bool readAll = true;
  std::string source;
  if (archive) {
    source = *archive;
    try {
      const RangeResult range = ArchiveRangeOf(request.from, request.to, std::nullopt);
      if (!range.error.empty()) {
        setup.SayUsage(range.error);
        return 2;
      }
      std::unique_ptr<Archive> opened = Archive::Open(*archive, ArchiveAccess::Read);
      // The last pass of a whole mission: read alone.
      std::optional<ArchiveRange> read = range.range;
      // With a start or end given, the whole range is read and the last pass in it is picked by
      // WritePassReport. If there is nothing to read, the decoder stays empty and the run ends at
      // "no pass in".
      if (request.lastPass && !request.from && !request.to) read = opened->LastPass();
      if (read) opened->ReadInto(*read, decoder, &stations);
    } catch (const ArchiveError& error) {
      say(*archive + ": " + error.what());
      return 1;
    }
  } else {
    LoadListener quiet;
    const LoadResult load = ReadInputFiles(decoder, files, std::nullopt, quiet, &stations);
    for (const LoadFailure& failure : load.failures) say(ReadFailureText(failure));
    // A file that failed does not stop the report: the others still go in, and only the exit
    // status turns to 1.
    readAll = load.failures.empty();
    for (const std::string& f : files) source += (source.empty() ? "" : " ") + f;
  }
  if (decoder.DroppedBeacons() > 0) {
    say(DroppedBeaconsText(decoder.DroppedBeacons(), decoder.MaxRecords(), kRaiseLimit));
  }
  setup.ReadDerived();
  setup.limits.SetMission(setup.settings.Mission());
  setup.ReadLimits();
  std::vector<ChartSet> sets;
  // The built-in sets stand in only when no set is named; one unknown name ends the run.
  if (request.sets.empty()) sets = BuiltInChartSets();
  for (const std::string& name : request.sets) {
    const std::optional<ChartSet> set = setup.Set(name);
    if (!set) return 2;
    sets.push_back(*set);
  }
  // Values go by position, so they must keep the order of the fields in PassReportSource; the {}
  // leaves progress empty. The decoder, table, limits and stations are referred to, not copied,
  // and must outlive the write.
  PassReportSource from{decoder,
                        setup.table,
                        setup.limits.Limits(),
                        &stations,
                        sets,
                        SystemDecimalSeparator(),
                        {},
                        setup.derived.OrbitOf(),
                        setup.settings.StationPosition(),
                        setup.settings.Get().station};
  // A long report says how far it got, where someone watches a terminal.
  const bool terminal = ::isatty(::fileno(errors)) != 0;
  if (terminal) {
    // The carriage return makes each page's count overwrite the one before, and the line end comes
    // only after the last. Without a line end the text may stay buffered, hence the flush.
    from.progress = [errors](int done, int total) {
      std::fprintf(errors, "\rvormak-decoder: pass report, page %d of %d", done, total);
      if (done == total) std::fputc('\n', errors);
      std::fflush(errors);
    };
  }
  const PassReportResult written = WritePassReport(request.path, from, request.lastPass);
  if (written.failure) {
    say(WriteFailureText(request.path, *written.failure));
    return 1;
  }
  if (written.pages == 0) {
    say("no pass in " + source);
    return 1;
  }
  return readAll ? 0 : 1;
}

}  // namespace vormak
