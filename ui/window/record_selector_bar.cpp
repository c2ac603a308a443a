/*
 * Provides a horizontal scroll bar whose handle is kept short and whose keys step through records.
 * The constructor installs HandleStyle, which alters only the rectangle of the slider. Keys end in
 * setValue, so they reach listeners as ordinary value changes.
 */
#include "ui/window/record_selector_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

namespace vormak {

// Integer division: 57 records give 5, and 6 records give 1 instead of 0.
int KeyboardPageStep(int records) { return std::max(1, records / 10); }

int SelectorHandleLength(int styleLength, int grooveLength) {
  // In a groove of 300 a handle of 180 becomes 100 and one of 40 stays; a groove under 3 still
  // gives 1.
  return std::max(1, std::min(styleLength, grooveLength / 3));
}

// The style's scroll bar with a handle of at most a third of its groove.
class RecordSelectorBar::HandleStyle : public QProxyStyle {
 public:
  // The proxy owns its base style, so it gets a new one and not the application's shared object.
  HandleStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    const QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_ScrollBar || sub != SC_ScrollBarSlider) return rect;
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (bar == nullptr || bar->orientation != Qt::Horizontal) return rect;
    const QRect groove = QProxyStyle::subControlRect(control, option, SC_ScrollBarGroove, widget);
    const int length = SelectorHandleLength(rect.width(), groove.width());
    if (length == rect.width()) return rect;
    // A shorter handle has further to travel, so its place is worked out anew: groove 300, length
    // 100, range 1 to 101 and position 51 give 100.
    const int at = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                           groove.width() - length, bar->upsideDown);
    return {groove.x() + at, rect.y(), length, rect.height()};
  }
};

RecordSelectorBar::RecordSelectorBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  setFocusPolicy(Qt::StrongFocus);
  auto* style = new HandleStyle;
  // setStyle takes no ownership; the parent deletes the style.
  style->setParent(this);
  setStyle(style);
}

void RecordSelectorBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
  // drawRect reaches one pixel past the width and height, so -2 leaves the same margin of one on
  // all sides.
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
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
      QScrollBar::keyPressEvent(event);
      return;
  }
  // PageUp from record 3 of 50 aims at -2 and stops at the minimum.
  setValue(std::clamp(target, minimum(), records));
  event->accept();
}

}  // namespace vormak
