/*
 * Implements the window's platform services with modal Qt dialogs, a wait cursor and a detached
 * program start. The file choosers share DialogNameFilters to translate the filter text, and the
 * choosers answer a cancel with an empty optional.
 */
#include "ui/qt_platform_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include "ui/connect_dialog.h"

namespace vormak {

QStringList DialogNameFilters(const QString& filter) {
  // "Log Files (*.kss)|*.kss|All Files (*.*)|*.*": the descriptions carry
  // their patterns already; "*.*" means every file here.
  const QStringList parts = filter.split('|');
  QStringList filters;
  // Takes the parts in pairs and keeps the first of each; a last part without a partner is
  // dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    description.replace("(*.*)", "(*)");
    filters << description;
  }
  return filters;
}

std::optional<QStringList> QtFileChooser::ChooseFiles(QWidget* parent, const QString& filter,
                                                      const QString& folder) {
  QFileDialog dialog(parent, QString(), folder);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(DialogNameFilters(filter));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

std::optional<QString> QtFileChooser::ChooseSaveFile(QWidget* parent, const QString& filter,
                                                     const QString& suggested) {
  QFileDialog dialog(parent, QString(), suggested);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(DialogNameFilters(filter));
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  QString path = dialog.selectedFiles().first();
  // A name without its extension takes the one of the chosen kind.
  const QString pattern = dialog.selectedNameFilter().section("*.", 1).section(')', 0, 0);
  // With "Log Files (*.kss)" chosen, "pass" becomes "pass.kss"; "All Files (*)" holds no "*." and
  // adds nothing. The overwrite question has to use this final path, not the one typed in the
  // dialog.
  if (QFileInfo(path).suffix().isEmpty() && !pattern.isEmpty()) path += "." + pattern;
  return path;
}

// Qt stacks override cursors, so every Show must be matched by one Restore.
void QtBusyPointer::Show() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void QtBusyPointer::Restore() { QApplication::restoreOverrideCursor(); }

void QtMessageBoxes::Inform(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

std::optional<ConnectRequest> QtConnectionChooser::ChooseConnection(
    QWidget* parent, const ConnectRequest& proposed) {
  ConnectDialog dialog(proposed, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Request();
}

bool QtProgramStarter::StartDetached(const QString& program, const QStringList& arguments) {
  // The result tells only whether the program started. It runs on independently of this
  // application, and its exit status is not reported.
  return QProcess::startDetached(program, arguments);
}

}  // namespace vormak
