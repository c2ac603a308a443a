#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include "decoding/beacon_decoder.h"
#include "decoding/record_view.h"
#include "input/open_files.h"
#include "ui/chart/chart_channels.h"
#include "ui/platform/platform_services.h"
#include "ui/window/live_controller.h"
#include "ui/window/window_archive.h"
#include "ui/window/window_menus.h"

namespace vormak {

class BottomRow;
class MapView;
struct Coastlines;
class ChannelGrid;
class ChartFrame;
class ChartSaving;
class FormScaler;
class LiveConnection;
class MessageLog;
class RecentMenu;
class Screenshot;
class TableExports;
class TrendChart;
class UserSettings;
class WindowLimits;
class DerivedBoxes;
class WindowPasses;
class DerivedFiles;

// What the window needs from the platform; the services are not owned.
struct WindowEnvironment {
  QString programFolder;  // holds conf.ini; the default screenshot folder
  FileChooser* fileChooser = nullptr;
  BusyPointer* busyPointer = nullptr;
  MessageBoxes* messageBoxes = nullptr;
  ProgramStarter* programStarter = nullptr;
  ConnectionChooser* connectionChooser = nullptr;
  // The user's own conf.ini lives here, where the window also keeps what it
  // remembers; empty: nothing is remembered.
  QString settingsFolder;
  QString documentsFolder;  // the first recording goes here
  QString picturesFolder;   // pictures go here without IMAGE_PATH
  ArchiveChooser* archiveChooser = nullptr;
  Notifier* notifier = nullptr;  // live alarms while the window is not active
  QString tleFile = {};          // --tle: the element sets instead of TLE_FILE
};

// The main window: the channel grid with the record labels, the trend chart,
// the status line and record selector, and the menus. It owns the record
// table and the view and wires the parts that show and use them; each part
// is a class of its own.
class MainWindow : public QMainWindow, public MenuCommands, private TableLoads {
  Q_OBJECT

 public:
  explicit MainWindow(const WindowEnvironment& environment, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Sizes the window to fit `available`, the screen's free area: its natural
  // size when that fits, a smaller picture of the same form when not.
  void PlaceOn(const QRect& available);
  const FormScaler& Scaler() const { return *scaler_; }

  // The menu commands.
  void OpenKissFiles() override;     // "Open Kissfile"
  void OpenSatnogsFiles() override;  // "Open SatNOGS CSV"
  // Files named on the command line or dropped on the window: a name ending
  // in ".csv" is a SatNOGS export, any other a KISS log.
  void OpenFiles(const QStringList& paths);

  // "Connect to KISS Server…": asks for a server and a recording, then
  // connects as Connect does.
  void ConnectToServer() override;
  // Ends any session, empties the table as an open command does and decodes
  // live from the server; the recording (if any) becomes the current input.
  void Connect(const ConnectRequest& request);
  void Disconnect() override;  // "Disconnect"
  const LiveConnection* Live() const;
  // A new recording, vormak-YYYYMMDD-HHMMSS.kss, in the folder of the last
  // one, else in the documents folder.
  QString ProposedRecording() const;

  // "Open Mission Archive…": asks for an archive and a range, `proposed`
  // filled in, and loads the range into the table.
  void OpenArchive(const ArchiveRequest& proposed);
  void LoadArchive(const ArchiveRequest& request);
  void OpenMissionArchive() override { OpenArchive({}); }
  void NewMissionArchive() override;  // "New Mission Archive…"
  void AddFilesToArchive() override;  // "Add Files to Archive…"
  void FetchFromSatnogs() override;   // "Fetch from SatNOGS DB…"
  // "Update TLE": the satellite's current set fetched in the background and
  // appended to TLE_FILE when its epoch is new; `quiet`: at start, said in
  // the message log only.
  void UpdateTle() override { FetchCurrentSet(false); }
  void FetchCurrentSet(bool quiet);
  // Whether the newest set of TLE_FILE is older than three days.
  bool OrbitIsOld() const;
  const WindowArchive& Archive() const { return *archive_; }

  void WriteCsvFile() override;                    // "Write CSV File"
  void WriteTlmFile() override;                    // "Write TLM File"
  void TakeScreenshot();                           // the "S" button
  void SaveChartAs() override;                     // "Save Chart As…"
  void ShowInfo() override;                        // "Info"
  void ChooseAxis(ChartData::Axis axis) override;  // View > Records, Reception or On-board Time
  void ZoomChart(int steps) override;
  void GoTo() override;        // View > Go to…
  void EditLimits() override;  // Edit > Channel Limits…
  void ShowAlarms() override;  // View > Alarms
  void ShowPasses() override;  // View > Passes…
  void ShowMap() override;     // View > Map
  void SaveMapAs() override;   // File > Save Map As…
  // The open map again: the records in the chart's view, the selected
  // channel and record.
  void RefreshMap();
  MapView* Map() const { return map_; }
  void SavePassReport() override;  // File > Save Pass Report…
  void ShowMessages() override;    // View > Messages…
  // Chart: a channel added or taken off (Ctrl+click or Ctrl+Space on its
  // button does the same), one channel again, sets.
  void AddChartChannel() override;
  void RemoveChartChannel() override;
  void ShowOneChannel() override;
  void SaveChartSet() override;
  void DeleteChartSet() override;
  void PlotAgainst() override;    // Chart > Plot Against…
  void ComparePasses() override;  // Chart > Compare Passes…
  void ToggleChartChannel(int channel);
  void ShowChartSet(const ChartSet& set);
  const std::vector<int>& ChartChannels() const;
  const MessageLog& Messages() const { return *messages_; }
  QDialog* MessagesList() const { return messagesDialog_; }
  const WindowLimits& Limits() const { return *limits_; }
  void Exit() override;

  void SelectChannel(int index);
  void ShowPosition();
  void DrawChart(int channel);

  // State for the commands and for tests.
  const QString& CurrentInput() const { return currentInput_; }
  const QString& ImagePath() const { return imagePath_; }
  int SelectedChannel() const { return selectedChannel_; }
  const QStringList& InputFiles() const { return inputFiles_; }
  const BeaconDecoder& Decoder() const { return decoder_; }
  const RecordView& View() const { return view_; }
  bool Loading() const { return loading_; }
  TrendChart* Chart() const;
  QDialog* InfoBox() const { return info_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The record the window selects a channel of after a load.
  static constexpr int kChannelAfterLoad = 5;
  void BuildForm();
  // What a live session asks of the window.
  LiveController::Hooks LiveHooks();
  void ApplySettings();
  void InitChannels();
  void EmptyTable();
  void OpenInputFiles(const QString& filter, InputFormat reader);
  void Load(const QStringList& paths, std::optional<InputFormat> reader);
  void SetCommandsEnabled(bool enabled);
  void ShowTableAfterLoad();
  // Around every load: false while one runs; the commands disabled and
  // enabled again. Only a load that found beacons replaces the table (and
  // ends a live session).
  bool BeginLoad() override;
  bool MayReplaceTable(const QString& shown) override;
  void ReplaceTable(BeaconDecoder&& table, const QString& currentInput,
                    const std::vector<int>& recordsAfterFiles = {}) override;
  void EndLoad() override;
  void MoveSelector(int position);
  void ChannelClicked(int channel);
  void FillChartSets();
  // The pass list again, for an open Passes dialog.
  void RefreshPasses();
  // The derived channels' boxes under the grid, the form lengthened for them.
  void PlaceDerivedBoxes(const ChannelTable& channels);
  // A channel's caption, and with its unit: "Battery Power (W)".
  QString CaptionOf(int channel) const;
  QString CaptionWithUnitOf(int channel) const;
  // Where Write CSV and Write TLM put their file; empty without an input.
  std::string ExportPath(const char* extension) const;
  // An answer to one action is said until the next action.
  void ClearStaleReply();

  WindowEnvironment environment_;
  BeaconDecoder decoder_;
  RecordView view_;
  QString currentInput_;
  QString imagePath_;
  int selectedChannel_ = 0;
  QStringList inputFiles_;
  bool loading_ = false;
  bool closeAfterLoad_ = false;

  std::unique_ptr<UserSettings> settings_;
  QWidget* form_ = nullptr;
  FormScaler* scaler_ = nullptr;
  ChannelGrid* grid_ = nullptr;
  DerivedBoxes* derivedBoxes_ = nullptr;
  ChartFrame* chartFrame_ = nullptr;
  BottomRow* row_ = nullptr;
  WindowMenus* menus_ = nullptr;
  RecentMenu* recent_ = nullptr;
  LiveController* live_ = nullptr;
  Screenshot* screenshot_ = nullptr;
  std::unique_ptr<TableExports> exports_;
  std::unique_ptr<ChartSaving> chartSaving_;
  std::unique_ptr<WindowArchive> archive_;
  std::unique_ptr<WindowLimits> limits_;
  std::unique_ptr<DerivedFiles> derived_;
  std::unique_ptr<Coastlines> land_;  // read when the map is first shown
  QPointer<QDialog> mapDialog_;
  MapView* map_ = nullptr;
  std::unique_ptr<WindowPasses> passes_;
  QPointer<QDialog> info_;
  MessageLog* messages_ = nullptr;
  QPointer<QDialog> messagesDialog_;
};

}  // namespace vormak
