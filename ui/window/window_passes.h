#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "decoding/channel_table.h"
#include "decoding/record_stations.h"
#include "orbit/orbit.h"
#include "telemetry/pass_list.h"

class QWidget;

namespace vormak {

class BottomRow;
class FileChooser;
class MessageBoxes;
class PassesDialog;
class WindowArchive;
class WindowLimits;

// The table's passes in the window: View > "Passes…", File > "Save Pass
// Report…", and who heard the records of the files read last.
class WindowPasses {
 public:
  using Choose = std::function<void(const PassFigures& pass)>;
  WindowPasses(const BeaconDecoder& decoder, const WindowLimits& limits,
               const WindowArchive& archive);

  void SetChannelTable(const ChannelTable& table) { table_ = table; }
  // The orbit and the station the list's next pass and elevations come from.
  void SetSky(const Orbit* orbit, std::optional<Geodetic> station, std::string stationName) {
    orbit_ = orbit;
    station_ = station;
    stationName_ = std::move(stationName);
  }
  // Files have been read into the table: who heard its records, where known.
  void FilesRead(RecordStations stations);
  // A live session's beacon has come.
  void BeaconCame();
  // Who heard the table's records: the files' or the archive range's.
  RecordStations Stations() const;

  // View > "Passes…": the list, `choose` called for the pass chosen.
  void Open(QWidget* parent, int channel, char decimalSeparator, bool live, Choose choose);
  // The list again for an open dialog (`live`: a session runs).
  void Refresh(int channel, char decimalSeparator, bool live);
  // File > "Save Pass Report…" for the pass `record` stands in.
  void SaveReport(QWidget* parent, FileChooser& chooser, MessageBoxes& messages, BottomRow& row,
                  int record, const QString& currentInput, const QString& dialogFolder,
                  char decimalSeparator);

 private:
  const BeaconDecoder& decoder_;
  const WindowLimits& limits_;
  const WindowArchive& archive_;
  ChannelTable table_;
  const Orbit* orbit_ = nullptr;
  std::optional<Geodetic> station_;
  std::string stationName_;
  QPointer<PassesDialog> dialog_;
  RecordStations fileStations_;
  std::uint64_t fileStationsTable_ = 0;
  std::int64_t lastBeaconAt_ = 0;  // when a live session's last beacon came (UTC seconds)
};

}  // namespace vormak
