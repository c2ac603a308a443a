/*
 * Builds the window's menu bar and turns a chosen item into a call on MenuCommands. The
 * constructor creates the items through Add and keeps pointers to those whose state changes later:
 * the axis items, Disconnect and the commands held back during a read. The recent-files and
 * chart-set submenus are created empty and handed out through accessors. ShowAxis and
 * SetCommandsEnabled then adjust check marks and enabled states without running a command.
 */
#include "ui/window/window_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vormak {

// The menu owns the action, while the connection has this object as its context and ends with it.
// The object name lets the item be found by a name that does not change with its caption.
QAction* WindowMenus::Add(QMenu* menu, const char* text, const char* name, const Command& command) {
  QAction* action = menu->addAction(text, this, command);
  action->setObjectName(name);
  return action;
}

// The handlers capture c by reference and run long after the constructor has returned, so the
// MenuCommands object must live as long as the items can be triggered. Being a child of the bar,
// this object is deleted with it.
WindowMenus::WindowMenus(QMenuBar* bar, MenuCommands& c) : QObject(bar) {
  // Access keys and the usual shortcuts; the captions read as before.
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("MnuFile");
  QAction* open = Add(file, "&Open Kissfile", "MenuFileOpen", [&c] { c.OpenKissFiles(); });
  open->setShortcut(QKeySequence::Open);
  QAction* openCsv = Add(file, "Open &SatNOGS CSV", "MnuOpenCSV", [&c] { c.OpenSatnogsFiles(); });
  openCsv->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  openRecent_ = file->addMenu("Open &Recent");
  openRecent_->setObjectName("MnuOpenRecent");
  QAction* openArchive =
      Add(file, "Open Mission &Archive\u2026", "MnuOpenArchive", [&c] { c.OpenMissionArchive(); });
  QAction* newArchive =
      Add(file, "&New Mission Archive\u2026", "MnuNewArchive", [&c] { c.NewMissionArchive(); });
  QAction* addToArchive =
      Add(file, "Add &Files to Archive\u2026", "MnuAddToArchive", [&c] { c.AddFilesToArchive(); });
  QAction* fetch =
      Add(file, "Fetch from SatNOGS &DB\u2026", "MnuFetchSatnogs", [&c] { c.FetchFromSatnogs(); });
  QAction* updateTle = Add(file, "&Update TLE", "MnuUpdateTle", [&c] { c.UpdateTle(); });
  QAction* saveChart = Add(file, "Save C&hart As\u2026", "MnuSaveChart", [&c] { c.SaveChartAs(); });
  Add(file, "Save &Pass Report\u2026", "MnuSavePassReport", [&c] { c.SavePassReport(); });
  Add(file, "Save &Map As\u2026", "MnuSaveMap", [&c] { c.SaveMapAs(); });
  QAction* connect =
      Add(file, "&Connect to KISS Server\u2026", "MnuConnect", [&c] { c.ConnectToServer(); });
  disconnect_ = Add(file, "&Disconnect", "MnuDisconnect", [&c] { c.Disconnect(); });
  // Nothing is connected at the start. This item is left out of disabledWhileReading_, so
  // SetCommandsEnabled does not touch it and its state is set through the Disconnect accessor.
  disconnect_->setEnabled(false);
  QAction* exit = Add(file, "E&xit", "MenuFileExit", [&c] { c.Exit(); });
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* tlm = bar->addMenu("&TLM File");
  tlm->setObjectName("MnuSettings");
  QAction* writeCsv = Add(tlm, "Write &CSV File", "WriteCSVFile", [&c] { c.WriteCsvFile(); });
  QAction* writeTlm = Add(tlm, "Write &TLM File", "WriteTLMFile", [&c] { c.WriteTlmFile(); });

  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("MnuEdit");
  QAction* limits = Add(edit, "Channel &Limits\u2026", "MnuLimits", [&c] { c.EditLimits(); });

  // The chart's axis: Ctrl+T goes through the three.
  QMenu* view = bar->addMenu("&View");
  view->setObjectName("MnuView");
  // Qt toggles a checkable item before its handler runs, so choosing the axis already shown would
  // clear its mark; ShowAxis puts it back. The handlers below hold copies of this lambda, since
  // the local one ends with the constructor.
  const auto choose = [this, &c](ChartData::Axis axis) {
    ShowAxis(axis);
    c.ChooseAxis(axis);
  };
  records_ = Add(view, "&Records", "MnuRecordAxis", [choose] { choose(ChartData::Axis::Records); });
  times_ = Add(view, "Reception &Time", "MnuTimeAxis", [choose] { choose(ChartData::Axis::Time); });
  onBoard_ =
      Add(view, "On-&board Time", "MnuObcAxis", [choose] { choose(ChartData::Axis::OnBoard); });
  QAction* next = Add(view, "Next A&xis", "MnuNextAxis", [this, choose] {
    // Steps from the axis shown last, wherever that was set: Records, Time, OnBoard, then Records
    // again.
    choose(axis_ == ChartData::Axis::Records ? ChartData::Axis::Time
           : axis_ == ChartData::Axis::Time  ? ChartData::Axis::OnBoard
                                             : ChartData::Axis::Records);
  });
  next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  // No action group makes these exclusive; ShowAxis does, by setting all three. They have to exist
  // and be checkable before it is called.
  for (QAction* axis : {records_, times_, onBoard_}) axis->setCheckable(true);
  ShowAxis(ChartData::Axis::Records);
  view->addSeparator();
  QAction* zoomIn = Add(view, "Zoom &In", "MnuZoomIn", [&c] { c.ZoomChart(1); });
  // On keyboards where plus is Shift and the equals key, the second shortcut zooms in without
  // Shift.
  zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
  QAction* zoomOut = Add(view, "Zoom &Out", "MnuZoomOut", [&c] { c.ZoomChart(-1); });
  zoomOut->setShortcut(QKeySequence(Qt::Key_Minus));
  Add(view, "Show A&ll", "MnuShowAll", [&c] { c.ZoomChart(0); });
  view->addSeparator();
  QAction* goTo = Add(view, "&Go to\u2026", "MnuGoTo", [&c] { c.GoTo(); });
  goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  QAction* alarms = Add(view, "&Alarms", "MnuAlarms", [&c] { c.ShowAlarms(); });
  alarms->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  QAction* passes = Add(view, "Pa&sses\u2026", "MnuPasses", [&c] { c.ShowPasses(); });
  passes->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  QAction* map = Add(view, "Ma&p", "MnuMap", [&c] { c.ShowMap(); });
  map->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
  QAction* messages = Add(view, "&Messages\u2026", "MnuMessages", [&c] { c.ShowMessages(); });
  messages->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));

  QMenu* chart = bar->addMenu("&Chart");
  chart->setObjectName("MnuChart");
  QAction* addChannel =
      Add(chart, "&Add Channel\u2026", "MnuAddChannel", [&c] { c.AddChartChannel(); });
  addChannel->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  QAction* removeChannel =
      Add(chart, "&Remove Channel\u2026", "MnuRemoveChannel", [&c] { c.RemoveChartChannel(); });
  removeChannel->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  Add(chart, "&One Channel", "MnuOneChannel", [&c] { c.ShowOneChannel(); });
  Add(chart, "Plot A&gainst\u2026", "MnuPlotAgainst", [&c] { c.PlotAgainst(); });
  Add(chart, "Compare &Passes\u2026", "MnuComparePasses", [&c] { c.ComparePasses(); });
  chart->addSeparator();
  chartSets_ = chart->addMenu("&Sets");
  chartSets_->setObjectName("MnuChartSets");
  Add(chart, "Sa&ve Set As\u2026", "MnuSaveSet", [&c] { c.SaveChartSet(); });
  Add(chart, "&Delete Set\u2026", "MnuDeleteSet", [&c] { c.DeleteChartSet(); });

  // This action sits directly on the bar and opens no menu.
  QAction* info = bar->addAction("&Info", this, [&c] { c.ShowInfo(); });
  info->setObjectName("MnuInfo");

  // A new command that could disturb a read belongs in this list, because items outside it stay
  // enabled. An item whose state also depends on something else does not fit here, since
  // SetCommandsEnabled(true) enables the whole list regardless.
  disabledWhileReading_ = {open,     openCsv,   openArchive, newArchive, addToArchive,
                           fetch,    updateTle, saveChart,   connect,    exit,
                           writeCsv, writeTlm,  limits};
}

// setChecked does not emit triggered, so a caller can bring the marks in line with the chart
// without ChooseAxis being called. axis_ is kept for the Next Axis item.
void WindowMenus::ShowAxis(ChartData::Axis axis) {
  axis_ = axis;
  records_->setChecked(axis == ChartData::Axis::Records);
  times_->setChecked(axis == ChartData::Axis::Time);
  onBoard_->setChecked(axis == ChartData::Axis::OnBoard);
}

void WindowMenus::SetCommandsEnabled(bool enabled) {
  for (QAction* action : disabledWhileReading_) action->setEnabled(enabled);
}

}  // namespace vormak
