/*
 * Adds beacon files to an archive, and reads a range of one back to the program's outputs. Adding
 * opens the archive with Create access and goes file by file; reading opens it with Read access
 * and fills a decoder, from which the view and the general outputs are made. Reception rows and
 * published points don't come from that decoder but from walks of their own over the same range,
 * so its record limit doesn't shorten them. Both commands need options.archive to be set, and both
 * turn an ArchiveError into a message and the failure exit code.
 */
#include "cli/archive_command.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "archive/archive.h"
#include "archive/archive_outputs.h"
#include "archive/file_additions.h"
#include "cli/outputs.h"
#include "cli/publish_command.h"
#include "decoding/record_view.h"
#include "export/atomic_write.h"
#include "input/kiss_reader.h"
#include "input/open_files.h"
#include "input/satnogs_reader.h"
#include "platform/system_locale.h"
#include "publish/beacon_publishing.h"

namespace vormak::cli {
std::string ThisStation() { return DefaultStation(); }

// A file that can't be read is reported and skipped, and the rest are still added, but the exit
// code is then a failure. An archive error ends the command at once, since the files after it
// would go to the same archive.
int AddFilesToArchive(const Options& options) {
  const std::string& name = *options.archive;
  const std::string station = options.station.value_or(ThisStation());
  std::unique_ptr<Archive> archive;
  try {
    archive = Archive::Open(name, ArchiveAccess::Create);
  } catch (const ArchiveError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return kExitFailure;
  }
  bool allRead = true;
  for (const std::string& file : options.files) {
    try {
      const FileAddition added = AddFileToArchive(
          *archive, file, options.format.value_or(FormatForPath(file)), station, options.mission);
      if (added.readFailure) {
        std::cerr << ReadFailureText({file, *added.readFailure}) << '\n';
        allRead = false;
        continue;
      }
      std::cerr << AddedText(file, added.counts) << '\n';
      if (added.foreign.Count() > 0)
        std::cerr << file << ": " << added.foreign.Text("added") << '\n';
    } catch (const ArchiveError& error) {
      std::cerr << name << ": " << error.what() << "; " << file << " was not added\n";
      return kExitFailure;
    }
  }
  return allRead ? kExitOk : kExitFailure;
}

namespace {

// The beacons of a range as points, one each however often heard: tagged
// with the first station that heard it, counting the stations that did.
bool PublishRange(const Options& options, Archive& archive, const ArchiveRange& range,
                  const ExtraChannels* derived) {
  // Made before publishing starts and handed to FinishPublishing at the end, so it covers the
  // whole walk.
  const StopSignals stop;
  // A database URI is no path on disk, so only a file archive is passed on as a file.
  const std::optional<std::string> file =
      Archive::IsDatabaseUri(*options.archive) ? std::nullopt : options.archive;
  std::unique_ptr<Publisher> publisher = StartPublishing(options, std::nullopt, file);
  if (!publisher) return false;
  PointBatch batch(*publisher, options.mission, derived, true);
  // Kept outside the callback so that its memory is reused from beacon to beacon.
  std::vector<std::string> stations;
  archive.ForEachBeacon(range, true, [&](const ArchivedBeacon& beacon) {
    stations.clear();
    for (const ArchivedReception& r : beacon.receptions) {
      if (std::find(stations.begin(), stations.end(), r.station) == stations.end()) {
        stations.push_back(r.station);
      }
    }
    PointTags tags;
    // Receptions by A, B and A again give station A and a count of 2. A beacon without receptions
    // keeps the default tags and a count of 0.
    if (!beacon.receptions.empty()) {
      tags.station = beacon.receptions.front().station;
      tags.source = beacon.receptions.front().source;
    }
    tags.stations = static_cast<int>(stations.size());
    batch.Add(beacon.bytes, beacon.millis, tags);
  });
  // Sends what is still held in the batch; it has to come before FinishPublishing.
  batch.Flush();
  if (batch.WithoutTime() > 0) std::cerr << UnpublishedText(batch.WithoutTime()) << '\n';
  if (batch.Foreign().Count() > 0) std::cerr << batch.Foreign().Text("published") << '\n';
  return FinishPublishing(*publisher, stop, true);
}

}  // namespace

int ReadArchive(const Options& options) {
  const std::string& name = *options.archive;
  ExtraChannelSet derived;
  if (int exit = kExitOk; !ReadExtraOptions(options, derived, exit)) return exit;
  // Read after the derived channels, which are passed in along with the options.
  std::optional<LimitSet> limits;
  if (!ReadLimitsOption(options, limits, derived.Get())) return kExitFailure;
  try {
    std::unique_ptr<Archive> archive = Archive::Open(name, ArchiveAccess::Read);
    // Answers from the archive's summary alone, before any range is worked out or read.
    if (options.info) {
      const std::string text = ArchiveInfoText(archive->Summary());
      return WriteStandardOutput(text) ? kExitOk : kExitFailure;
    }
    const RangeResult range = ArchiveRangeOf(options.from, options.to, options.station);
    BeaconDecoder decoder;
    // Set before ReadInto, which fills the table under this limit. Beacons dropped for it are
    // reported below but don't make the command fail.
    decoder.SetMaxRecords(options.maxRecords);
    RecordStations stations;
    // Stations are collected only when the passes are asked for; otherwise the set handed to
    // WriteOutputs stays empty.
    archive->ReadInto(range.range, decoder, options.passesPath ? &stations : nullptr);
    if (decoder.DroppedBeacons() > 0) {
      std::cerr << DroppedBeaconsText(decoder.DroppedBeacons(), decoder.MaxRecords(), kRaiseLimit)
                << '\n';
    }
    RecordView view(SystemDecimalSeparator());
    view.ClearTexts();
    view.ShowPosition(decoder);
    if (options.record) {
      const long long n = *options.record;
      // Compared as long long, before the cast to int, so a huge number is refused and not cut
      // short. With an empty table every number is refused. Nothing has been written or published
      // yet at this point.
      if (n < 1 || n > decoder.RecordCount()) {
        return UsageError("record " + std::to_string(n) + " is outside 1 to " +
                          std::to_string(decoder.RecordCount()));
      }
      view.MoveTo(static_cast<int>(n), decoder);
    }
    bool written = true;
    if (options.receptionsPath) {
      std::string out;
      AppendReceptionsHeader(out);
      // Streams the rows in pieces instead of holding the whole range in memory. The header
      // already waits in the buffer, so it leaves first, and is written even when the range has no
      // beacons.
      const auto rows = [&](const std::function<void(std::string_view)>& sink) {
        archive->ForEachBeacon(range.range, true, [&](const ArchivedBeacon& beacon) {
          AppendReceptionRows(out, beacon);
          // Tested after a whole beacon's rows, so pieces are at least 65,536 bytes and end
          // between beacons; only the last may be shorter.
          if (out.size() >= (64 << 10)) {
            sink(out);
            out.clear();
          }
        });
        if (!out.empty()) sink(out);
      };
      if (*options.receptionsPath == "-") {
        rows([&written](std::string_view piece) {
          // After the first failed write the remaining pieces are skipped.
          written = written && WriteStandardOutput(piece);
        });
      } else if (const WriteFailure failure = WriteFileAtomically(
                     *options.receptionsPath, [&](const PieceWriter& write) { rows(write); })) {
        std::cerr << WriteFailureText(*options.receptionsPath, *failure) << '\n';
        written = false;
      }
    }
    if (options.publish)
      written = PublishRange(options, *archive, range.range, derived.Get()) && written;
    // Beside a file archive, as beside the last file read.
    const std::string beside = Archive::IsDatabaseUri(name) ? std::string() : name;
    // Called on the left of the &&, as PublishRange is above, so an earlier failure doesn't keep
    // it from running; the failure still decides the exit code.
    written = WriteOutputs(options, decoder, view, beside, !options.receptionsPath,
                           {.limits = limits ? &*limits : nullptr,
                            .derived = derived.Get(),
                            .stations = &stations}) &&
              written;
    return written ? kExitOk : kExitFailure;
  } catch (const ArchiveError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace vormak::cli
