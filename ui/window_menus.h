#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace vormak {

// The menu bar: what each item does is the window's; the menus hold the
// items, their access keys and shortcuts.
class WindowMenus : public QObject {
  Q_OBJECT

 public:
  using Command = std::function<void()>;
  struct Commands {
    Command openKiss, openSatnogs, saveChart, connect, disconnect, exit;
    Command writeCsv, writeTlm, info;
    std::function<void(bool time)> chooseAxis;
    Command zoomIn, zoomOut, showAll, goTo;
    Command openArchive, addToArchive;
  };
  WindowMenus(QMenuBar* bar, const Commands& commands);

  QMenu* OpenRecent() const { return openRecent_; }
  QAction* Disconnect() const { return disconnect_; }
  // The axis item checked: reception time, or records.
  void ShowAxis(bool time);
  // While files are read only what cannot disturb the read stays enabled.
  void SetCommandsEnabled(bool enabled);

 private:
  QAction* Add(QMenu* menu, const char* text, const char* name, const Command& command);

  QMenu* openRecent_ = nullptr;
  QAction* disconnect_ = nullptr;
  QAction* records_ = nullptr;
  QAction* times_ = nullptr;
  std::vector<QAction*> disabledWhileReading_;
};

}  // namespace vormak
