#include "ui/window/bottom_row.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <utility>

#include "ui/common/form_look.h"
#include "ui/window/fit_text.h"
#include "ui/window/form_scaler.h"
#include "ui/window/record_selector_bar.h"

namespace vormak {
namespace {

constexpr int kPositionPadding = 8;  // the box's own margins, and a little air
constexpr int kPositionGap = 8;

}  // namespace

BottomRow::BottomRow(QWidget* form, QWidget* window) : QObject(form) {
  const QFont plain = WindowFont(kDesignPoints);

  screenshotButton_ = new QPushButton("S", form);
  screenshotButton_->setObjectName("ScreenshotButton");
  screenshotButton_->setGeometry(Geometry(layout::kScreenshotButton));
  screenshotButton_->setFont(plain);
  screenshotButton_->setToolTip("save a picture of the window");
  connect(screenshotButton_, &QPushButton::clicked, this, &BottomRow::ScreenshotClicked);

  statusLine_ = new QLineEdit(form);
  statusLine_->setObjectName("StatusLine");
  statusLine_->setGeometry(Geometry(layout::kStatusLine));
  statusLine_->setReadOnly(true);
  statusLine_->setFocusPolicy(Qt::ClickFocus);
  statusLine_->setAccessibleName("Status");
  statusLine_->setFrame(false);
  statusLine_->setFont(plain);
  Paint(statusLine_, kFormBackground, kGreyText);
  statusLine_->installEventFilter(this);

  problems_ = new QPushButton(form);
  problems_->setObjectName("ProblemsButton");
  problems_->setFont(plain);
  problems_->setIcon(form->style()->standardIcon(QStyle::SP_MessageBoxWarning));
  problems_->setToolTip("problems not yet read: View > Messages (Ctrl+Shift+M)");
  problems_->setAccessibleName("0 problems");
  problems_->setFocusPolicy(Qt::TabFocus);
  problems_->hide();
  connect(problems_, &QPushButton::clicked, this, &BottomRow::ProblemsClicked);

  positionBox_ = new QLineEdit(form);
  positionBox_->setObjectName("PositionBox");
  positionBox_->setGeometry(Geometry(layout::kPositionBox));
  positionBox_->setReadOnly(true);
  positionBox_->setFocusPolicy(Qt::ClickFocus);
  positionBox_->setAccessibleName("Record position");
  positionBox_->setFrame(false);
  positionBox_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  positionBox_->setFont(plain);
  Paint(positionBox_, kFormBackground, kBlack);

  selectorBar_ = new RecordSelectorBar(form);
  selectorBar_->setObjectName("RecordSelector");
  selectorBar_->setGeometry(Geometry(layout::kRecordSelector));
  selectorBar_->setRange(1, 1);
  selectorBar_->setValue(1);
  selectorBar_->setSingleStep(1);
  selectorBar_->setPageStep(1);
  selectorBar_->setTracking(false);  // dragging alone changes nothing; letting go does
  selectorBar_->setAccessibleName("Record selector");
  connect(selectorBar_, &QScrollBar::valueChanged, this, &BottomRow::SelectorMoved);

  // While files are read, Cancel stands where the selector stands, and Esc
  // does the same.
  cancelRead_ = new QPushButton("Cancel", form);
  cancelRead_->setObjectName("CancelRead");
  cancelRead_->setGeometry(Geometry(layout::kRecordSelector));
  cancelRead_->setFont(plain);
  cancelRead_->setToolTip("stop reading, keep what was read (Esc)");
  cancelRead_->hide();
  connect(cancelRead_, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
  stopShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  stopShortcut_->setEnabled(false);
  connect(stopShortcut_, &QShortcut::activated, this, [this] { stopRequested_ = true; });
}

void BottomRow::SetStatus(const QString& text) {
  ShowProgress(text);
  emit Said(text, false);
}

void BottomRow::SayProblem(const QString& text) {
  ShowProgress(text);
  emit Said(text, true);
}

void BottomRow::ShowProgress(const QString& text) {
  // A new status ends any reply: without this a later ClearReply() would bring back a status that
  // is out of date.
  beforeReply_.reset();
  status_ = text;
  ShowStatus();
}

void BottomRow::Reply(const QString& text, bool problem) {
  // Replies don't stack. With status "A", Reply("B") then Reply("C") still remembers "A", and
  // ClearReply() shows "A" again.
  const QString before = beforeReply_.value_or(status_);
  status_ = text;
  beforeReply_ = before;
  ShowStatus();
  emit Said(text, problem);
}

void BottomRow::ClearReply() {
  if (!beforeReply_) return;
  // Takes the remembered status and leaves the optional empty, so a second call does nothing.
  status_ = *std::exchange(beforeReply_, std::nullopt);
  ShowStatus();
}

void BottomRow::ShowUnreadProblems(int problems) {
  const QString text = problems == 1 ? QString("1 problem") : QString("%1 problems").arg(problems);
  problems_->setText(text);
  problems_->setAccessibleName(text);
  // Shown or hidden before the fit below, which asks whether the button needs room.
  problems_->setVisible(problems > 0);
  FitPositionBox();
}

void BottomRow::SetNote(const QString& note) {
  if (note == note_) return;
  note_ = note;
  ShowStatus();
}

void BottomRow::ShowStatus() {
  const QString text = note_.isEmpty()     ? status_
                       : status_.isEmpty() ? note_
                                           : status_ + "; " + note_;
  // A long text is shortened in its middle on screen, so that its beginning
  // and its end stay readable: its whole is the tool tip, what a screen
  // reader reads and what the message log keeps.
  statusLine_->setText(
      QFontMetrics(statusLine_->font()).elidedText(text, Qt::ElideMiddle, TextRoom(*statusLine_)));
  statusLine_->setCursorPosition(0);
  statusLine_->setToolTip(text);
  statusLine_->setAccessibleDescription(text);
}

bool BottomRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusLine_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) {
    ShowStatus();
  }
  return QObject::eventFilter(watched, event);
}

QString BottomRow::Status() const { return status_; }

void BottomRow::ShowPosition(const RecordSelector& selector) {
  {
    const QSignalBlocker quiet(selectorBar_);
    selectorBar_->setRange(1, std::max(selector.Maximum(), 1));
    selectorBar_->setValue(selector.Position());
  }
  positionBox_->setText(QString::fromStdString(selector.PositionText()));
  FitPositionBox();
}

void BottomRow::ShowLine(std::int64_t line) {
  positionBox_->setText(QString::number(line));
  positionBox_->repaint();
}

void BottomRow::ShowReading(bool reading) {
  if (reading) stopRequested_ = false;
  selectorBar_->setVisible(!reading);
  cancelRead_->setVisible(reading);
  stopShortcut_->setEnabled(reading);
}

void BottomRow::FitPositionBox() {
  // "#4984 / 5000" whole: the box grows to the left as far as its text
  // needs, and the status line gives way.
  if (scaler_ == nullptr) return;
  const QRect design = Geometry(layout::kPositionBox);
  const int needed =
      QFontMetrics(WindowFont(kDesignPoints)).horizontalAdvance(positionBox_->text()) +
      kPositionPadding;
  QRect position = design;
  position.setLeft(std::min(design.left(), design.right() + 1 - needed));
  QRect status = Geometry(layout::kStatusLine);
  status.setRight(std::min(status.right(), position.left() - kPositionGap));
  if (!problems_->isHidden()) {
    // At the status line's end, which gives way to it.
    const int width = QFontMetrics(WindowFont(kDesignPoints)).horizontalAdvance(problems_->text()) +
                      status.height() + kPositionPadding;
    QRect button = status;
    button.setLeft(status.right() + 1 - width);
    status.setRight(button.left() - kPositionGap);
    scaler_->SetDesignGeometry(problems_, button);
  }
  scaler_->SetDesignGeometry(positionBox_, position);
  scaler_->SetDesignGeometry(statusLine_, status);
}

}  // namespace vormak
