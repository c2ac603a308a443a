#pragma once

#include <QObject>
#include <functional>

#include "ui/chart/chart_data.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vormak {

// What the menus' items do: the window's commands.
class MenuCommands {
 public:
  virtual ~MenuCommands() = default;
  virtual void OpenKissFiles() = 0;
  virtual void OpenSatnogsFiles() = 0;
  virtual void OpenMissionArchive() = 0;
  virtual void NewMissionArchive() = 0;
  virtual void AddFilesToArchive() = 0;
  virtual void FetchFromSatnogs() = 0;
  virtual void UpdateTle() = 0;
  virtual void SaveChartAs() = 0;
  virtual void SavePassReport() = 0;
  virtual void ConnectToServer() = 0;
  virtual void Disconnect() = 0;
  virtual void Exit() = 0;
  virtual void WriteCsvFile() = 0;
  virtual void WriteTlmFile() = 0;
  virtual void ChooseAxis(ChartData::Axis axis) = 0;
  virtual void ZoomChart(int steps) = 0;  // 1 in, -1 out, 0 all
  virtual void GoTo() = 0;
  virtual void EditLimits() = 0;
  virtual void ShowAlarms() = 0;
  virtual void ShowPasses() = 0;
  virtual void ShowMap() = 0;
  virtual void SaveMapAs() = 0;
  virtual void ShowMessages() = 0;
  virtual void ShowInfo() = 0;
  // Chart: channels added and taken off, sets, one channel against another,
  // passes compared.
  virtual void AddChartChannel() = 0;
  virtual void RemoveChartChannel() = 0;
  virtual void ShowOneChannel() = 0;
  virtual void SaveChartSet() = 0;
  virtual void DeleteChartSet() = 0;
  virtual void PlotAgainst() = 0;
  virtual void ComparePasses() = 0;
};

// The menu bar: what each item does is the window's; the menus hold the
// items, their access keys and shortcuts.
class WindowMenus : public QObject {
  Q_OBJECT

 public:
  using Command = std::function<void()>;
  WindowMenus(QMenuBar* bar, MenuCommands& commands);

  QMenu* OpenRecent() const { return openRecent_; }
  QMenu* ChartSets() const { return chartSets_; }
  QAction* Disconnect() const { return disconnect_; }
  // The axis item checked.
  void ShowAxis(ChartData::Axis axis);
  // While files are read only what cannot disturb the read stays enabled.
  void SetCommandsEnabled(bool enabled);

 private:
  QAction* Add(QMenu* menu, const char* text, const char* name, const Command& command);

  QMenu* openRecent_ = nullptr;
  QMenu* chartSets_ = nullptr;
  QAction* disconnect_ = nullptr;
  QAction* records_ = nullptr;
  QAction* times_ = nullptr;
  QAction* onBoard_ = nullptr;
  ChartData::Axis axis_ = ChartData::Axis::Records;
  std::vector<QAction*> disabledWhileReading_;
};

}  // namespace vormak
