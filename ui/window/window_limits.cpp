/*
 * Opens the limits editor and the alarm list as dialogs that delete themselves on closing, each
 * tracked by a QPointer that then turns null.
 */
#include "ui/window/window_limits.h"

#include "ui/dialogs/limit_dialogs.h"

namespace vormak {

void WindowLimits::OpenEditor(QWidget* parent, std::function<void()> changed) {
  // One editor at a time: with one open, the new parent and callback are dropped.
  if (editor_) {
    editor_->raise();
    return;
  }
  auto* dialog = new LimitsDialog(
      limits_, table_, [this](const std::vector<LimitChange>& changes) { return Save(changes); },
      parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::accepted, dialog, [changed] { changed(); });
  editor_ = dialog;
  dialog->open();
}

void WindowLimits::OpenAlarms(QWidget* parent, const BeaconDecoder& decoder, char decimalSeparator,
                              std::function<void(int record, int channel)> choose) {
  // The list is built once from the current alarms, so an open one is replaced.
  if (alarms_) alarms_->close();
  auto* dialog = new AlarmsDialog(Alarms(decoder), decoder, decimalSeparator, std::move(choose),
                                  parent, table_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  alarms_ = dialog;
  dialog->show();
}

}  // namespace vormak
