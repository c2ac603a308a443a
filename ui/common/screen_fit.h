#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vormak {

// A width a dialog asks for its contents, held to nine tenths of the screen
// it opens on (less `frame` for what is around the contents), so that it
// opens whole on a small screen or at a large scale; its contents scroll.
inline int WidthWithinScreen(const QWidget& widget, int wanted, int frame = 0) {
  const QScreen* screen =
      widget.screen() != nullptr ? widget.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return wanted;
  return std::min(wanted, screen->availableGeometry().width() * 9 / 10 - frame);
}

}  // namespace vormak
