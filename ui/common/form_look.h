#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include "telemetry/channel_limits.h"
#include "ui/common/window_layout.h"

class QGroupBox;
class QLineEdit;
class QWidget;

namespace vormak {

// The classic form's colours.
inline const QColor kFormBackground(240, 240, 240);
inline const QColor kGreyText(128, 128, 128);
inline const QColor kNavyText(0, 0, 128);
inline const QColor kSelectedBox(255, 255, 192);
inline const QColor kOtherBox(255, 255, 255);
inline const QColor kBlack(0, 0, 0);
// Limits: a value at warning level, and at critical level.
inline const QColor kWarningBox(255, 196, 0);
inline const QColor kCriticalBox(214, 40, 40);
inline const QColor kWhite(255, 255, 255);

inline constexpr double kDesignPoints = 8.25;  // the form's text

// A rectangle of the layout, in pixels at the design size.
inline QRect Geometry(const layout::Rect& r) {
  return {layout::Px(r.x), layout::Px(r.y), layout::Px(r.w), layout::Px(r.h)};
}
inline QRect Geometry(int x, int y, const layout::Rect& size) {
  return {layout::Px(x), layout::Px(y), layout::Px(size.w), layout::Px(size.h)};
}

// The platform's sans-serif font at the size and weight the layout asks for.
QFont WindowFont(double points, bool bold = false);

// Background and text colour of a control, set on the control itself so
// that nothing is inherited from its frame.
void Paint(QWidget* widget, const QColor& background, const QColor& text);

// A channel's value box: in its limit level's colour, the chosen channel's
// lighter than the others (which stay plain until one is chosen), framed
// where it is both chosen and out of limits.
struct BoxState {
  LimitLevel level = LimitLevel::InLimits;
  bool selected = false;
  bool anySelected = false;
  QColor text = kBlack;  // in limits
};
void PaintValueBox(QLineEdit* box, const BoxState& state);

// A frame as the classic form has it: one plain background inside and out
// (the platform's panel is darker, and showed as patches around the
// controls), and the border halfway up the caption, above the first row.
void DrawClassicFrame(QGroupBox* frame);

}  // namespace vormak
