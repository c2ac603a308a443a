#pragma once

#include <QDialog>

#include "ui/platform_services.h"

class QLabel;
class QLineEdit;

namespace vormak {

// "Open Mission Archive": the archive and the reception times to load
// (UTC, any beginning of YYYY-MM-DD HH:MM:SS; empty: no bound), with quick
// choices. OK is taken only with an archive name and times that read as
// times.
class ArchiveDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ArchiveDialog(const ArchiveRequest& proposed, QWidget* parent = nullptr);
  ArchiveRequest Request() const;

  void accept() override;

  // The quick choices.
  void LastPass();
  void LastHours(int hours);
  void Everything();

 private:
  void Browse();
  void Say(const QString& problem);

  QLineEdit* archive_;
  QLineEdit* from_;
  QLineEdit* to_;
  QLabel* problem_;
};

}  // namespace vormak
