#pragma once

#include <QPointer>
#include <functional>

#include "ui/common/limit_files.h"
#include "ui/dialogs/limit_dialogs.h"

class QDialog;
class QWidget;

namespace vormak {

// The window's limits, with the dialogs that edit them and list their alarms.
class WindowLimits : public LimitFiles {
 public:
  using LimitFiles::LimitFiles;

  // Edit > "Channel Limits…", then `changed` once limits were saved.
  void OpenEditor(QWidget* parent, std::function<void()> changed);
  // View > "Alarms": the table's alarms; choosing one calls `choose`.
  void OpenAlarms(QWidget* parent, const BeaconDecoder& decoder, char decimalSeparator,
                  std::function<void(int record, int channel)> choose);
  QDialog* Editor() const { return editor_; }
  QDialog* AlarmsList() const { return alarms_; }

 private:
  QPointer<QDialog> editor_;
  QPointer<QDialog> alarms_;
};

}  // namespace vormak
