/*
 * Lists the passes of a table with their figures for one channel, and the next pass when an orbit
 * and a station are known. The constructor only builds the empty widgets; Show() fills them and
 * can be called again for another list, channel or orbit. It keeps its own copy of the passes, in
 * row order, and a chosen row is looked up there and handed to the callback. Columns come and go
 * with the data, so headers and cells are built side by side under the same conditions.
 */
#include "ui/dialogs/passes_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "decoding/reception_time.h"
#include "orbit/pass_prediction.h"
#include "telemetry/channel_limits.h"
#include "ui/common/qt_text.h"
#include "ui/common/screen_fit.h"
#include "ui/dialogs/table_cells.h"

namespace vormak {
namespace {

QString Utc(std::int64_t seconds) { return FromBytes(FormatUnixSecondsUtc(seconds)); }

}  // namespace

// Hours appear only from one hour on: 3725 s gives "1:02:05" and 605 s gives "10:05". The leading
// part is not padded, the ones after it have two digits.
QString DurationText(std::int64_t seconds) {
  const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  return h > 0 ? QString("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'))
               : QString("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

PassesDialog::PassesDialog(Choose choose, QWidget* parent)
    : QDialog(parent),
      choose_(std::move(choose)),
      table_(new QTableWidget(this)),
      note_(new QLabel(this)),
      next_(new QLabel(this)) {
  setObjectName("PassesDialog");
  setWindowTitle("Passes");
  table_->setObjectName("Passes");
  table_->setAccessibleName("Passes of the table");
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  note_->setObjectName("PassesNote");
  next_->setObjectName("NextPass");
  next_->hide();
  // Reads passes_ at the time of the choice, so it follows the latest Show() without a new
  // connection.
  connect(table_, &QTableWidget::cellActivated, this, [this](int row, int) {
    if (row >= 0 && static_cast<std::size_t>(row) < passes_.size()) {
      choose_(passes_[static_cast<std::size_t>(row)]);
    }
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(next_);
  layout->addWidget(note_);
  layout->addWidget(table_);
  layout->addWidget(buttons);
}

void PassesDialog::Show(const PassList& list, const ChannelTable& table, int channel,
                        char decimalSeparator, const PassSky& sky) {
  // Elevations need both the orbit and the station; with either one unset, the next pass and the
  // elevation column are left out.
  const bool overhead = sky.orbit != nullptr && sky.station.has_value();
  if (overhead) {
    const PassSearch next = NextPasses(*sky.orbit, *sky.station, sky.now, 1, 0);
    if (next.passes.empty()) {
      next_->setText("Next pass: none within 30 days");
    } else {
      const PredictedPass& p = next.passes.front();
      // Rounded to seconds, then cut to whole minutes: 5430 s gives 90 and reads "1 h 30 min"
      // below, while 59 s gives "0 min".
      const auto in = static_cast<std::int64_t>(std::llround(p.aos - sky.now)) / 60;
      next_->setText(QString("Next pass: %1 UTC, max elevation %2\u00B0, in %3")
                         .arg(FromBytes(FormatUnixSecondsUtc(std::llround(p.aos))))
                         .arg(p.maxElevation, 0, 'f', 1)
                         .arg(in >= 60 ? QString("%1 h %2 min").arg(in / 60).arg(in % 60)
                                       : QString("%1 min").arg(in)));
    }
  }
  next_->setVisible(overhead);
  // A copy, so choosing a row still works after the caller's list is gone.
  passes_ = list.passes;
  const QString caption = FromBytes(std::string(table.Caption(channel)));
  const QString unit = FromBytes(std::string(table.Unit(channel)));
  const QString inUnit = unit.isEmpty() ? QString() : " (" + unit + ")";
  // Taken before clear(), which drops the items and the selection; it is put back by row number
  // once the new rows are in.
  const int selectedRow = table_->currentRow();
  table_->clear();
  // Another identifier's beacons are counted apart, where there are any.
  const bool others = std::any_of(passes_.begin(), passes_.end(),
                                  [](const PassFigures& p) { return p.others > 0; });
  // The order here must match the order of the cells in the loop below, with `others` and
  // `overhead` deciding in both places, or figures land under the wrong header.
  QStringList headers = {"Pass", "Start (UTC)", "End (UTC)", "Duration", "Beacons"};
  if (others) headers << "Other beacons";
  headers << "Stations";
  if (overhead) headers << "Max elevation (deg)";
  headers << "Alarms" << caption + " least" + inUnit << caption + " mean" + inUnit
          << caption + " greatest" + inUnit;
  table_->setColumnCount(static_cast<int>(headers.size()));
  table_->setRowCount(static_cast<int>(passes_.size()));
  table_->setHorizontalHeaderLabels(headers);
  for (int row = 0; row < table_->rowCount(); ++row) {
    const PassFigures& p = passes_[static_cast<std::size_t>(row)];
    QStringList stations;
    for (const std::string& s : p.stations) stations << FromBytes(s);
    // The others are part of the pass's beacon count and are taken off here: 12 beacons with 3
    // others show as 9 and 3.
    QStringList cells = {QString::number(p.number), Utc(p.start),
                         Utc(p.end) + (p.inProgress ? " (in progress)" : ""),
                         DurationText(p.end - p.start), QString::number(p.beacons - p.others)};
    if (others) cells << QString::number(p.others);
    cells << stations.join(", ");
    if (overhead) {
      const std::optional<Culmination> top = GreatestElevation(
          *sky.orbit, *sky.station, static_cast<double>(p.start), static_cast<double>(p.end));
      // With no elevation found an empty cell is still added, so the cells after it keep their
      // columns.
      cells << (top ? QString::number(top->elevation, 'f', 1) : QString());
    }
    cells << QString::number(p.alarms);
    // As the window shows the channel's values; the mean as exact as they.
    const ChannelRange& range = p.ranges.front();
    const auto shown = [&](const std::string& text) {
      // With no value counted in the pass, the three cells stay blank instead of showing figures
      // that mean nothing.
      return range.count > 0 ? FromBytes(text) : QString();
    };
    cells << shown(ShownText(channel, range.least, decimalSeparator))
          << shown(MeanText(channel, range.mean, decimalSeparator))
          << shown(ShownText(channel, range.greatest, decimalSeparator));
    for (int column = 0; column < cells.size(); ++column) {
      table_->setItem(row, column, FixedCell(cells[column]));
    }
  }
  // The new list may be shorter; a row that no longer exists is not selected.
  if (selectedRow >= 0 && selectedRow < table_->rowCount()) table_->selectRow(selectedRow);
  QStringList notes;
  if (passes_.empty()) notes << "No pass: no record has a reception time.";
  if (list.untimed > 0) notes << FromBytes(UntimedRecordsText(list.untimed));
  note_->setText(notes.join(" "));
  // With nothing to tell, the label is hidden and takes no room above the table.
  note_->setVisible(!notes.isEmpty());
  table_->resizeColumnsToContents();
  int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < table_->columnCount(); ++column)
    width += table_->columnWidth(column);
  // The width wanted is kept between 560 and 1400 before the screen is considered: 300 becomes 560
  // and 2000 becomes 1400, and the table scrolls sideways for the rest.
  table_->setMinimumWidth(WidthWithinScreen(*this, std::min(std::max(width, 560), 1400), 40));
}

}  // namespace vormak
