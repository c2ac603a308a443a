/*
 * Lets the user edit a proposed connection and closes on OK only when the server text parses. The
 * constructor fills the fields from the proposal, Request() reads them back, and accept() parses
 * the server text that Request() gives. The dialog itself neither connects nor opens the
 * recording: its whole result is what Request() returns.
 */
#include "ui/dialogs/connect_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "input/server_address.h"

namespace vormak {

ConnectDialog::ConnectDialog(const ConnectRequest& proposed, QWidget* parent) : QDialog(parent) {
  setObjectName("ConnectDialog");
  setWindowTitle("Connect to KISS Server");

  server_ = new QLineEdit(proposed.server, this);
  server_->setObjectName("KissServer");
  // A placeholder is not text of the field: left empty, the field gives an empty string to the
  // parser, not this example.
  server_->setPlaceholderText("localhost:8001");
  server_->setToolTip(
      "HOST:PORT of a KISS TCP server: Direwolf listens on 8001, gr-satellites' "
      "--kiss_server on 8100");
  recording_ = new QLineEdit(proposed.recording, this);
  recording_->setObjectName("Recording");
  recording_->setMinimumWidth(320);
  recording_->setToolTip("Every frame received is appended to this KISS log; empty: none");
  auto* browse = new QPushButton("&Browse...", this);
  connect(browse, &QPushButton::clicked, this, &ConnectDialog::Browse);
  auto* recordingRow = new QHBoxLayout;
  recordingRow->addWidget(recording_);
  recordingRow->addWidget(browse);

  auto* form = new QFormLayout;
  form->addRow("&Server:", server_);
  auto* recordingLabel = new QLabel("&Recording:", this);
  recordingLabel->setBuddy(recording_);  // a row of two widgets gets no buddy of its own
  form->addRow(recordingLabel, recordingRow);
  forward_ = new QCheckBox("&Forward to SatNOGS DB / SIDS", this);
  forward_->setObjectName("ForwardToSids");
  forward_->setChecked(proposed.forward);
  forward_->setToolTip(
      "Each mission beacon is sent to SIDS_URL in conf.ini, under STATION at STATION_LAT, "
      "STATION_LON, for NORAD_ID");
  form->addRow("", forward_);

  problem_ = new QLabel(this);
  problem_->setObjectName("Problem");
  problem_->setWordWrap(true);
  problem_->hide();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&Connect");
  connect(buttons, &QDialogButtonBox::accepted, this, &ConnectDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ConnectDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

ConnectRequest ConnectDialog::Request() const {
  // Blanks around the texts are dropped, so " localhost:8001 " gives "localhost:8001", and a
  // recording of blanks alone counts as empty.
  return {server_->text().trimmed(), recording_->text().trimmed(), forward_->isChecked()};
}

void ConnectDialog::accept() {
  // The address parsed here is only a test and is not kept; Request() goes on giving the text.
  const ServerAddressResult server = ParseServerAddress(Request().server.toStdString());
  if (!server.address) {
    problem_->setText(QString::fromStdString(server.error));
    problem_->show();
    server_->setFocus();
    // Without QDialog::accept() the dialog stays open with everything typed still in it.
    return;
  }
  QDialog::accept();
}

void ConnectDialog::Browse() {
  const QString chosen = QFileDialog::getSaveFileName(
      this, "Recording", recording_->text(), "Log Files (*.kss);;All Files (*)", nullptr,
      QFileDialog::DontConfirmOverwrite);  // a recording is appended to, never replaced
  // The chooser gives an empty string when it is cancelled; the path typed before then stays.
  if (!chosen.isEmpty()) recording_->setText(chosen);
}

}  // namespace vormak
