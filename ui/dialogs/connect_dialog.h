#pragma once

#include <QDialog>

#include "ui/platform/platform_services.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vormak {

// "Connect to KISS Server": the server as HOST:PORT, the file the session
// is recorded to and whether its beacons are forwarded to SatNOGS DB or
// another SIDS server. OK is taken only with a usable server.
class ConnectDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ConnectDialog(const ConnectRequest& proposed, QWidget* parent = nullptr);
  ConnectRequest Request() const;

  void accept() override;

 private:
  void Browse();

  QLineEdit* server_;
  QLineEdit* recording_;
  QCheckBox* forward_;
  QLabel* problem_;
};

}  // namespace vormak
