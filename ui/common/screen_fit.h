#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vormak {

// A size (or width) a dialog asks for, held to nine tenths of the screen it
// opens on (less `frame` for what is around the contents), so that it opens
// whole on a small screen or at a large scale; its contents scroll.
inline QSize SizeWithinScreen(const QWidget& widget, QSize wanted, int frame = 0) {
  const QScreen* screen =
      widget.screen() != nullptr ? widget.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return wanted;
  const QSize room = screen->availableGeometry().size() * 9 / 10 - QSize(frame, frame);
  return wanted.boundedTo(room);
}
inline int WidthWithinScreen(const QWidget& widget, int wanted, int frame = 0) {
  return SizeWithinScreen(widget, {wanted, wanted}, frame).width();
}

}  // namespace vormak
