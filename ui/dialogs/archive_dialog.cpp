/*
 * Asks for an archive and, unless a new one is being made, a time range, in one dialog with three
 * purposes. The quick buttons only fill in or clear the range fields; nothing is acted on until
 * accept() has checked the fields and run the caller's attempt. Problems are shown by Say() inside
 * the dialog, which stays open for another try. Request() reads the fields as they stand, so the
 * caller can use it after the dialog closes.
 */
#include "ui/dialogs/archive_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "archive/archive.h"
#include "decoding/reception_time.h"
#include "ui/common/qt_text.h"
#include "ui/common/screen_fit.h"

namespace vormak {
namespace {

QString UtcText(std::int64_t seconds) {
  return QString::fromStdString(FormatUnixSecondsUtc(seconds));
}

}  // namespace

ArchiveDialog::ArchiveDialog(Purpose purpose, const ArchiveRequest& proposed,
                             ArchiveAttempt attempt, QWidget* parent)
    : QDialog(parent), purpose_(purpose), attempt_(std::move(attempt)) {
  const bool fetch = purpose_ == Purpose::Fetch;
  // Fetch counts as open here, since both offer the time range; only Create goes without it.
  const bool open = purpose_ == Purpose::Open || fetch;
  setObjectName(fetch ? "FetchDialog" : "ArchiveDialog");
  setWindowTitle(fetch  ? "Fetch from SatNOGS DB"
                 : open ? "Open Mission Archive"
                        : "New Mission Archive");

  archive_ = new QLineEdit(proposed.archive, this);
  archive_->setObjectName("Archive");
  archive_->setPlaceholderText("mission.sqlite or postgresql://USER@HOST:PORT/DATABASE");
  // Wide enough for the hint whole, in any font.
  archive_->setMinimumWidth(WidthWithinScreen(
      *this,
      std::max(360, archive_->fontMetrics().horizontalAdvance(archive_->placeholderText()) + 16),
      120));
  archive_->setToolTip(
      "A SQLite file, or a PostgreSQL database; its password comes from PGPASSWORD or ~/.pgpass");
  auto* browse = new QPushButton("&Browse...", this);
  connect(browse, &QPushButton::clicked, this, &ArchiveDialog::Browse);
  auto* archiveRow = new QHBoxLayout;
  archiveRow->addWidget(archive_);
  archiveRow->addWidget(browse);

  from_ = new QLineEdit(proposed.from, this);
  from_->setObjectName("From");
  to_ = new QLineEdit(proposed.to, this);
  to_->setObjectName("To");
  for (QLineEdit* time : {from_, to_}) {
    time->setPlaceholderText("YYYY-MM-DD HH:MM:SS, or any beginning of it");
    time->setToolTip("UTC; each end stands for every time that begins with it; empty: no bound");
  }

  auto* quick = new QHBoxLayout;
  const auto addQuick = [&](const char* text, const char* name, auto choose) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    // An auto-default button becomes the dialog's default while it has the focus, and Enter would
    // then press it instead of the OK button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, choose);
    quick->addWidget(button);
  };
  if (!fetch) addQuick("Last &Pass", "LastPass", [this] { LastPass(); });
  addQuick("Last &24 Hours", "Last24Hours", [this] { LastHours(24); });
  addQuick("Last &7 Days", "Last7Days", [this] { LastHours(7 * 24); });
  if (fetch) {
    // The same action as Everything: it clears both fields, and for a fetch the empty fields have
    // the meanings given in the tooltips set here, which replace those from the loop above.
    addQuick("Since the Last &Fetch", "SinceLastFetch", [this] { Everything(); });
    from_->setToolTip("UTC; empty: from where the last complete fetch ended, less an hour");
    to_->setToolTip("UTC; empty: now");
  } else {
    addQuick("&Everything", "Everything", [this] { Everything(); });
  }

  auto* form = new QFormLayout;
  auto* archiveLabel = new QLabel("&Archive:", this);
  archiveLabel->setBuddy(archive_);
  form->addRow(archiveLabel, archiveRow);
  if (open) {
    form->addRow("&From (UTC):", from_);
    form->addRow("&To (UTC):", to_);
    form->addRow("", quick);
  } else {
    // A new archive holds nothing to choose from yet.
    from_->hide();
    to_->hide();
    // At this point the dialog's only push buttons are Browse and the quick ones. The button box
    // has to be created later, or its OK and Cancel would be hidden too.
    for (QPushButton* button : findChildren<QPushButton*>()) {
      if (button != browse) button->hide();
    }
    // The form takes over this layout only in the other branch, so here it is deleted by hand. Its
    // buttons belong to the dialog and stay, hidden.
    delete quick;
  }

  problem_ = new QLabel(this);
  problem_->setObjectName("Problem");
  problem_->setWordWrap(true);
  problem_->hide();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(fetch ? "Fe&tch" : open ? "&Open" : "&Create");
  connect(buttons, &QDialogButtonBox::accepted, this, &ArchiveDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ArchiveDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

// Hidden range fields are read as well, so for a new archive the proposed times are passed on
// unchanged.
ArchiveRequest ArchiveDialog::Request() const {
  return {archive_->text().trimmed(), from_->text().trimmed(), to_->text().trimmed()};
}

QString ArchiveDialog::Problem() const {
  // isHidden() tells whether the label itself was hidden, so the text is found even while the
  // dialog is not on screen.
  return problem_->isHidden() ? QString() : problem_->text();
}

void ArchiveDialog::Say(const QString& problem) {
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
}

// Goes from the cheapest check to the attempt, which therefore sees only a name and a range that
// passed. Each failure returns before QDialog::accept(), and that keeps the dialog open with the
// input intact.
void ArchiveDialog::accept() {
  const ArchiveRequest request = Request();
  const std::string name = ToPath(request.archive);
  if (const std::optional<std::string> problem = Archive::NameProblem(name)) {
    Say(FromPath(*problem));
    archive_->setFocus();
    return;
  }
  // An empty field becomes nullopt, an absent bound, rather than an empty text to be parsed as a
  // time.
  const RangeResult range = ArchiveRangeOf(
      request.from.isEmpty() ? std::nullopt : std::optional(ToBytes(request.from)),
      request.to.isEmpty() ? std::nullopt : std::optional(ToBytes(request.to)), std::nullopt);
  if (!range.error.empty()) {
    // The range's errors name command-line options; here they are given the names of the fields.
    Say(FromBytes(range.error).replace("--from", "From").replace("--to", "To"));
    return;
  }
  // Without an attempt the checks above are enough to accept.
  if (attempt_) {
    if (const std::optional<QString> problem = attempt_(request)) {
      Say(*problem);
      archive_->setFocus();
      return;
    }
  }
  QDialog::accept();
}

// Opens the archive named in the field for reading, just long enough to ask for its last pass. If
// it cannot be opened or read, the error is shown and the range fields keep their text.
void ArchiveDialog::LastPass() {
  try {
    const std::unique_ptr<Archive> archive =
        Archive::Open(ToPath(Request().archive), ArchiveAccess::Read);
    const std::optional<ArchiveRange> pass = archive->LastPass();
    if (!pass) {
      Say("The archive holds no beacon with a reception time.");
      return;
    }
    from_->setText(UtcText(*pass->from / 1000));
    // The pass is in milliseconds and the fraction is dropped. The end is not cut short by it:
    // 1999 ms becomes second 1, which as an end stands for every time within that second.
    to_->setText(UtcText(*pass->to / 1000));
    Say({});
  } catch (const ArchiveError& error) {
    Say(Request().archive + ": " + FromBytes(error.what()));
  }
}

void ArchiveDialog::LastHours(int hours) {
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  // Counted back from the computer's clock, not from the newest beacon: 24 hours are 86400
  // seconds, 7 days 604800.
  from_->setText(UtcText(now - std::int64_t{hours} * 3600));
  to_->setText(UtcText(now));
  Say({});
}

void ArchiveDialog::Everything() {
  from_->clear();
  to_->clear();
  Say({});
}

void ArchiveDialog::Browse() {
  const QString filter = "SQLite Archives (*.sqlite *.db *.sqlite3);;All Files (*)";
  // Opening and fetching ask for an existing file, while a new archive needs a dialog that accepts
  // a name not yet there.
  const QString chosen =
      purpose_ != Purpose::Create
          ? QFileDialog::getOpenFileName(this, "Mission Archive", archive_->text(), filter)
          : QFileDialog::getSaveFileName(this, "New Mission Archive", archive_->text(), filter);
  // Cancelling gives an empty name, and then what was typed, perhaps a database address, is kept.
  if (!chosen.isEmpty()) archive_->setText(chosen);
}

}  // namespace vormak
