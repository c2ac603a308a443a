#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/mission_beacons.h"
#include "decoding/record_stations.h"
#include "input/file_source.h"
#include "input/frame_sink.h"
#include "input/satnogs_reader.h"

namespace vormak {

enum class InputFormat { KissLog, SatnogsExport };

// A name ending in ".csv" (any case) is a SatNOGS export, any other a KISS log.
InputFormat FormatForPath(std::string_view path);

// The order in which files chosen together are read: by path, not
// case-sensitive (ties by byte order, so the order is always the same).
std::vector<std::string> SortedInputPaths(std::vector<std::string> paths);

ReadFailure ReadInputFile(InputFormat format, const std::string& path, BeaconDecoder& decoder,
                          const LineProgress& progress = {}, ReadWatch* watch = nullptr);

// What a front end hears while files are read.
class LoadListener {
 public:
  virtual ~LoadListener() = default;
  // Before the file is read: it is now the current input.
  virtual void FileStarting(const std::string& /*path*/) {}
  virtual void FileFailed(const std::string& /*path*/, const std::string& /*reason*/) {}
  // After the file, read or not: time to refresh the view.
  virtual void FileDone(const std::string& /*path*/) {}
  virtual void LineProgress(std::int64_t /*line*/) {}
  // Bytes read of the file so far, of `size` (0: not known); called after
  // each block it reads and now and then while it waits.
  virtual void BytesRead(std::uint64_t /*read*/, std::uint64_t /*size*/) {}
  // Asked between blocks and lines: true stops the read, keeping what was
  // read, and the files after it are not read.
  virtual bool StopRequested() { return false; }
};

struct LoadFailure {
  std::string path;
  std::string reason;
};

// The records a file put into the table: first .. first + count - 1.
struct FileRecords {
  std::string path;
  int first = 1;
  int count = 0;
};

struct LoadResult {
  std::string currentInput;        // the last file read, or empty when none was given
  std::vector<FileRecords> files;  // each file that put records into the table
  std::vector<LoadFailure> failures;
  std::vector<std::string> withoutBeacons;  // read whole, and no beacon in them
  std::uint64_t droppedBeacons = 0;
  bool stopped = false;  // at the user's request, while reading currentInput
};

// Empties the table, then reads the files one after the other, in sorted
// order, into it. `format` chooses the reader for all files; without it each
// file's name does. A file that cannot be read is reported and the rest are
// still read.
// With `stations`, who heard each record where a file says (SatNOGS exports).
LoadResult ReadInputFiles(BeaconDecoder& decoder, std::vector<std::string> paths,
                          std::optional<InputFormat> format, LoadListener& listener,
                          RecordStations* stations = nullptr);

// One file read in one pass, each beacon handed to `sink` with what the
// file says of its origin (a SatNOGS export's observation and station): as
// the archive and the publisher take files, without a table.
ReadFailure ReadFileInto(const std::string& path, InputFormat format, FrameSink& sink,
                         ReadWatch* watch = nullptr);

// For each file whose records carry another identifier than the mission's,
// the text that names the file, how many and which identifiers.
std::vector<std::string> OtherIdentifierTexts(const BeaconDecoder& decoder, const LoadResult& load,
                                              const MissionBeacons& mission);

// Status texts for the user.
std::string ReadFailureText(const LoadFailure& failure);
// "pass.kss: no beacons"
std::string NoBeaconsText(const std::string& path);
// "2 beacons dropped: the table holds 5000 records; --max-records raises
// the limit", naming the front end's way to raise it.
std::string DroppedBeaconsText(std::uint64_t dropped, int limit, std::string_view raise);

// A record limit as the user writes it: a whole number from 1 to
// kLargestTable, nothing else.
std::optional<int> ParseRecordLimit(std::string_view text);
std::string RecordLimitProblem(std::string_view name, std::string_view text);
std::string StoppedReadingText(const std::string& path, int records);
// "PATH: 12.5 of 80.0 MB read", or without the size when it is not known.
std::string ReadProgressText(const std::string& path, std::uint64_t read, std::uint64_t size);

}  // namespace vormak
