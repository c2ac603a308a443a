/*
 * Declares the Qt versions of the platform interfaces. None of the classes has a data member, so
 * nothing is carried from one call to the next here; what lasts longer, such as the cursor stack
 * or a running process, is kept by Qt.
 */
#pragma once

#include "ui/platform/platform_services.h"

namespace vormak {

// The real platform services, on Qt.
class QtFileChooser : public FileChooser {
 public:
  std::optional<QStringList> ChooseFiles(QWidget* parent, const QString& filter,
                                         const QString& folder) override;
  // Does not ask before an existing file is chosen; the caller has to. The path may come back with
  // an extension the user did not type.
  std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& filter,
                                        const QString& suggested) override;
};

// The calls come in pairs, one Restore for each Show.
class QtBusyPointer : public BusyPointer {
 public:
  void Show() override;
  void Restore() override;
};

class QtMessageBoxes : public MessageBoxes {
 public:
  void Inform(QWidget* parent, const QString& title, const QString& text) override;
  bool Ask(QWidget* parent, const QString& title, const QString& question) override;
  std::optional<QString> AskText(QWidget* parent, const QString& title,
                                 const QString& label) override;
  // The index counts from 0 in `items`.
  std::optional<int> ChooseItem(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& items, int current = 0) override;
};

class QtConnectionChooser : public ConnectionChooser {
 public:
  std::optional<ConnectRequest> ChooseConnection(QWidget* parent,
                                                 const ConnectRequest& proposed) override;
};

// The three calls open the same dialog and differ in the purpose they give it.
class QtArchiveChooser : public ArchiveChooser {
 public:
  void ChooseArchive(QWidget* parent, const ArchiveRequest& proposed,
                     const ArchiveAttempt& attempt) override;
  void ChooseFetch(QWidget* parent, const ArchiveRequest& proposed,
                   const ArchiveAttempt& attempt) override;
  void CreateArchive(QWidget* parent, const ArchiveRequest& proposed,
                     const ArchiveAttempt& attempt) override;
};

// Notifications over D-Bus, as the freedesktop desktops take them.
class QtNotifier : public Notifier {
 public:
  // Returns no result, so a caller cannot learn whether the notification was shown.
  void Notify(const QString& title, const QString& body) override;
};

// `finished` may run before Start returns, when the program is not found, or later from the event
// loop.
class QtProgramStarter : public ProgramStarter {
 public:
  void Start(const QString& program, const QStringList& arguments, QObject* context,
             std::function<void(const ProgramEnd&)> finished) override;
};

}  // namespace vormak
