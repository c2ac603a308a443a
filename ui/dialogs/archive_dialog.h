#pragma once

#include <QDialog>

#include "ui/platform/platform_services.h"

class QLabel;
class QLineEdit;

namespace vormak {

// "Open Mission Archive": the archive and the reception times to load
// (UTC, any beginning of YYYY-MM-DD HH:MM:SS; empty: no bound), with quick
// choices; "New Mission Archive": the archive alone; "Fetch from SatNOGS
// DB": the archive to add to and the reception times to fetch (empty from:
// since the last fetch, empty to: now). OK is taken only with
// an archive name and times that read as times, and then only when the
// attempt works: otherwise the dialog says why and stays.
class ArchiveDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Purpose { Open, Create, Fetch };
  ArchiveDialog(Purpose purpose, const ArchiveRequest& proposed, ArchiveAttempt attempt,
                QWidget* parent = nullptr);
  ArchiveRequest Request() const;
  QString Problem() const;

  void accept() override;

  // The quick choices.
  void LastPass();
  void LastHours(int hours);
  void Everything();

 private:
  void Browse();
  void Say(const QString& problem);

  Purpose purpose_;
  ArchiveAttempt attempt_;
  QLineEdit* archive_;
  QLineEdit* from_;
  QLineEdit* to_;
  QLabel* problem_;
};

}  // namespace vormak
