/*
 * Keeps the list of recently opened file sets and turns it into menu entries that open them again.
 * The settings hold the only copy: Remember puts a new set into them, writes them out and calls
 * Fill, which rebuilds the menu by decoding the same lines. A chosen entry hands its paths and
 * input format to the callback given at construction.
 */
#include "ui/window/recent_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "ui/common/qt_text.h"
#include "ui/settings/user_settings.h"

namespace vormak {

// The menu is the parent, so this object goes when the menu does. The settings are held by
// reference and must outlive it.
RecentMenu::RecentMenu(QMenu* menu, UserSettings& settings, QString documentsFolder, Opener open)
    : QObject(menu),
      menu_(menu),
      settings_(settings),
      documentsFolder_(std::move(documentsFolder)),
      open_(std::move(open)) {
  menu_->setToolTipsVisible(true);  // where each set's files are
}

std::vector<RecentSet> RecentMenu::Sets() const {
  std::vector<RecentSet> sets;
  for (const std::string& line : settings_.Get().recent) {
    // A line that cannot be decoded is skipped, and the next Remember drops it from the settings.
    if (std::optional<RecentSet> set = DecodeRecentSet(line)) sets.push_back(std::move(*set));
  }
  return sets;
}

void RecentMenu::Remember(const QStringList& paths, std::optional<InputFormat> reader) {
  RecentSet opened;
  // No format given is kept as "name", which Fill turns back into no format.
  opened.reader = !reader ? "name" : *reader == InputFormat::KissLog ? "kiss" : "satnogs";
  for (const QString& path : paths)
    opened.paths.push_back(ToPath(QFileInfo(path).absoluteFilePath()));
  // Built before recent is cleared below, because Sets() reads that list.
  const std::vector<RecentSet> sets = WithRecent(Sets(), opened);
  std::vector<std::pair<std::string, std::string>> values;
  WindowSettings& settings = settings_.Edit();
  settings.recent.clear();
  for (std::size_t i = 0; i < sets.size(); ++i) {
    settings.recent.push_back(EncodeRecentSet(sets[i]));
    // Keys count from 1: two sets give RECENT_1 and RECENT_2.
    values.emplace_back("RECENT_" + std::to_string(i + 1), settings.recent.back());
  }
  // The folder of the last path, so paths must not be empty: /data/a.kss gives /data.
  settings.lastFolder = ToPath(QFileInfo(FromPath(opened.paths.back())).absolutePath());
  values.emplace_back("LAST_FOLDER", settings.lastFolder);
  settings_.Remember(values);
  Fill();
}

void RecentMenu::Fill() {
  menu_->clear();
  for (const RecentSet& set : Sets()) {
    QAction* action = menu_->addAction(FromPath(RecentSetLabel(set)));
    QStringList paths;
    for (const std::string& path : set.paths) paths << FromPath(path);
    action->setToolTip(FromPath(RecentSetToolTip(set)));
    const std::optional<InputFormat> reader =
        set.reader == "kiss"      ? std::optional(InputFormat::KissLog)
        : set.reader == "satnogs" ? std::optional(InputFormat::SatnogsExport)
                                  : std::nullopt;
    connect(action, &QAction::triggered, this, [this, paths, reader] { open_(paths, reader); });
  }
  menu_->setEnabled(!menu_->isEmpty());
}

void RecentMenu::SetEnabled(bool enabled) { menu_->setEnabled(enabled && !menu_->isEmpty()); }

QString RecentMenu::DialogFolder() const {
  const QString last = FromPath(settings_.Get().lastFolder);
  return !last.isEmpty() && QFileInfo(last).isDir() ? last : documentsFolder_;
}

}  // namespace vormak
