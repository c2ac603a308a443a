#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "input/open_files.h"
#include "ui/settings/recent_files.h"

class QMenu;

namespace vormak {

class UserSettings;

// File > "Open Recent" and the folder the file dialogs start in, both kept
// in the user's conf.ini.
class RecentMenu : public QObject {
  Q_OBJECT

 public:
  using Opener = std::function<void(const QStringList&, std::optional<InputFormat>)>;
  RecentMenu(QMenu* menu, UserSettings& settings, QString documentsFolder, Opener open);

  // The sets as conf.ini lists them.
  void Fill();
  // A set just opened goes first.
  void Remember(const QStringList& paths, std::optional<InputFormat> reader);
  // The folder of the last file opened, else the documents folder.
  QString DialogFolder() const;
  void SetEnabled(bool enabled);

 private:
  std::vector<RecentSet> Sets() const;

  QMenu* menu_;
  UserSettings& settings_;
  QString documentsFolder_;
  Opener open_;
};

}  // namespace vormak
