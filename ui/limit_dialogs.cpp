/*
 * Shows the alarms of a table in one dialog and lets the user edit channel limits in another. The
 * alarms dialog is filled once in its constructor and reports the record of an activated row
 * through a callback. The limits dialog has one row per channel, and accept takes the rows in
 * order: RowLimits turns the typed cells into a line of limits text and parses it, and rows whose
 * line differs from the remembered one go to the save callback. Those remembered lines in shown_
 * decide what counts as changed, so they must stay in step with what was saved.
 */
#include "ui/limit_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "decoding/number_format.h"
#include "ui/qt_text.h"

namespace vormak {
namespace {

// Qt makes new items editable; clearing that one flag leaves the cell selectable. The table owns
// the item once it is set.
QTableWidgetItem* Fixed(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

QString ValueWithUnit(int channel, double value, char decimalSeparator) {
  const std::string_view unit = Channel(channel).unit;
  // An unnamed code shows nothing in its box; here its number stands.
  const std::string text = RenderValue(channel, value, decimalSeparator)
                               .text.value_or(FormatNumber(value, decimalSeparator));
  // The space belongs to the unit, so a channel without one gets no trailing blank.
  return FromBytes(text) + (unit.empty() ? QString() : " " + FromBytes(unit));
}

AlarmsDialog::AlarmsDialog(const std::vector<AlarmEvent>& events, const BeaconDecoder& decoder,
                           char decimalSeparator, std::function<void(int)> choose, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(static_cast<int>(events.size()), 6, this)) {
  setObjectName("AlarmsDialog");
  setWindowTitle("Alarms");
  table_->setObjectName("Alarms");
  table_->setAccessibleName("Alarms raised and cleared");
  table_->setHorizontalHeaderLabels({"Time", "Record", "Channel", "Value", "Level", "Side"});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  for (int row = 0; row < table_->rowCount(); ++row) {
    const AlarmEvent& e = events[static_cast<std::size_t>(row)];
    const ChannelInfo& info = Channel(e.channel);
    table_->setItem(row, 0, Fixed(FromBytes(decoder.RxTime(e.record))));
    table_->setItem(row, 1, Fixed(QString::number(e.record)));
    table_->setItem(row, 2, Fixed(FromBytes(info.caption)));
    table_->setItem(row, 3, Fixed(ValueWithUnit(e.channel, e.value, decimalSeparator)));
    table_->setItem(row, 4,
                    Fixed(QString(LevelName(e.level)) + (e.raised ? " raised" : " cleared")));
    table_->setItem(row, 5, Fixed(SideName(e.side)));
    // The record number travels with the first cell, so the handler below needs neither the events
    // nor the decoder after construction.
    table_->item(row, 0)->setData(Qt::UserRole, e.record);
  }
  table_->resizeColumnsToContents();
  table_->setMinimumWidth(560);
  // The callback is captured by copy and so lives as long as the connection. Each row has an item
  // in column 0, which makes the lookup valid for any activated row.
  connect(table_, &QTableWidget::cellActivated, this, [this, choose](int row, int) {
    choose(table_->item(row, 0)->data(Qt::UserRole).toInt());
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  if (events.empty()) layout->addWidget(new QLabel("No alarm was raised in the table.", this));
  layout->addWidget(table_);
  layout->addWidget(buttons);
}

LimitsDialog::LimitsDialog(const LimitSet& limits, Save save, QWidget* parent)
    : QDialog(parent),
      table_(new QTableWidget(kChannelCount, 7, this)),
      problem_(new QLabel(this)),
      save_(std::move(save)) {
  setObjectName("LimitsDialog");
  setWindowTitle("Channel Limits");
  table_->setObjectName("Limits");
  table_->setHorizontalHeaderLabels(
      {"Channel", "Warning low", "Warning high", "Critical low", "Critical high", "After", "Unit"});
  table_->verticalHeader()->hide();
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const ChannelInfo& info = Channel(ch);
    table_->setItem(ch, 0, Fixed(QString("%1 %2").arg(ch).arg(FromBytes(info.caption))));
    const std::optional<ChannelLimits>& c = limits[ch];
    // A missing band and a missing side both show as blank cells. The text of the limit is shown,
    // not a number formatted anew.
    const auto text = [](const std::optional<LimitBand>& band, bool low) {
      return band ? FromBytes(low ? band->lowText : band->highText) : QString();
    };
    // Cells without a limit still get an item, because RowLimits reads the item of each editable
    // column without a null check.
    table_->setItem(ch, 1, new QTableWidgetItem(c ? text(c->warning, true) : QString()));
    table_->setItem(ch, 2, new QTableWidgetItem(c ? text(c->warning, false) : QString()));
    table_->setItem(ch, 3, new QTableWidgetItem(c ? text(c->critical, true) : QString()));
    table_->setItem(ch, 4, new QTableWidgetItem(c ? text(c->critical, false) : QString()));
    // A count of 1 is left blank, as the hint below says that empty means 1.
    table_->setItem(
        ch, 5, new QTableWidgetItem(c && c->after != 1 ? QString::number(c->after) : QString()));
    table_->setItem(ch, 6, Fixed(FromBytes(info.unit)));
    // One entry per row, in channel order; a channel without limits is remembered as an empty
    // line. accept compares against these.
    shown_.push_back(c ? LimitLine(ch, *c) : std::string());
  }
  table_->resizeColumnsToContents();
  table_->setMinimumSize(640, 480);
  problem_->setObjectName("Problem");
  problem_->setWordWrap(true);
  problem_->hide();
  auto* hint = new QLabel(
      "Allowed ranges, both ends included; an empty end has no bound. \"After\": the records in "
      "a row out of limits before an alarm is raised (1 when empty). Numbers with \".\".",
      this);
  hint->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &LimitsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(table_);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

// Builds the text from the cells and leaves number and range checks to ParseLimits. For row 5 with
// warning 3.5 and 8, critical low 3 and after 3, the line is "5 = warning 3.5..8, critical 3..,
// after 3".
std::optional<ChannelLimits> LimitsDialog::RowLimits(int row, std::string& why) const {
  const auto cell = [this, row](int column) {
    return ToBytes(table_->item(row, column)->text().trimmed());
  };
  // The row as a limits line, read as the file is read.
  std::string line = std::to_string(row) + " =";
  // A blank before the first part and a comma before later ones, whichever of the parts are filled
  // in.
  const char* separator = " ";
  for (const auto& [name, low, high] :
       {std::tuple{"warning", 1, 2}, std::tuple{"critical", 3, 4}}) {
    // A band is left out when both ends are empty; with one end filled, the other stays open in
    // the text.
    if (cell(low).empty() && cell(high).empty()) continue;
    line += separator + std::string(name) + " " + cell(low) + ".." + cell(high);
    separator = ", ";
  }
  if (!cell(5).empty()) line += separator + std::string("after ") + cell(5);
  const LimitSet read = ParseLimits(line, "");
  if (!read.problems.empty()) {
    // The first problem is enough. Its text up to the first ": " is cut, since accept puts the
    // row's own name in front.
    why = read.problems.front().substr(read.problems.front().find(": ") + 2);
    return std::nullopt;
  }
  // The line names this row's channel, so its entry is the one to read.
  return read[row];
}

// Rows are checked and saved one after the other. A row that cannot be read or saved stops the
// loop and keeps the dialog open with the reason; the rows before it stay saved.
void LimitsDialog::accept() {
  for (int row = 0; row < kChannelCount; ++row) {
    std::string why;
    const std::optional<ChannelLimits> limits = RowLimits(row, why);
    // The reason tells failure, not the missing result: a row without limits may come back empty
    // too, and that means the limits are to be cleared.
    if (!why.empty()) {
      problem_->setText(QString("%1: %2").arg(table_->item(row, 0)->text(), FromBytes(why)));
      problem_->show();
      table_->setCurrentCell(row, 1);
      return;
    }
    // Limits with neither band count as none, even when "After" is filled.
    const bool set = limits && (limits->warning || limits->critical);
    const std::string line = set ? LimitLine(row, *limits) : std::string();
    if (line == shown_[static_cast<std::size_t>(row)]) continue;  // unchanged: its line stays
    if (const std::optional<std::string> failure =
            save_(row, set ? limits : std::optional<ChannelLimits>())) {
      problem_->setText(FromPath(*failure));
      problem_->show();
      return;
    }
    // Updated at once, so a second try after a later row failed does not save this one again.
    shown_[static_cast<std::size_t>(row)] = line;
  }
  QDialog::accept();
}

}  // namespace vormak
