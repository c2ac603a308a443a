/*
 * Shows the alarms of a table and edits the limits that raise them. The alarms dialog is filled
 * once from its events and hands the chosen record and channel to a callback. The limits dialog
 * turns each row into a line of the limits file's own syntax and has ParseLimits() read it, so
 * typed text and file text obey the same rules. Its accept() checks all rows, marks what does not
 * read, and only then passes the changed rows to the save callback in one call. The row number is
 * the channel number throughout.
 */
#include "ui/dialogs/limit_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "decoding/number_format.h"
#include "ui/common/qt_text.h"
#include "ui/common/screen_fit.h"
#include "ui/common/shown_value.h"
#include "ui/dialogs/table_cells.h"

namespace vormak {

AlarmsDialog::AlarmsDialog(const std::vector<AlarmEvent>& events, const BeaconDecoder& decoder,
                           char decimalSeparator, std::function<void(int, int)> choose,
                           QWidget* parent, const ChannelTable& channels)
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
    table_->setItem(row, 0, FixedCell(FromBytes(decoder.RxTime(e.record))));
    table_->setItem(row, 1, FixedCell(QString::number(e.record)));
    table_->setItem(row, 2, FixedCell(FromBytes(std::string(channels.Caption(e.channel)))));
    table_->setItem(row, 3,
                    FixedCell(ValueWithUnit(e.channel, e.value, decimalSeparator, channels)));
    table_->setItem(row, 4,
                    FixedCell(QString(LevelName(e.level)) + (e.raised ? " raised" : " cleared")));
    table_->setItem(row, 5, FixedCell(SideName(e.side)));
    // The bare numbers travel with the items, so the choice below needs no parsing of the texts
    // shown.
    table_->item(row, 0)->setData(Qt::UserRole, e.record);
    table_->item(row, 2)->setData(Qt::UserRole, e.channel);
  }
  table_->resizeColumnsToContents();
  // Every column in view without scrolling sideways.
  int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < table_->columnCount(); ++column) {
    width += table_->columnWidth(column);
  }
  // At least 560 wide even when the columns need less, as with an empty table.
  table_->setMinimumWidth(WidthWithinScreen(*this, std::max(width, 560), 40));
  // The callback is copied into the connection, so it lives as long as the dialog does.
  connect(table_, &QTableWidget::cellActivated, this, [this, choose](int row, int) {
    choose(table_->item(row, 0)->data(Qt::UserRole).toInt(),
           table_->item(row, 2)->data(Qt::UserRole).toInt());
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  if (events.empty()) layout->addWidget(new QLabel("No alarm was raised in the table.", this));
  layout->addWidget(table_);
  layout->addWidget(buttons);
}

namespace {

// What a cell should say where it cannot be read.
constexpr const char* kBoundHint = "write the range as LOW..HIGH, with a point for decimals";
constexpr const char* kAfterHint = "write how many records in a row, a whole number from 1";

}  // namespace

// Fills one row for each channel and keeps, next to the table, the line each row stood for. Only
// columns 1 to 5 can be edited. The channel table is copied, since its names and derived channels
// are needed again when the rows are read.
LimitsDialog::LimitsDialog(const LimitSet& limits, const ChannelTable& channels, Save save,
                           QWidget* parent)
    : QDialog(parent),
      channels_(channels),
      table_(new QTableWidget(channels.Count(), 7, this)),
      problem_(new QLabel(this)),
      save_(std::move(save)) {
  setObjectName("LimitsDialog");
  setWindowTitle("Channel Limits");
  table_->setObjectName("Limits");
  table_->setHorizontalHeaderLabels(
      {"Channel", "Warning low", "Warning high", "Critical low", "Critical high", "After", "Unit"});
  table_->verticalHeader()->hide();
  for (int ch = 0; ch < channels.Count(); ++ch) {
    table_->setItem(
        ch, 0,
        FixedCell(QString("%1 %2").arg(ch).arg(FromBytes(std::string(channels.Caption(ch))))));
    const std::optional<ChannelLimits>& c = limits[ch];
    // The ends are shown by their stored text rather than formatted from a number. A band that is
    // not set gives an empty cell.
    const auto text = [](const std::optional<LimitBand>& band, bool low) {
      return band ? FromBytes(low ? band->lowText : band->highText) : QString();
    };
    table_->setItem(ch, 1, new QTableWidgetItem(c ? text(c->warning, true) : QString()));
    table_->setItem(ch, 2, new QTableWidgetItem(c ? text(c->warning, false) : QString()));
    table_->setItem(ch, 3, new QTableWidgetItem(c ? text(c->critical, true) : QString()));
    table_->setItem(ch, 4, new QTableWidgetItem(c ? text(c->critical, false) : QString()));
    // A count of 1 is the default and is shown as an empty cell; 3 is shown as "3".
    table_->setItem(
        ch, 5, new QTableWidgetItem(c && c->after != 1 ? QString::number(c->after) : QString()));
    table_->setItem(ch, 6, FixedCell(FromBytes(std::string(channels.Unit(ch)))));
    // The state to compare with on Save. accept() makes its line with the same LimitLine(), so
    // equal lines mean an unchanged row; a channel without limits has an empty line.
    shown_.push_back(c ? LimitLine(ch, *c, channels.Extra()) : std::string());
  }
  table_->resizeColumnsToContents();
  // The table gives way to the lines around it on a small screen, rather
  // than the dialog growing past it.
  table_->setMinimumSize(SizeWithinScreen(*this, {640, 160}, 40));
  problem_->setObjectName("Problem");
  // One line that never wraps: a wrapped label in a dialog is given too
  // little height and runs into the table above it.
  problem_->setWordWrap(false);
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
  layout->addWidget(table_, 1);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
  resize(SizeWithinScreen(*this, {720, 640}));
}

// Joins the filled cells of a row into one line and parses it. Row 3 with 8.1, 8.4, 7.9, 8.6 and 3
// becomes "3 = warning 8.1..8.4, critical 7.9..8.6, after 3". On failure `why` gets the first
// problem; on success it is left alone, so the caller must pass it in empty.
std::optional<ChannelLimits> LimitsDialog::RowLimits(int row, std::string& why) const {
  const auto cell = [this, row](int column) {
    return ToBytes(table_->item(row, column)->text().trimmed());
  };
  // The row as a limits line, read as the file is read.
  std::string line = std::to_string(row) + " =";
  const char* separator = " ";
  for (const auto& [name, low, high] :
       {std::tuple{"warning", 1, 2}, std::tuple{"critical", 3, 4}}) {
    // A band with both ends empty is left out altogether; with one end empty it is still written,
    // as in "warning 8.1..".
    if (cell(low).empty() && cell(high).empty()) continue;
    line += separator + std::string(name) + " " + cell(low) + ".." + cell(high);
    // The first part follows the equals sign after a blank, each later one after a comma,
    // whichever of the parts is the first.
    separator = ", ";
  }
  if (!cell(5).empty()) line += separator + std::string("after ") + cell(5);
  const LimitSet read = ParseLimits(line, "", channels_.Extra());
  if (!read.problems.empty()) {
    // The text up to the first ": " is cut off, because accept() puts the row's own name in front.
    why = read.problems.front().substr(read.problems.front().find(": ") + 2);
    return std::nullopt;
  }
  return read[row];
}

// Tests the cells one at a time, so that the problem can be pinned to a cell and not just to the
// row. Each is put into a small line for channel 0; the channel does not matter here, only whether
// the text reads. An empty result leaves the row to RowLimits().
std::vector<std::pair<int, std::string>> LimitsDialog::BadCells(int row) const {
  const auto text = [this, row](int column) {
    return ToBytes(table_->item(row, column)->text().trimmed());
  };
  std::vector<std::pair<int, std::string>> bad;
  for (int column = 1; column <= 4; ++column) {
    // A comma reads as the next part of a line: "8,3" is no number here.
    const std::string cell = text(column);
    // High ends are tested in the place of a low end too: alone on the line, "8.3.." reads or
    // fails by its number only, with no other end to clash with.
    if (!cell.empty() && (cell.find(',') != std::string::npos ||
                          !ParseLimits("0 = warning " + cell + "..", "").problems.empty())) {
      bad.emplace_back(column, "\"" + cell + "\": " + kBoundHint);
    }
  }
  const std::string after = text(5);
  if (!after.empty() && (after.find(',') != std::string::npos ||
                         !ParseLimits("0 = after " + after, "").problems.empty())) {
    bad.emplace_back(5, "\"" + after + "\": " + kAfterHint);
  }
  if (bad.empty()) {
    // Each cell reads: the band as a whole does not.
    for (const auto& [low, high] : {std::pair{1, 2}, std::pair{3, 4}}) {
      // With one end open there is nothing for the other to contradict.
      if (text(low).empty() || text(high).empty()) continue;
      const LimitSet band = ParseLimits("0 = warning " + text(low) + ".." + text(high), "");
      if (band.problems.empty()) continue;
      const std::string& why = band.problems.front();
      // Both ends get the same reason, since either may be the one mistyped: with 9 and 8, the
      // cells of the 9 and of the 8 are marked.
      bad.emplace_back(low, why.substr(why.find(": ") + 2));
      bad.emplace_back(high, why.substr(why.find(": ") + 2));
    }
  }
  return bad;
}

// The flag under Qt::UserRole is what makes a cell count as marked for ClearMarks() and
// MarkedCells(); colour, icon and tool tip are for the user. The icon tells of the problem without
// relying on colour.
void LimitsDialog::Mark(int row, int column, const QString& why) {
  QTableWidgetItem* item = table_->item(row, column);
  item->setBackground(QColor(255, 200, 200));
  item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
  item->setToolTip(why);
  item->setData(Qt::UserRole, true);
}

void LimitsDialog::ClearMarks() {
  for (int row = 0; row < table_->rowCount(); ++row) {
    for (int column = 1; column <= 5; ++column) {
      QTableWidgetItem* item = table_->item(row, column);
      // A cell that was never marked has no such data, which reads as false.
      if (!item->data(Qt::UserRole).toBool()) continue;
      // An empty brush gives the cell back the table's own background.
      item->setBackground(QBrush());
      item->setIcon(QIcon());
      item->setToolTip(QString());
      item->setData(Qt::UserRole, false);
    }
  }
}

// Goes row by row and then by column, so the first entry is the topmost marked cell, and the
// leftmost in its row. accept() uses it to place the cursor.
std::vector<std::pair<int, int>> LimitsDialog::MarkedCells() const {
  std::vector<std::pair<int, int>> marked;
  for (int row = 0; row < table_->rowCount(); ++row) {
    for (int column = 1; column <= 5; ++column) {
      if (table_->item(row, column)->data(Qt::UserRole).toBool()) marked.emplace_back(row, column);
    }
  }
  return marked;
}

void LimitsDialog::accept() {
  // Every row first: with one that cannot be read, nothing is saved.
  ClearMarks();
  std::vector<LimitChange> changes;
  // A working copy: it replaces shown_ only after the save went through, so a failed save leaves
  // the old state to compare with.
  std::vector<std::string> lines(shown_);
  QStringList problems;
  int firstBad = -1;
  for (int row = 0; row < table_->rowCount(); ++row) {
    // Each cell on its own first, so that its problem says what it expected.
    const std::vector<std::pair<int, std::string>> bad = BadCells(row);
    std::string why = bad.empty() ? std::string() : bad.front().second;
    std::optional<ChannelLimits> limits;
    // The row as a whole is read only when its cells have passed; either way `why` ends up as the
    // one reason shown for the row.
    if (why.empty()) limits = RowLimits(row, why);
    if (!why.empty()) {
      // Both texts are filled in by one call, so a percent sign typed into a cell is not taken for
      // a place to fill.
      const QString problem = QString("%1: %2").arg(table_->item(row, 0)->text(), FromBytes(why));
      problems << problem;
      for (const auto& [column, cellWhy] : bad) {
        Mark(row, column, QString("%1: %2").arg(table_->item(row, 0)->text(), FromBytes(cellWhy)));
      }
      if (firstBad < 0) firstBad = row;
      // Goes on to the next row, so that one Save marks the bad cells of all rows.
      continue;
    }
    // A row with neither band counts as having no limits, whatever its "After" cell holds.
    const bool set = limits && (limits->warning || limits->critical);
    const std::string line = set ? LimitLine(row, *limits, channels_.Extra()) : std::string();
    if (line == shown_[static_cast<std::size_t>(row)]) continue;  // unchanged: its line stays
    // An empty optional tells the save callback that the channel has no limits now.
    changes.push_back({row, set ? limits : std::nullopt});
    lines[static_cast<std::size_t>(row)] = line;
  }
  if (!problems.isEmpty()) {
    // Only the first problem fits on the line: with three bad rows it ends in "(and 2 more rows;
    // nothing was saved)". The tool tip lists them all.
    problem_->setText(problems.size() == 1 ? problems.front()
                                           : QString("%1 (and %2 more rows; nothing was saved)")
                                                 .arg(problems.front())
                                                 .arg(problems.size() - 1));
    problem_->setToolTip(problems.join("\n"));
    problem_->show();
    const std::vector<std::pair<int, int>> marked = MarkedCells();
    // With no cell marked, the reason came from the row as a whole, and the cursor goes to its
    // first editable cell.
    table_->setCurrentCell(firstBad, marked.empty() ? 1 : marked.front().second);
    return;
  }
  // With nothing changed the callback is not called and the dialog simply closes.
  if (!changes.empty()) {
    // The callback returns a reason when it fails. The dialog then stays open with the edits, and
    // a further Save sends the same changes again.
    if (const std::optional<std::string> failure = save_(changes)) {
      problem_->setText(FromPath(*failure));
      problem_->show();
      return;
    }
  }
  shown_ = std::move(lines);
  QDialog::accept();
}

}  // namespace vormak
