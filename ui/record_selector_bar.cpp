/*
 * Turns key presses into a new scroll bar value, taking maximum() as the number of records.
 */
#include "ui/record_selector_bar.h"

#include <QKeyEvent>
#include <algorithm>

namespace vormak {

// Integer division: 45 records give a step of 4, and 5 records would give 0 without the lower
// bound.
int KeyboardPageStep(int records) { return std::max(1, records / 10); }

RecordSelectorBar::RecordSelectorBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void RecordSelectorBar::keyPressEvent(QKeyEvent* event) {
  const int records = maximum();
  int target = value();
  switch (event->key()) {
    case Qt::Key_Left:
      target -= 1;
      break;
    case Qt::Key_Right:
      target += 1;
      break;
    case Qt::Key_PageUp:
      target -= KeyboardPageStep(records);
      break;
    case Qt::Key_PageDown:
      target += KeyboardPageStep(records);
      break;
    case Qt::Key_Home:
      target = minimum();
      break;
    case Qt::Key_End:
      target = records;
      break;
    default:
      // Other keys keep the scroll bar's own handling and skip the clamping below.
      QScrollBar::keyPressEvent(event);
      return;
  }
  setValue(std::clamp(target, minimum(), records));
  event->accept();
}

}  // namespace vormak
