/*
 * Sets fonts, colours and frames on the controls of the classic form. Paint() works through the
 * palette and PaintValueBox() builds on it, adding a style sheet only for a chosen box that is out
 * of limits. The functions keep no state, so a box is simply painted again whenever its level or
 * the selection changes.
 */
#include "ui/common/form_look.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>

namespace vormak {

QFont WindowFont(double points, bool bold) {
  QFont font = QApplication::font();
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

void Paint(QWidget* widget, const QColor& background, const QColor& text) {
  QPalette palette = widget->palette();
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setColor(role, background);
  }
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, text);
  }
  widget->setPalette(palette);
  // Without this, widgets that do not draw their own background, such as labels, would ignore the
  // new colour.
  widget->setAutoFillBackground(true);
}

void PaintValueBox(QLineEdit* box, const BoxState& state) {
  // The first match wins, so a limit's colour hides the selection's: a chosen box at warning level
  // is #ffc400, not the pale yellow, and only the frame tells that it is chosen.
  const QColor background = state.level == LimitLevel::Critical  ? kCriticalBox
                            : state.level == LimitLevel::Warning ? kWarningBox
                            : state.selected                     ? kSelectedBox
                            : state.anySelected                  ? kOtherBox
                                                                 : kFormBackground;
  const QColor text = state.level == LimitLevel::Critical ? kWhite : state.text;
  // The chosen channel stays recognisable in a limit's colour: framed. A
  // style sheet is set only where needed: it would take the palette's place.
  const QString framed = state.selected && state.level != LimitLevel::InLimits
                             ? QString(
                                   "QLineEdit { border: 2px solid rgb(0, 0, 128);"
                                   " background: %1; color: %2; }")
                                   .arg(background.name(), text.name())
                             : QString();
  // Setting a style sheet makes Qt restyle the widget, so it is done only on a change. Going back
  // to an empty one removes the frame and lets the palette below show again.
  if (box->styleSheet() != framed) box->setStyleSheet(framed);
  Paint(box, background, text);
}

void DrawClassicFrame(QGroupBox* frame) {
  frame->setStyleSheet(
      "QGroupBox { background-color: rgb(240, 240, 240); border: 1px solid rgb(190, 190, 190);"
      " border-radius: 3px; margin-top: 0.55em; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 5px;"
      " padding: 0 2px; background-color: rgb(240, 240, 240); }");
}

}  // namespace vormak
