/*
 * Scales a form of fixed design as one piece to the size of its host widget. An event filter on
 * the host calls Apply at each resize, which finds the factor, places the form, and sets geometry
 * and font of the registered controls from their design values. Those values are kept unscaled, so
 * rounding does not add up over many resizes.
 */
#include "ui/form_scaler.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vormak {

// The smaller ratio wins, so both sides fit: a room of 800 by 300 for a design of 400 by 200 gives
// min(2, 1.5) = 1.5. An empty design gives 1 and avoids a division by zero.
double FitFactor(QSize room, QSize design) {
  if (design.isEmpty()) return 1;
  return std::min(static_cast<double>(room.width()) / design.width(),
                  static_cast<double>(room.height()) / design.height());
}

QRect ScaleRect(const QRect& design, double factor) {
  const auto at = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
  // Edges are scaled, not sizes, so neighbours stay neighbours.
  const int left = at(design.x()), top = at(design.y());
  // At factor 1.5, controls at x 1 and x 2, each 1 wide, span 2 to 3 and 3 to 5. They touch,
  // though their widths now differ.
  return {left, top, at(design.x() + design.width()) - left,
          at(design.y() + design.height()) - top};
}

FormScaler::FormScaler(QWidget* host, QWidget* form, QSize design)
    : QObject(host), host_(host), form_(form), design_(design) {
  form_->setGeometry(QRect(QPoint(0, 0), design_));
  host_->installEventFilter(this);
}

// Dividing by the current factor turns the geometry back into design units. The font is taken as
// it stands, so it must be the design font at this moment.
void FormScaler::Register(QWidget* control) {
  controls_.push_back({control, ScaleRect(control->geometry(), 1 / factor_), control->font()});
}

void FormScaler::SetDesignFont(QWidget* control, const QFont& font) {
  for (Control& c : controls_) {
    if (c.widget == control) c.font = font;
  }
  control->setFont(ScaledFont(font));
}

QFont FormScaler::ScaledFont(const QFont& design) const {
  QFont font = design;
  // Needs a font sized in points; QFont reports -1 for one sized in pixels.
  font.setPointSizeF(design.pointSizeF() * factor_);
  return font;
}

bool FormScaler::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

void FormScaler::Apply() {
  // The floor of 0.1 keeps the factor above zero, which Register divides by.
  const double factor = std::max(FitFactor(host_->size(), design_), 0.1);
  const QSize size(static_cast<int>(std::lround(design_.width() * factor)),
                   static_cast<int>(std::lround(design_.height() * factor)));
  form_->setGeometry(QRect(QPoint((host_->width() - size.width()) / 2, 0), size));
  // The form is placed before this return, because a wider host moves its centre even when the
  // height still sets the same factor.
  if (factor == factor_) return;
  factor_ = factor;
  for (const Control& c : controls_) {
    c.widget->setGeometry(ScaleRect(c.geometry, factor_));
    c.widget->setFont(ScaledFont(c.font));
  }
  // Runs after the fonts were reset to their scaled design size, so the callback can adjust single
  // controls again.
  if (onScaled_) onScaled_();
}

}  // namespace vormak
