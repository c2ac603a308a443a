/*
 * Sets the fonts, colours and frame style that the form's controls share; WindowFont keeps the
 * application's font family and changes only size and weight.
 */
#include "ui/window/form_look.h"

#include <QApplication>
#include <QGroupBox>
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
  // A widget type takes its background from one role or another, so all three get the same colour,
  // and the text roles below likewise.
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setColor(role, background);
  }
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, text);
  }
  widget->setPalette(palette);
  // Without this a plain label would leave its background to its parent.
  widget->setAutoFillBackground(true);
}

void DrawClassicFrame(QGroupBox* frame) {
  frame->setStyleSheet(
      "QGroupBox { background-color: rgb(240, 240, 240); border: 1px solid rgb(190, 190, 190);"
      " border-radius: 3px; margin-top: 0.55em; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 5px;"
      " padding: 0 2px; background-color: rgb(240, 240, 240); }");
}

}  // namespace vormak
