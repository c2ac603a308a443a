#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace vormak {

// The platform services the window uses, each behind a small interface so
// that tests can stand in for them.

// The file dialogs: the chosen paths, or nothing when cancelled. `filter`
// is "Description (*.ext)|*.ext|..." pairs, as the menu commands give them.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Files to open, the dialog starting in `folder`.
  virtual std::optional<QStringList> ChooseFiles(QWidget* parent, const QString& filter,
                                                 const QString& folder) = 0;
  // A file to write, `suggested` proposed.
  virtual std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& filter,
                                                const QString& suggested) = 0;
};

// The busy mouse pointer while a file is read.
class BusyPointer {
 public:
  virtual ~BusyPointer() = default;
  virtual void Show() = 0;
  virtual void Restore() = 0;
};

// Message boxes: a message with an OK button and the information icon, a
// yes-or-no question, and a line of text asked for (nothing when cancelled).
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual void Inform(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual bool Ask(QWidget* parent, const QString& title, const QString& question) = 0;
  virtual std::optional<QString> AskText(QWidget* parent, const QString& title,
                                         const QString& label) = 0;
  // One of `items` chosen, by its index, `current` offered first; nothing
  // when cancelled.
  virtual std::optional<int> ChooseItem(QWidget* parent, const QString& title, const QString& label,
                                        const QStringList& items, int current = 0) = 0;
};

// How an outside program ended: its exit status, or why there is none.
struct ProgramEnd {
  std::optional<int> exitStatus;  // none: not found, or it crashed
  bool notFound = false;
};

// Runs an outside program without waiting for it, with its arguments as a
// list (never through a shell), and tells `finished` how it ended, as long
// as `context` lives.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  virtual void Start(const QString& program, const QStringList& arguments, QObject* context,
                     std::function<void(const ProgramEnd&)> finished) = 0;
};

// The dialog of "Connect to KISS Server...": the server as HOST:PORT and the
// recording (empty: none). Nothing when cancelled.
struct ConnectRequest {
  QString server;
  QString recording;
  bool forward = false;  // the beacons forwarded with SIDS (SIDS_URL)
};
class ConnectionChooser {
 public:
  virtual ~ConnectionChooser() = default;
  virtual std::optional<ConnectRequest> ChooseConnection(QWidget* parent,
                                                         const ConnectRequest& proposed) = 0;
};

// "Open Mission Archive…": the archive (a SQLite file or a postgresql://
// URI) and the reception times to load, each any beginning of
// "YYYY-MM-DD HH:MM:SS" UTC or empty for no bound.
struct ArchiveRequest {
  QString archive;
  QString from;
  QString to;
};
// Tries what the user asked for: why it did not work (the dialog shows it
// and stays), or nothing when it did (the dialog closes).
using ArchiveAttempt = std::function<std::optional<QString>(const ArchiveRequest&)>;
class ArchiveChooser {
 public:
  virtual ~ArchiveChooser() = default;
  // Asks for an archive and a range until `attempt` takes one or the user
  // cancels.
  virtual void ChooseArchive(QWidget* parent, const ArchiveRequest& proposed,
                             const ArchiveAttempt& attempt) = 0;
  // "New Mission Archive…": asks for a file or a URI alone, the same way.
  virtual void CreateArchive(QWidget* parent, const ArchiveRequest& proposed,
                             const ArchiveAttempt& attempt) = 0;
  // "Fetch from SatNOGS DB…": the archive to add to and the range to fetch
  // (empty from: since the last fetch), the same way.
  virtual void ChooseFetch(QWidget* parent, const ArchiveRequest& proposed,
                           const ArchiveAttempt& attempt) = 0;
};

// A desktop notification, as the desktop shows them.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Notify(const QString& title, const QString& body) = 0;
};

// Turns the filter text of the menu commands into the dialog's own form.
QStringList DialogNameFilters(const QString& filter);

}  // namespace vormak
