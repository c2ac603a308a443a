#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive.h"
#include "decoding/mission_beacons.h"
#include "decoding/record_stations.h"
#include "input/open_files.h"
#include "ui/platform/platform_services.h"

namespace vormak {

class BottomRow;
class LiveArchiving;
class UserSettings;

// What a load does around it, in the window. A load fills a table of its
// own; only one that found beacons replaces the window's.
class TableLoads {
 public:
  virtual ~TableLoads() = default;
  // False while another load runs; else the window's commands wait for it.
  virtual bool BeginLoad() = 0;
  // Whether a table that was read may take the window's place, `shown`
  // naming it: a live session would end, so the user is asked, and what
  // follows is said either way.
  virtual bool MayReplaceTable(const QString& shown) = 0;
  // `table` becomes the window's and is shown, with `currentInput` as the
  // input exports go beside; a live session ends. The view follows it as
  // it grew file by file (`recordsAfterFiles`), as it would have had the
  // files been read into the window's own table.
  virtual void ReplaceTable(BeaconDecoder&& table, const QString& currentInput,
                            const std::vector<int>& recordsAfterFiles = {}) = 0;
  virtual void EndLoad() = 0;
};

// The mission archive in the window: a range of it loaded into the table,
// who heard each of those records and when, files added to it, and live
// beacons added while it is open. Opening never makes an archive; "New
// Mission Archive…" does.
class WindowArchive {
 public:
  struct Services {
    ArchiveChooser* chooser;
    FileChooser* files;
    BusyPointer* busy;
    BottomRow* row;
    UserSettings* settings;
    TableLoads* loads;
    QWidget* parent;
  };
  explicit WindowArchive(Services services) : services_(services) {}
  WindowArchive(const WindowArchive&) = delete;
  WindowArchive& operator=(const WindowArchive&) = delete;
  // Closes the archive, as opening another does: a file is left whole,
  // without a journal beside it.
  ~WindowArchive();

  // "Open Mission Archive…": asks for the archive and range, `proposed` (or
  // the last archive) filled in, until one loads or the user cancels.
  void Open(const ArchiveRequest& proposed, const BeaconDecoder& decoder);
  // Loads a range: the table is replaced only by one that holds beacons.
  // Why nothing was loaded, if so (also in the status line).
  std::optional<QString> LoadRange(const ArchiveRequest& request, const BeaconDecoder& decoder);
  // "New Mission Archive…": asks for a file or a URI, makes the archive and
  // offers to add files to it.
  void Create(const QString& dialogFolder, const BeaconDecoder& decoder);
  // "Add Files to Archive…": into the open archive, then its range again.
  void AddFilesChosen(const QString& dialogFolder, const BeaconDecoder& decoder);

  // "Fetch from SatNOGS DB…": the mission's frames of a range into the
  // open archive (or one asked for), a progress bar with Cancel meanwhile,
  // then the range from the archive.
  void FetchChosen(const BeaconDecoder& decoder);

  // "ARCHIVE: 120 beacons from 2025-03-14 10:19:21 to 2025-03-15 08:45:02, 3 stations"
  QString LoadedText() const;
  // The last load's problem, as the dialog said it.
  const QString& LastProblem() const { return lastProblem_; }
  // The table holds other records now: who heard them is not known here.
  void ForgetRecords();
  // Whether the table holds a range read from the open archive.
  bool ShowsRange() const { return !loaded_.offsets.empty(); }
  bool IsOpen() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  const ArchiveRequest& Request() const { return request_; }

  // "heard by Station A at 2025-03-14 10:19:21.123, QX9ZZ at …" for a
  // loaded record; empty for others.
  QString Heard(int record) const;
  // Who heard each loaded record; none when the table holds others.
  RecordStations Stations() const;

  // Adds files to the open archive, each in one transaction; what each
  // added, or why not, for the status line.
  QStringList AddFiles(const QStringList& paths, std::optional<InputFormat> format,
                       const std::string& station, const MissionBeacons& mission);

  // What adds a live session's beacons, while an archive is open.
  std::unique_ptr<LiveArchiving> LiveSink(const std::string& station, const std::string& server,
                                          std::function<void(const std::string&)> say);

 private:
  struct Hearing {
    std::uint32_t station;
    std::int64_t millis;  // kNoTime: none
  };
  // Who heard the records of a loaded range.
  struct Loaded {
    // Per record, its receptions: record r's are heard[offsets[r-1] .. offsets[r]).
    std::vector<std::uint32_t> offsets;
    std::vector<Hearing> heard;
    std::vector<std::string> stations;
    std::optional<std::int64_t> first, last;
    int beacons = 0;
    std::size_t stationsHeard = 0;
  };
  // Reads the range into `table`. Throws ArchiveError.
  static Loaded Read(Archive& archive, const ArchiveRange& range, BeaconDecoder& table);
  QString Said(const QString& problem);
  // Takes `archive` as the open one; the one before is closed.
  void Take(std::unique_ptr<Archive> archive, const std::string& name);

  Services services_;
  std::string name_;
  ArchiveRequest request_;
  std::unique_ptr<Archive> archive_;
  Loaded loaded_;
  QString lastProblem_;
};

}  // namespace vormak
