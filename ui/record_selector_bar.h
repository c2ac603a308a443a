#pragma once

#include <QScrollBar>

namespace vormak {

// Records PageUp and PageDown step over: a tenth of the table, at least one.
int KeyboardPageStep(int records);

// The record selector: a scroll bar that takes the focus and answers the
// keyboard. Left and Right step one record, PageUp and PageDown a tenth of
// the table, Home and End go to the first and last. Page clicks with the
// mouse keep their step of one.
class RecordSelectorBar : public QScrollBar {
  Q_OBJECT

 public:
  explicit RecordSelectorBar(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vormak
