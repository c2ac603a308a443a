/*
 * Shows the message log as a table that grows while it is open. The constructor adds what the log
 * already holds, and each Added signal brings the table level with the log again. Row i must stay
 * message i of the log, because SelectedText() takes its lines from the log by row number and not
 * from the cells. Copying uses the selected rows, while SaveAs() writes the whole log and tells
 * the outcome in a label.
 */
#include "ui/dialogs/messages_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "decoding/reception_time.h"
#include "export/atomic_write.h"
#include "ui/common/message_log.h"
#include "ui/common/qt_text.h"
#include "ui/common/screen_fit.h"
#include "ui/platform/platform_services.h"

namespace vormak {
namespace {

const char* const kTextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

// Leaves out the editable flag: rows can be selected, but a double-click does not open a cell for
// typing.
QTableWidgetItem* Fixed(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

// The log is kept by reference and must outlive the dialog. `files` may be null; SaveAs() then
// does nothing.
MessagesDialog::MessagesDialog(MessageLog& log, FileChooser* files, QWidget* parent)
    : QDialog(parent), log_(log), files_(files), table_(new QTableWidget(0, 3, this)) {
  setObjectName("MessagesDialog");
  setWindowTitle("Messages");
  table_->setObjectName("Messages");
  table_->setAccessibleName("Messages since the program started");
  table_->setHorizontalHeaderLabels({"Time (UTC)", "Kind", "Message"});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  // The rows must be there before the columns are sized to their contents.
  Append(0);
  table_->resizeColumnToContents(0);
  table_->resizeColumnToContents(1);
  connect(&log_, &MessageLog::Added, this, [this] {
    // The log may have let its oldest go: the rows follow it.
    const std::size_t shown = static_cast<std::size_t>(table_->rowCount());
    // An unchanged size after an addition means that one message left as one came. With 500 rows
    // and 500 messages, row 0 goes and Append(499) adds the newest; with 7 rows and 8 messages,
    // Append(7) adds the eighth.
    if (log_.Messages().size() == shown) {
      table_->removeRow(0);
      Append(shown - 1);
    } else {
      Append(shown);
    }
    log_.MarkRead();  // seen as it comes
  });

  said_ = new QLabel(this);
  said_->setObjectName("Said");
  said_->setWordWrap(true);
  said_->hide();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton("&Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("Copy");
  connect(copy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(SelectedText()); });
  QPushButton* save = buttons->addButton("&Save As\u2026", QDialogButtonBox::ActionRole);
  save->setObjectName("SaveAs");
  connect(save, &QPushButton::clicked, this, &MessagesDialog::SaveAs);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(said_);
  layout->addWidget(buttons);
  resize(SizeWithinScreen(*this, {760, 420}));
  // Opening the dialog counts as reading what is in it.
  log_.MarkRead();
}

// Adds the messages from index `from` to the end as new last rows. `from` must equal the present
// row count, or rows and messages no longer match.
void MessagesDialog::Append(std::size_t from) {
  const auto& messages = log_.Messages();
  const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  for (std::size_t i = from; i < messages.size(); ++i) {
    const LoggedMessage& m = messages[i];
    const int row = table_->rowCount();
    table_->insertRow(row);
    // The division drops the fraction of a second: 1999 ms is shown as second 1.
    table_->setItem(row, 0, Fixed(FromBytes(FormatUnixSecondsUtc(m.millis / 1000))));
    QTableWidgetItem* kind = Fixed(m.problem ? "problem" : "note");
    if (m.problem) kind->setIcon(warning);
    table_->setItem(row, 1, kind);
    QTableWidgetItem* text = Fixed(m.text);
    text->setToolTip(m.text);
    table_->setItem(row, 2, text);
  }
  table_->scrollToBottom();
}

QString MessagesDialog::SelectedText() const {
  // The selection comes in no promised order; the set puts the rows in table order, oldest first.
  std::set<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows())
    rows.insert(index.row());
  QString text;
  const auto& messages = log_.Messages();
  for (const int row : rows) {
    if (static_cast<std::size_t>(row) < messages.size()) {
      text += MessageLog::LineOf(messages[static_cast<std::size_t>(row)]) + "\n";
    }
  }
  return text;
}

void MessagesDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(SelectedText());
    return;
  }
  QDialog::keyPressEvent(event);
}

void MessagesDialog::SaveAs() {
  if (files_ == nullptr) return;
  const std::optional<QString> path =
      files_->ChooseSaveFile(this, kTextFilter, "vormak-messages.txt");
  // No file was chosen: nothing is written and the label stays as it was.
  if (!path) return;
  const WriteFailure failure = WriteFileAtomically(ToPath(*path), log_.Text().toStdString());
  said_->setText(
      FromPath(failure ? WriteFailureText(ToPath(*path), *failure) : WrittenText(ToPath(*path))));
  said_->show();
}

// isHidden() asks about the label itself, so a text counts as said even while the dialog is not on
// screen.
QString MessagesDialog::Said() const { return said_->isHidden() ? QString() : said_->text(); }

}  // namespace vormak
