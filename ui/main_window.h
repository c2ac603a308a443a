#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "decoding/beacon_decoder.h"
#include "decoding/record_view.h"
#include "export/atomic_write.h"
#include "export/csv_export.h"
#include "input/open_files.h"
#include "ui/platform_services.h"
#include "ui/recent_files.h"
#include "ui/settings_file.h"

class QAction;
class QButtonGroup;
class QCheckBox;

class QGroupBox;
class QMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QShortcut;

namespace vormak {

class TrendChart;
class LiveConnection;
class FormScaler;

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
};

// The main window: the channel grid with the record labels, the trend chart,
// the status line and record selector, and the menus. A thin shell over the
// core's record table, view model and readers.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(const WindowEnvironment& environment, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Sizes the window to fit `available`, the screen's free area: its natural
  // size when that fits, a smaller picture of the same form when not.
  void PlaceOn(const QRect& available);
  const FormScaler& Scaler() const { return *scaler_; }

  // The menu commands.
  void OpenKissFiles();     // "Open Kissfile"
  void OpenSatnogsFiles();  // "Open SatNOGS CSV"
  // Files named on the command line or dropped on the window: a name ending
  // in ".csv" is a SatNOGS export, any other a KISS log.
  void OpenFiles(const QStringList& paths);

  // "Connect to KISS Server…": asks for a server and a recording, then
  // connects as Connect does.
  void ConnectToServer();
  // Ends any session, empties the table as an open command does and decodes
  // live from the server; the recording (if any) becomes the current input.
  void Connect(const ConnectRequest& request);
  void Disconnect();  // "Disconnect"
  const LiveConnection* Live() const { return live_.get(); }
  // A new recording, vormak-YYYYMMDD-HHMMSS.kss, in the folder of the last
  // one, else in the documents folder.
  QString ProposedRecording() const;

  void WriteCsvFile();    // "Write CSV File"
  void WriteTlmFile();    // "Write TLM File"
  void TakeScreenshot();  // the "S" button
  void SaveChartAs();     // "Save Chart As…"
  void ShowInfo();        // "Info"

  void SelectChannel(int index);
  void ShowPosition();
  void DrawChart(int channel);

  // State for the commands and for tests.
  const QString& CurrentInput() const { return currentInput_; }
  const QString& ImagePath() const { return imagePath_; }
  int SelectedChannel() const { return selectedChannel_; }
  const QStringList& List3() const { return list3_; }
  const BeaconDecoder& Decoder() const { return decoder_; }
  const RecordView& View() const { return view_; }
  bool Loading() const { return loading_; }
  TrendChart* Chart() const { return chart_; }
  QDialog* InfoBox() const { return info_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class LoadProgress;
  friend class LoadProgress;
  class LiveUpdates;
  friend class LiveUpdates;

  void BuildWidgets();
  void BuildMenus();
  void InitChannels();
  void ReadSettings();
  void OpenInputFiles(const QString& filter, InputFormat reader);
  void Load(const QStringList& paths, std::optional<InputFormat> reader);
  void SetCommandsEnabled(bool enabled);
  void ShowRecord();
  void FitValueBox(int channel);
  void FitPositionBox();
  void MoveSelector(int position);
  QString DescribeRecord(int record) const;
  ChannelTexts GridCaptions() const;
  ChannelTexts GridUnits() const;
  void WriteExport(const char* extension, const std::function<void(const PieceWriter&)>& content);
  void RememberSettings(const std::vector<std::pair<std::string, std::string>>& values);
  std::vector<RecentSet> RecentSets() const;
  void RememberOpened(const QStringList& paths, std::optional<InputFormat> reader);
  void FillRecentMenu();
  QString DialogFolder() const;
  bool EndLiveSession();  // false when the recording failed
  void RefreshLive();
  void ShowLiveStatus();

  WindowEnvironment environment_;
  BeaconDecoder decoder_;
  RecordView view_;
  QString currentInput_;
  QString imagePath_;
  int selectedChannel_ = 0;
  QStringList list3_;
  WindowSettings settings_;
  std::unique_ptr<LiveUpdates> liveUpdates_;
  std::unique_ptr<LiveConnection> live_;
  QTimer liveRefresh_;
  std::string lastBeaconTime_;
  bool loading_ = false;
  bool closeAfterLoad_ = false;

  QWidget* client_ = nullptr;
  FormScaler* scaler_ = nullptr;
  std::array<QRadioButton*, kChannelCount> option1_{};
  std::array<QLineEdit*, kChannelCount> text1_{};
  std::array<QLabel*, kChannelCount> label2_{};
  QButtonGroup* channelButtons_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  QGroupBox* frame2_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label3_ = nullptr;
  QLabel* label4_ = nullptr;
  QLabel* label5_ = nullptr;
  QLabel* label6_ = nullptr;
  QLabel* label7_ = nullptr;
  TrendChart* chart_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLineEdit* text4_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QScrollBar* hScroll1_ = nullptr;
  QAction* menuFileOpen_ = nullptr;
  QAction* mnuOpenCsv_ = nullptr;
  QAction* menuFileExit_ = nullptr;
  QMenu* openRecent_ = nullptr;
  QAction* saveChart_ = nullptr;
  QAction* mnuConnect_ = nullptr;
  QAction* mnuDisconnect_ = nullptr;
  QAction* writeCsvFile_ = nullptr;
  QAction* writeTlmFile_ = nullptr;
  QAction* mnuInfo_ = nullptr;
  QPushButton* cancelRead_ = nullptr;
  QShortcut* stopShortcut_ = nullptr;
  bool stopRequested_ = false;
  QPointer<QDialog> info_;
};

}  // namespace vormak
