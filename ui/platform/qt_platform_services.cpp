/*
 * Carries out the window's platform services with Qt's dialogs, the application cursor, the D-Bus
 * session bus and QProcess. The dialogs block their caller until the user answers; those that
 * return an optional leave it empty on cancel, while the archive dialogs hand their outcome to the
 * caller's `attempt`. Notifications and outside programs are started without waiting. A program's
 * end reaches the caller through a callback.
 */
#include "ui/platform/qt_platform_services.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include "ui/dialogs/archive_dialog.h"
#include "ui/dialogs/connect_dialog.h"

namespace vormak {

// Keeps the first part of each pair: the example below gives "Log Files (*.kss)" and "All Files
// (*)".
QStringList DialogNameFilters(const QString& filter) {
  // "Log Files (*.kss)|*.kss|All Files (*.*)|*.*": the descriptions carry
  // their patterns already; "*.*" means every file here.
  const QStringList parts = filter.split('|');
  QStringList filters;
  // Steps over whole pairs, so a last description without its pattern is left out, and an empty
  // filter gives an empty list.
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
  // ExistingFiles lets the user pick several files, so the list may hold more than one path.
  return dialog.selectedFiles();
}

std::optional<QString> QtFileChooser::ChooseSaveFile(QWidget* parent, const QString& filter,
                                                     const QString& suggested) {
  QFileDialog dialog(parent, QString(), suggested);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the window asks itself
  dialog.setNameFilters(DialogNameFilters(filter));
  dialog.selectFile(suggested);
  // The list is tested as well, since first() below needs an entry.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  QString path = dialog.selectedFiles().first();
  // A name without its extension takes the one of the chosen kind.
  const QString pattern = dialog.selectedNameFilter().section("*.", 1).section(')', 0, 0);
  // With "Log Files (*.kss)" chosen the pattern is "kss", so "pass" becomes "pass.kss" and
  // "pass.txt" stays. "All Files (*)" has no "*." in it, which leaves the pattern empty and the
  // name as typed.
  if (QFileInfo(path).suffix().isEmpty() && !pattern.isEmpty()) path += "." + pattern;
  return path;
}

// Qt stacks override cursors, so each Show needs its own Restore before the ordinary pointer
// returns.
void QtBusyPointer::Show() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void QtBusyPointer::Restore() { QApplication::restoreOverrideCursor(); }

void QtMessageBoxes::Inform(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

// No is the default button, so pressing Enter at once declines; only Yes gives true.
bool QtMessageBoxes::Ask(QWidget* parent, const QString& title, const QString& question) {
  return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtMessageBoxes::AskText(QWidget* parent, const QString& title,
                                               const QString& label) {
  bool ok = false;
  // `ok` tells an empty text that was confirmed from a cancelled dialog; the text alone could not.
  const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, {}, &ok);
  if (!ok) return std::nullopt;
  return text;
}

std::optional<int> QtMessageBoxes::ChooseItem(QWidget* parent, const QString& title,
                                              const QString& label, const QStringList& items,
                                              int current) {
  bool ok = false;
  // The dialog returns the chosen text, not its place, so the index is looked up afterwards. The
  // texts in `items` must therefore differ from one another. The `false` keeps the user from
  // typing a text of their own.
  const QString item = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
  if (!ok) return std::nullopt;
  const auto index = items.indexOf(item);
  if (index < 0) return std::nullopt;
  return static_cast<int>(index);
}

std::optional<ConnectRequest> QtConnectionChooser::ChooseConnection(
    QWidget* parent, const ConnectRequest& proposed) {
  ConnectDialog dialog(proposed, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Request();
}

// The result of exec() is not needed: what the user asked for has already gone through `attempt`.
void QtArchiveChooser::ChooseArchive(QWidget* parent, const ArchiveRequest& proposed,
                                     const ArchiveAttempt& attempt) {
  ArchiveDialog dialog(ArchiveDialog::Purpose::Open, proposed, attempt, parent);
  dialog.exec();
}

void QtArchiveChooser::ChooseFetch(QWidget* parent, const ArchiveRequest& proposed,
                                   const ArchiveAttempt& attempt) {
  ArchiveDialog dialog(ArchiveDialog::Purpose::Fetch, proposed, attempt, parent);
  dialog.exec();
}

void QtArchiveChooser::CreateArchive(QWidget* parent, const ArchiveRequest& proposed,
                                     const ArchiveAttempt& attempt) {
  ArchiveDialog dialog(ArchiveDialog::Purpose::Create, proposed, attempt, parent);
  dialog.exec();
}

void QtNotifier::Notify(const QString& title, const QString& body) {
  // Sent, not waited for, and without asking the bus what the service offers
  // first: a desktop without notifications changes nothing.
  QDBusMessage notify = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
  // The notification service fixes the order and the types: program name, id of a notification to
  // replace (an unsigned 0 for a new one), icon, title, body, actions, hints and timeout, where -1
  // leaves the time to the desktop.
  notify << QString("vormak-decoder") << 0u << QString("vormak-decoder") << title << body
         << QStringList() << QVariantMap() << -1;
  QDBusConnection::sessionBus().send(notify);
}

void QtProgramStarter::Start(const QString& program, const QStringList& arguments, QObject* context,
                             std::function<void(const ProgramEnd&)> finished) {
  const QString found = QStandardPaths::findExecutable(program);
  // Here `finished` runs before Start returns, so the caller must have its state ready before
  // calling.
  if (found.isEmpty()) {
    finished({std::nullopt, true});
    return;
  }
  // Has no parent: it outlives this call and is deleted by the connections below.
  auto* process = new QProcess;
  process->setProgram(found);
  process->setArguments(arguments);
  // The program's output goes straight to this program's own output and error streams; nothing is
  // collected here.
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(
      process, &QProcess::finished, context,
      [process, finished](int code, QProcess::ExitStatus status) {
        // The code means something only after a normal exit. An exit with 3 reports 3; a crash
        // reports no status with `notFound` false.
        finished({status == QProcess::NormalExit ? std::optional(code) : std::nullopt, false});
      });
  // A program that fails to start gives no finished signal, so it is reported here, as not found.
  // Other errors are passed over: a crash also emits finished, and would otherwise be reported
  // twice.
  QObject::connect(process, &QProcess::errorOccurred, context,
                   [process, finished](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart) finished({std::nullopt, true});
                   });
  // The process object goes when the program has ended, whoever listens.
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  // Deletes a process that never started. The receiver is the process itself and not `context`, so
  // this still happens once `context` is gone.
  QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) process->deleteLater();
  });
  // Started last, with every connection in place, so that an early failure is not missed.
  process->start();
}

}  // namespace vormak
