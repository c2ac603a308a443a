#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <optional>

#include "decoding/beacon_decoder.h"
#include "decoding/record_view.h"
#include "export/csv_export.h"
#include "input/open_files.h"
#include "ui/platform_services.h"

class QAction;
class QButtonGroup;
class QCheckBox;

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace vormak {

class TrendChart;

// What the window needs from the platform; the services are not owned.
struct WindowEnvironment {
  QString programFolder;  // holds conf.ini; the default screenshot folder
  FileChooser* fileChooser = nullptr;
  BusyPointer* busyPointer = nullptr;
  MessageBoxes* messageBoxes = nullptr;
  ProgramStarter* programStarter = nullptr;
};

// The main window: the channel grid with the record labels, the trend chart,
// the status line and record selector, and the menus. A thin shell over the
// core's record table, view model and readers.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(const WindowEnvironment& environment, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The menu commands.
  void OpenKissFiles();     // "Open Kissfile"
  void OpenSatnogsFiles();  // "Open SatNOGS CSV"
  // Files named on the command line or dropped on the window: a name ending
  // in ".csv" is a SatNOGS export, any other a KISS log.
  void OpenFiles(const QStringList& paths);

  void WriteCsvFile();    // "Write CSV File"
  void WriteTlmFile();    // "Write TLM File"
  void TakeScreenshot();  // the "S" button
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

  void BuildWidgets();
  void BuildMenus();
  void InitChannels();
  void ReadSettings();
  void OpenInputFiles(const QString& filter, InputFormat reader);
  void Load(const QStringList& paths, std::optional<InputFormat> reader);
  void SetCommandsEnabled(bool enabled);
  void ShowRecord();
  void MoveSelector(int position);
  QString DescribeRecord(int record) const;
  ChannelTexts GridCaptions() const;
  ChannelTexts GridUnits() const;
  void WriteExport(const char* extension, const std::string& content);

  WindowEnvironment environment_;
  BeaconDecoder decoder_;
  RecordView view_;
  QString currentInput_;
  QString imagePath_;
  int selectedChannel_ = 0;
  QStringList list3_;
  bool loading_ = false;
  bool closeAfterLoad_ = false;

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
  QAction* writeCsvFile_ = nullptr;
  QAction* writeTlmFile_ = nullptr;
  QAction* mnuInfo_ = nullptr;
  QPointer<QDialog> info_;
};

}  // namespace vormak
