#pragma once

#include <QDialog>
#include <QPointer>

namespace vormak {

// The version line: "Version 0.2    (09 Jan 2019)".
QString VersionLine();

// The about box: title, credits, call sign, version, addresses, a picture
// and the disclaimer. Modeless; the window keeps at most one.
class InfoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit InfoDialog(QWidget* parent = nullptr);

  // Shows the one kept in `shown`, making it first when there is none.
  static void ShowOne(QPointer<QDialog>& shown, QWidget* parent);
};

}  // namespace vormak
