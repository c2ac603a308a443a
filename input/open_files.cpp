/*
 * Chooses a reader for each input, loads the inputs one after another into a single table and
 * words the outcome for the user. ReadInputFiles drives the load: it sorts the paths, relays
 * progress and stop requests between reader and listener, and finds what a file contributed by
 * comparing the decoder's counts before and after it. Its result feeds OtherIdentifierTexts and
 * the status texts. ReadFileInto goes another way, straight to a sink with neither table nor
 * listener.
 */
#include "input/open_files.h"

#include <algorithm>
#include <charconv>
#include <compare>

#include "input/kiss_reader.h"

namespace vormak {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithCaseInsensitive(std::string_view text, std::string_view suffix) {
  // Must come first: stepping back from the end by a longer suffix would leave the text.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(),
                    text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

}  // namespace

InputFormat FormatForPath(std::string_view path) {
  return EndsWithCaseInsensitive(path, ".csv") ? InputFormat::SatnogsExport : InputFormat::KissLog;
}

std::vector<std::string> SortedInputPaths(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    const auto folded = std::lexicographical_compare_three_way(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return LowerAscii(x) <=> LowerAscii(y); });
    // "A.kss" and "a.kss" fold alike, so byte order decides and puts "A.kss" first; std::sort is
    // not stable and would not keep a fixed order for equals.
    return folded != 0 ? folded < 0 : a < b;
  });
  return paths;
}

ReadFailure ReadInputFile(InputFormat format, const std::string& path, BeaconDecoder& decoder,
                          const LineProgress& progress, ReadWatch* watch) {
  // The KISS reader takes no line callback, so for that format only the watch reports progress.
  return format == InputFormat::SatnogsExport ? ReadSatnogsCsv(path, decoder, progress, watch)
                                              : ReadKissFile(path, decoder, watch);
}

LoadResult ReadInputFiles(BeaconDecoder& decoder, std::vector<std::string> paths,
                          std::optional<InputFormat> format, LoadListener& listener,
                          RecordStations* stations) {
  decoder.EmptyTable();
  // Cleared together with the table, because its entries refer to record numbers there.
  if (stations != nullptr) stations->Clear();
  LoadResult result;
  for (const std::string& path : SortedInputPaths(std::move(paths))) {
    result.currentInput = path;
    listener.FileStarting(path);
    const int recordsBefore = decoder.RecordCount();
    const std::uint64_t droppedBefore = decoder.DroppedBeacons();
    ReadWatch watch;
    watch.tick = [&] {
      listener.BytesRead(watch.bytesRead, watch.size);
      if (listener.StopRequested()) watch.stop = true;
    };
    const LineProgress progress = [&](std::int64_t line) {
      listener.LineProgress(line);
      if (listener.StopRequested()) watch.stop = true;
    };
    const InputFormat fileFormat = format.value_or(FormatForPath(path));
    const ReadFailure failure =
        stations != nullptr && fileFormat == InputFormat::SatnogsExport
            ? ReadSatnogsCsv(path, decoder, progress, &watch,
                             [&](std::string_view, std::string_view station) {
                               // Runs just after the table took the beacon, so the count is that
                               // record's own number, from 1. Passing this callback also keeps the
                               // reader to one part; side parts fill tables of their own, whose
                               // counts would be wrong here.
                               stations->Add(decoder.RecordCount(), station);
                             })
            : ReadInputFile(fileFormat, path, decoder, progress, &watch);
    if (failure) {
      result.failures.push_back({path, *failure});
      listener.FileFailed(path, *failure);
    } else if (!watch.stop && decoder.RecordCount() == recordsBefore &&
               decoder.DroppedBeacons() == droppedBefore) {
      // Dropped beacons count as found, so a file whose beacons met a full table is not listed
      // here.
      result.withoutBeacons.push_back(path);
    }
    if (decoder.RecordCount() > recordsBefore) {
      // Done for failed and stopped files too, since their records stay in the table. With 10
      // records before and 14 after, first is 11 and count 4.
      result.files.push_back({path, recordsBefore + 1, decoder.RecordCount() - recordsBefore});
    }
    listener.FileDone(path);
    // Asks again because the callbacks may not have run since the request, for instance when it
    // came during FileDone.
    if (watch.stop || listener.StopRequested()) {
      result.stopped = true;
      break;
    }
  }
  result.droppedBeacons = decoder.DroppedBeacons();
  return result;
}

std::vector<std::string> OtherIdentifierTexts(const BeaconDecoder& decoder, const LoadResult& load,
                                              const MissionBeacons& mission) {
  std::vector<std::string> texts;
  for (const FileRecords& file : load.files) {
    const ForeignBeacons foreign =
        ForeignRecords(decoder, file.first, file.first + file.count - 1, mission);
    if (foreign.Count() > 0) texts.push_back(OtherIdentifierText(file.path, foreign, mission));
  }
  return texts;
}

ReadFailure ReadFileInto(const std::string& path, InputFormat format, FrameSink& sink,
                         ReadWatch* watch) {
  FramingState state;
  return format == InputFormat::KissLog ? ReadKissFile(path, state, sink, watch)
                                        : ReadSatnogsCsv(path, state, sink, {}, watch);
}

std::string ReadFailureText(const LoadFailure& failure) {
  return failure.path + " could not be read: " + failure.reason;
}

std::string NoBeaconsText(const std::string& path) { return path + ": no beacons"; }

std::string StoppedReadingText(const std::string& path, int records) {
  return path + ": reading stopped; the " + std::to_string(records) +
         (records == 1 ? " record read so far is kept" : " records read so far are kept");
}

std::string ReadProgressText(const std::string& path, std::uint64_t read, std::uint64_t size) {
  const auto megabytes = [](std::uint64_t bytes) {
    // Rounds to tenths of a million bytes without floating point: 12,460,000 gives 125, shown as
    // 12.5.
    const std::uint64_t tenths = (bytes + 50'000) / 100'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  };
  return path + ": " + megabytes(read) + (size > 0 ? " of " + megabytes(size) : "") + " MB read";
}

std::string DroppedBeaconsText(std::uint64_t dropped, int limit, std::string_view raise) {
  return std::to_string(dropped) + (dropped == 1 ? " beacon" : " beacons") +
         " dropped: the table holds " + std::to_string(limit) + " records; " + std::string(raise) +
         " raises the limit";
}

std::optional<int> ParseRecordLimit(std::string_view text) {
  int value = 0;
  // from_chars stops quietly at the first character that does not fit, so the end pointer is
  // checked too: "12x" yields 12 but is refused. "-5" parses and fails the lower bound; a number
  // too large for int sets ec.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      value < 1 || value > kLargestTable) {
    return std::nullopt;
  }
  return value;
}

std::string RecordLimitProblem(std::string_view name, std::string_view text) {
  return std::string(name) + " \"" + std::string(text) + "\" is no number from 1 to " +
         std::to_string(kLargestTable) + ": the table holds " + std::to_string(kMaxRecords) +
         " records";
}

}  // namespace vormak
