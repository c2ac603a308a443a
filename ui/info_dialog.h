#pragma once

#include <QDialog>

namespace vormak {

// The version line: "Version 0.2    (09 Jan 2019)".
QString VersionLine();

// The about box: title, credits, call sign, version, addresses, a picture
// and the disclaimer. Modeless; the window keeps at most one.
class InfoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit InfoDialog(QWidget* parent = nullptr);
};

}  // namespace vormak
