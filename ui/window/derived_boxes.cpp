/*
 * Builds the rows of the extra channels once, then fills, fits and colours them as the shown
 * record, the form's scale or the chosen channel changes. Row i stands for channel kChannelCount +
 * i, in the table's order, whichever frame it sits in. Show keeps each value's text and limit
 * check in its row, and FitValue and Paint work from those, so a new scale or selection needs no
 * decoder. Without extra channels rows_ stays empty and there is nothing to draw.
 */
#include "ui/window/derived_boxes.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

#include "decoding/number_format.h"
#include "ui/common/form_look.h"
#include "ui/common/qt_text.h"
#include "ui/window/fit_text.h"
#include "ui/window/form_scaler.h"

namespace vormak {
namespace {

constexpr int kPerLine = static_cast<int>(layout::kGridColumns.size());

// Rounded up: with three columns, 4 channels give (4 + 2) / 3 = 2 lines.
int Lines(int channels) { return (channels + kPerLine - 1) / kPerLine; }

}  // namespace

DerivedBoxes::DerivedBoxes(QWidget* form, QButtonGroup* options, const ChannelTable& table, int top)
    : QObject(form), table_(table) {
  const int count = table.ExtraCount();
  if (count == 0) return;
  const QFont plain = WindowFont(kDesignPoints);
  // Consecutive channels of a group share its frame.
  int frameTop = top;
  // Each pass takes one run of neighbours with the same group. A group that comes back after
  // another one gets a second frame. DesignHeight walks the table in the same way, and the two
  // must agree.
  for (int start = 0; start < count;) {
    const std::string_view group = table.Extra()->Group(start);
    int end = start;
    while (end < count && table.Extra()->Group(end) == group) ++end;
    const QString title = FromBytes(std::string(group));
    auto* frame = new QGroupBox(title, form);
    DrawClassicFrame(frame);
    frame->setObjectName("Frame" + title);
    const int height = FrameHeight(end - start);
    frame->setGeometry(
        Geometry({layout::kBeaconFrame.x, frameTop, layout::kBeaconFrame.w, height}));
    frame->setFont(WindowFont(kDesignPoints, true));
    // Qualified, because inside the class the member Paint(int) hides the free function.
    vormak::Paint(frame, kFormBackground, kGreyText);
    frames_.push_back(frame);
    frameTop += height + kFrameGap;
    for (int i = start; i < end; ++i) {
      const int channel = kChannelCount + i;
      const int k = i - start;
      // The first line starts one pitch down, below the frame's title. With three columns, k = 4
      // lands on the second line, two pitches down, in the second column.
      const int y = layout::kRowPitch * (k / kPerLine + 1);
      const layout::GridColumn& x = layout::kGridColumns[static_cast<std::size_t>(k % kPerLine)];
      const QString suffix = QString("_%1").arg(channel);
      const QString caption = FromBytes(std::string(table.Caption(channel)));
      const QString unitText = FromBytes(std::string(table.Unit(channel)));

      auto* option = new QRadioButton(caption, frame);
      option->setObjectName("ChannelOption" + suffix);
      option->setGeometry(Geometry(x.option, y, layout::kOption));
      option->setFont(plain);
      vormak::Paint(option, kFormBackground, kBlack);
      // The channel number serves as the button's id in the shared group, so the ids here start at
      // kChannelCount.
      options->addButton(option, channel);
      // A line that cannot be used keeps its place, saying why it is empty.
      const QString problem = FromPath(table.Extra()->Problem(i));
      option->setToolTip(problem);
      option->setAccessibleDescription(problem);

      auto* value = new QLineEdit(frame);
      value->setObjectName("ChannelValue" + suffix);
      value->setGeometry(Geometry(x.value, y, layout::kValue));
      value->setReadOnly(true);
      value->setFocusPolicy(Qt::ClickFocus);  // read, not typed into: no Tab stop
      value->setAccessibleName(caption);
      value->setFont(plain);
      value->setTextMargins(0, 0, 0, 0);
      vormak::Paint(value, kFormBackground, kBlack);

      auto* unit = new QLabel(unitText, frame);
      unit->setObjectName("ChannelUnit" + suffix);
      unit->setGeometry(Geometry(x.unit, y, layout::kUnit));
      unit->setFont(plain);
      unit->setAccessibleName(caption +
                              (unitText.isEmpty() ? QString(", no unit") : ", unit " + unitText));
      vormak::Paint(unit, kFormBackground, kBlack);
      rows_.push_back({option, value, unit, {}, {}});
    }
    start = end;
  }
}

// One pitch above the lines for the title and half a pitch below them: 4 channels in three columns
// make 2 lines, so 3.5 pitches.
int DerivedBoxes::FrameHeight(int channels) {
  return layout::kRowPitch * (Lines(channels) + 1) + layout::kRowPitch / 2;
}

int DerivedBoxes::DesignHeight() const {
  const int count = table_.ExtraCount();
  if (count == 0) return 0;
  int height = 0;
  for (int start = 0; start < count;) {
    const std::string_view group = table_.Extra()->Group(start);
    int end = start;
    while (end < count && table_.Extra()->Group(end) == group) ++end;
    // The gap counts only between frames, so the last frame has none below it.
    height += (height > 0 ? kFrameGap : 0) + FrameHeight(end - start);
    start = end;
  }
  return height;
}

QWidget* DerivedBoxes::LastOption() const { return rows_.empty() ? nullptr : rows_.back().option; }

void DerivedBoxes::Show(const BeaconDecoder& decoder, int record, const LimitSet& limits,
                        char decimalSeparator) {
  if (rows_.empty()) return;
  // NaN stands for "no value": a record number outside 1 to RecordCount() leaves it in every row,
  // and the boxes come out empty.
  std::vector<double> values(rows_.size(), std::nan(""));
  if (record >= 1 && record <= decoder.RecordCount()) {
    table_.Extra()->Evaluate(decoder, record, 1, values);
  }
  // The range is tested first, so Bytes is asked only for a record that exists.
  const bool ours =
      record >= 1 && record <= decoder.RecordCount() && limits.mission.Ours(decoder.Bytes(record));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    const int channel = kChannelCount + static_cast<int>(i);
    const double v = values[i];
    // No value: an empty box; a value with a name shows the name.
    const std::optional<std::string> name = table_.Extra()->ValueName(static_cast<int>(i), v);
    // The name is tried first, so it wins over both the empty text and the number.
    row.text = name            ? FromBytes(*name)
               : std::isnan(v) ? QString()
                               : FromBytes(FormatTwoDecimals(v, decimalSeparator));
    // A check needs a record of this mission, a value, and limits set for the channel. Otherwise
    // the row gets a default check, which also wipes the previous record's result.
    row.check = ours && !std::isnan(v) && limits[channel]
                    ? CheckLimits(*limits[channel], channel, v)
                    : LimitCheck{};
    // The mark goes into the box only. row.text stays bare, since FitValue builds the limit
    // sentence from it.
    const QString mark = row.check.level == LimitLevel::InLimits ? QString()
                         : row.check.side == LimitSide::High     ? QString("\u25B2 ")
                                                                 : QString("\u25BC ");
    row.value->setText(mark + row.text);
    // Back to the start, so that a text wider than its box shows its beginning.
    row.value->setCursorPosition(0);
    // After setText and the new check: the fit measures the box's text, mark included, and words
    // the limit from row.check.
    FitValue(row);
    Paint(static_cast<int>(i));
  }
}

// The smallest size grows with the form: at factor 1.5 it is 6 * 1.5 = 9 points. Before a scaler
// is set the factor counts as 1.
void DerivedBoxes::FitValue(const Row& row) {
  const double factor = scaler_ != nullptr ? scaler_->Factor() : 1;
  const QFont base = scaler_ != nullptr ? scaler_->ScaledFont(WindowFont(kDesignPoints))
                                        : WindowFont(kDesignPoints);
  const QString limit =
      row.check.level == LimitLevel::InLimits
          ? QString()
          : row.option->text() + " " + row.text +
                (row.unit->text().isEmpty() ? QString() : " " + row.unit->text()) + ", " +
                FromBytes(LimitCheckText(row.check));
  FitValueBox(*row.value, base, kSmallestValuePoints * factor, QString(), limit);
}

void DerivedBoxes::FitValues() {
  for (const Row& row : rows_) FitValue(row);
}

void DerivedBoxes::Clear() {
  for (Row& row : rows_) {
    row.value->clear();
    row.check = {};
    row.text.clear();
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) Paint(static_cast<int>(i));
}

// All rows are painted again, since the old choice must lose its highlight and each box is also
// told whether any channel is chosen at all. A channel outside these rows matches none of them.
void DerivedBoxes::Highlight(int channel) {
  selected_ = channel;
  for (std::size_t i = 0; i < rows_.size(); ++i) Paint(static_cast<int>(i));
}

int DerivedBoxes::OutOfLimits() const {
  int out = 0;
  for (const Row& row : rows_) out += row.check.level != LimitLevel::InLimits ? 1 : 0;
  return out;
}

void DerivedBoxes::Paint(int i) {
  const Row& row = rows_[static_cast<std::size_t>(i)];
  PaintValueBox(row.value, {row.check.level, selected_ == kChannelCount + i, selected_ >= 0});
}

}  // namespace vormak
