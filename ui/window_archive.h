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
#include "input/open_files.h"
#include "ui/platform_services.h"

namespace vormak {

class BottomRow;
class LiveArchiving;
class UserSettings;

// What a load does around it, in the window.
class TableLoads {
 public:
  virtual ~TableLoads() = default;
  // False while another load runs; else the table is empty and the window
  // waits for the load.
  virtual bool BeginLoad() = 0;
  // The loaded table shown, with `currentInput` as the input exports go beside.
  virtual void ShowLoadedTable(const QString& currentInput) = 0;
  virtual void EndLoad() = 0;
};

// The mission archive in the window: a range of it loaded into the table,
// who heard each of those records and when, files added to it, and live
// beacons added while it is open. A new file name makes a new archive.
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

  // "Open Mission Archive…": asks for the archive and range, `proposed` (or
  // the last archive) filled in, and loads it.
  void Open(const ArchiveRequest& proposed, BeaconDecoder& decoder);
  void LoadRange(const ArchiveRequest& request, BeaconDecoder& decoder);
  // "Add Files to Archive…": into the open archive, then its range again.
  void AddFilesChosen(const QString& dialogFolder, BeaconDecoder& decoder);

  // Loads the range into the (empty) table; the archive stays open. Throws
  // ArchiveError.
  void Load(const ArchiveRequest& request, BeaconDecoder& decoder);

  // "ARCHIVE: 120 beacons from 2025-03-14 10:19:21 to 2025-03-15 08:45:02, 3 stations"
  QString LoadedText() const;
  // The table holds other records now: who heard them is not known here.
  void ForgetRecords();
  bool IsOpen() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  const ArchiveRequest& Request() const { return request_; }

  // "heard by Station A at 2025-03-14 10:19:21.123, QX9ZZ at …" for a
  // loaded record; empty for others.
  QString Heard(int record) const;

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
  Services services_;
  std::string name_;
  ArchiveRequest request_;
  std::unique_ptr<Archive> archive_;
  // Per loaded record, its receptions: record r's are heard_[offsets_[r-1] .. offsets_[r]).
  std::vector<std::uint32_t> offsets_;
  std::vector<Hearing> heard_;
  std::vector<std::string> stations_;
  std::optional<std::int64_t> first_, last_;
  int beacons_ = 0;
  std::uint64_t dropped_ = 0;
  std::size_t stationsHeard_ = 0;
};

}  // namespace vormak
