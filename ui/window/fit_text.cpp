#include "ui/window/fit_text.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

namespace vormak {
namespace {

constexpr int kNarrowest = 60;  // per cent of the letters' own width

}  // namespace

QFont FittingFont(const QFont& base, const QString& text, int room, double smallestPoints) {
  if (QFontMetrics(base).horizontalAdvance(text) <= room) return base;
  QFont font = base;
  for (double points = base.pointSizeF() - 0.25; points >= smallestPoints; points -= 0.25) {
    font.setPointSizeF(points);
    if (QFontMetrics(font).horizontalAdvance(text) <= room) return font;
  }
  // Still too wide at the smallest size: narrower letters.
  font.setPointSizeF(smallestPoints);
  for (int stretch = 95; stretch >= kNarrowest; stretch -= 5) {
    font.setStretch(stretch);
    if (QFontMetrics(font).horizontalAdvance(text) <= room) return font;
  }
  return font;
}

int TextRoom(const QLineEdit& box) {
  // What the line edit keeps for its frame and its own margin of 2 pixels a side.
  const int frame = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
  const QMargins text = box.textMargins();
  return box.width() - 2 * frame - 4 - text.left() - text.right();
}

void FitValueBox(QLineEdit& box, const QFont& base, double smallestPoints, const QString& valueName,
                 const QString& limit) {
  const QFont font = FittingFont(base, box.text(), TextRoom(box), smallestPoints);
  if (box.font() != font) box.setFont(font);
  const bool shrunk = font.pointSizeF() < base.pointSizeF() || font.stretch() != base.stretch();
  QString tip = valueName.isEmpty() && shrunk ? box.text() : valueName;
  if (!limit.isEmpty()) tip = tip.isEmpty() ? limit : tip + "\n" + limit;
  // Unchanged texts are not set again: each setting tells screen readers.
  if (box.toolTip() != tip) box.setToolTip(tip);
  if (box.accessibleDescription() != limit) box.setAccessibleDescription(limit);
}

}  // namespace vormak
