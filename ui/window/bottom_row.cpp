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

  command1_ = new QPushButton("S", form);
  command1_->setObjectName("Command1");
  command1_->setGeometry(Geometry(layout::kCommand1));
  command1_->setFont(plain);
  command1_->setToolTip("save a picture of the window");
  connect(command1_, &QPushButton::clicked, this, &BottomRow::ScreenshotClicked);

  text4_ = new QLineEdit(form);
  text4_->setObjectName("Text4");
  text4_->setGeometry(Geometry(layout::kText4));
  text4_->setReadOnly(true);
  text4_->setFocusPolicy(Qt::ClickFocus);
  text4_->setAccessibleName("Status");
  text4_->setFrame(false);
  text4_->setFont(plain);
  Paint(text4_, kFormBackground, kGreyText);
  text4_->installEventFilter(this);

  problems_ = new QPushButton(form);
  problems_->setObjectName("ProblemsButton");
  problems_->setFont(plain);
  problems_->setIcon(form->style()->standardIcon(QStyle::SP_MessageBoxWarning));
  problems_->setToolTip("problems not yet read: View > Messages (Ctrl+Shift+M)");
  problems_->setAccessibleName("0 problems");
  problems_->setFocusPolicy(Qt::TabFocus);
  problems_->hide();
  connect(problems_, &QPushButton::clicked, this, &BottomRow::ProblemsClicked);

  text2_ = new QLineEdit(form);
  text2_->setObjectName("Text2");
  text2_->setGeometry(Geometry(layout::kText2));
  text2_->setReadOnly(true);
  text2_->setFocusPolicy(Qt::ClickFocus);
  text2_->setAccessibleName("Record position");
  text2_->setFrame(false);
  text2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text2_->setFont(plain);
  Paint(text2_, kFormBackground, kBlack);

  hScroll1_ = new RecordSelectorBar(form);
  hScroll1_->setObjectName("HScroll1");
  hScroll1_->setGeometry(Geometry(layout::kHScroll1));
  hScroll1_->setRange(1, 1);
  hScroll1_->setValue(1);
  hScroll1_->setSingleStep(1);
  hScroll1_->setPageStep(1);
  hScroll1_->setTracking(false);  // dragging alone changes nothing; letting go does
  hScroll1_->setAccessibleName("Record selector");
  connect(hScroll1_, &QScrollBar::valueChanged, this, &BottomRow::SelectorMoved);

  // While files are read, Cancel stands where the selector stands, and Esc
  // does the same.
  cancelRead_ = new QPushButton("Cancel", form);
  cancelRead_->setObjectName("CancelRead");
  cancelRead_->setGeometry(Geometry(layout::kHScroll1));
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
  beforeReply_.reset();
  status_ = text;
  ShowStatus();
}

void BottomRow::Reply(const QString& text, bool problem) {
  const QString before = beforeReply_.value_or(status_);
  status_ = text;
  beforeReply_ = before;
  ShowStatus();
  emit Said(text, problem);
}

void BottomRow::ClearReply() {
  if (!beforeReply_) return;
  status_ = *std::exchange(beforeReply_, std::nullopt);
  ShowStatus();
}

void BottomRow::ShowUnreadProblems(int problems) {
  const QString text = problems == 1 ? QString("1 problem") : QString("%1 problems").arg(problems);
  problems_->setText(text);
  problems_->setAccessibleName(text);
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
  text4_->setText(
      QFontMetrics(text4_->font()).elidedText(text, Qt::ElideMiddle, TextRoom(*text4_)));
  text4_->setCursorPosition(0);
  text4_->setToolTip(text);
  text4_->setAccessibleDescription(text);
}

bool BottomRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text4_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) {
    ShowStatus();
  }
  return QObject::eventFilter(watched, event);
}

QString BottomRow::Status() const { return status_; }

void BottomRow::ShowPosition(const RecordSelector& selector) {
  {
    const QSignalBlocker quiet(hScroll1_);
    hScroll1_->setRange(1, std::max(selector.Maximum(), 1));
    hScroll1_->setValue(selector.Position());
  }
  text2_->setText(QString::fromStdString(selector.PositionText()));
  FitPositionBox();
}

void BottomRow::ShowLine(std::int64_t line) {
  text2_->setText(QString::number(line));
  text2_->repaint();
}

void BottomRow::ShowReading(bool reading) {
  if (reading) stopRequested_ = false;
  hScroll1_->setVisible(!reading);
  cancelRead_->setVisible(reading);
  stopShortcut_->setEnabled(reading);
}

void BottomRow::FitPositionBox() {
  // "#4984 / 5000" whole: the box grows to the left as far as its text
  // needs, and the status line gives way.
  if (scaler_ == nullptr) return;
  const QRect design = Geometry(layout::kText2);
  const int needed =
      QFontMetrics(WindowFont(kDesignPoints)).horizontalAdvance(text2_->text()) + kPositionPadding;
  QRect position = design;
  position.setLeft(std::min(design.left(), design.right() + 1 - needed));
  QRect status = Geometry(layout::kText4);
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
  scaler_->SetDesignGeometry(text2_, position);
  scaler_->SetDesignGeometry(text4_, status);
}

}  // namespace vormak
