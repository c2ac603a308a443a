#pragma once

#include <QScrollBar>

namespace vormak {

// Records PageUp and PageDown step over: a tenth of the table, at least one.
int KeyboardPageStep(int records);

// The handle's length in a groove: the style's own, never more than a third
// of the groove, so its place can always be seen.
int SelectorHandleLength(int styleLength, int grooveLength);

// The record selector: a scroll bar that takes the focus and answers the
// keyboard. Left and Right step one record, PageUp and PageDown a tenth of
// the table, Home and End go to the first and last. Page clicks with the
// mouse keep their step of one. With the focus it shows a dotted frame, as
// the classic form marks the focused control.
class RecordSelectorBar : public QScrollBar {
  Q_OBJECT

 public:
  explicit RecordSelectorBar(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class HandleStyle;
};

}  // namespace vormak
