/*
 * Keeps a form with fixed design coordinates in proportion to its host. A resize of the host
 * reaches eventFilter, which calls Apply; Apply works out the factor, places the form and, if the
 * factor changed, sets the registered controls from their stored design geometry and font. Because
 * it starts from the stored design and not from the widgets' present state, rounding does not pile
 * up over many resizes. SetDesignFont, SetDesignGeometry and Lengthen change that stored design
 * and place the widgets at the current factor.
 */
#include "ui/window/form_scaler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vormak {

// The smaller ratio wins so that both sides fit: a room of 800 x 300 for a design of 400 x 300
// gives min(2, 1) = 1. An empty design gives 1, which avoids dividing by zero.
double FitFactor(QSize room, QSize design) {
  if (design.isEmpty()) return 1;
  return std::min(static_cast<double>(room.width()) / design.width(),
                  static_cast<double>(room.height()) / design.height());
}

QRect WindowPlacement(const QRect& available, QSize design, int extraHeight, double smallest,
                      int scrollBar) {
  const QSize frame(16, 48);  // what window managers add, about
  const QSize room(available.width() - frame.width(),
                   available.height() - frame.height() - extraHeight);
  // std::clamp needs `smallest` to be at most 1. With 816 x 668 available, 20 of extra height and
  // a design of 1600 x 1000, the room is 800 x 600, the factor min(0.5, 0.6) = 0.5 and the window
  // 800 x 520.
  const double factor = std::clamp(FitFactor(room, design), smallest, 1.0);
  const QSize form(static_cast<int>(std::ceil(design.width() * factor)),
                   static_cast<int>(std::ceil(design.height() * factor)));
  // Never past the screen: a form larger than the room scrolls in it, and
  // the window makes room for the scroll bar where the screen has it.
  const int width = form.height() > room.height() ? form.width() + scrollBar : form.width();
  const int height = form.width() > room.width() ? form.height() + scrollBar : form.height();
  const QSize size(std::min(width, room.width()), std::min(height, room.height()) + extraHeight);
  const QPoint centred = available.center() - QRect(QPoint(), size).center();
  return {QPoint(std::max(centred.x(), available.left()), std::max(centred.y(), available.top())),
          size};
}

QRect ScaleRect(const QRect& design, double factor) {
  const auto at = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
  // Edges are scaled, not sizes, so neighbours stay neighbours.
  const int left = at(design.x()), top = at(design.y());
  // At factor 0.5, two boxes of width 3 at x 0 and x 3 get widths 2 and 1: the shared edge is
  // lround(1.5) = 2 for both, so neither gap nor overlap appears.
  return {left, top, at(design.x() + design.width()) - left,
          at(design.y() + design.height()) - top};
}

// The style's marks of option buttons and check boxes, at the form's scale:
// they are drawn at a fixed size otherwise and crowd their captions.
class FormScaler::MarkStyle : public QProxyStyle {
 public:
  // QProxyStyle takes ownership of the style it is given, so it gets a new one of the same name
  // and not the application's own.
  MarkStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  double factor = 1;

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_RadioButtonLabelSpacing:
      case PM_CheckBoxLabelSpacing:
        // A base of 4 at factor 0.1 would round to 0, hence the floor of 1.
        return std::max(1, static_cast<int>(std::lround(base * factor)));
      default:
        return base;
    }
  }
};

FormScaler::FormScaler(QWidget* host, QWidget* form, QSize design)
    : QObject(host), host_(host), form_(form), design_(design), markStyle_(new MarkStyle) {
  // QWidget::setStyle takes no ownership, so the scaler keeps the style as its child.
  markStyle_->setParent(this);
  form_->setGeometry(QRect(QPoint(0, 0), design_));
  host_->installEventFilter(this);
}

void FormScaler::SetSmallestFactor(double factor) {
  smallest_ = factor;
  host_->setMinimumSize(QSize(static_cast<int>(std::ceil(design_.width() * factor)),
                              static_cast<int>(std::ceil(design_.height() * factor))));
}

void FormScaler::Register(QWidget* control) {
  if (qobject_cast<QAbstractButton*>(control) != nullptr) control->setStyle(markStyle_);
  controls_.push_back({control, ScaleRect(control->geometry(), 1 / factor_), control->font()});
}

void FormScaler::RegisterAtDesign(QWidget* control) {
  if (qobject_cast<QAbstractButton*>(control) != nullptr) control->setStyle(markStyle_);
  // Stored before the next two lines replace the control's geometry and font with scaled ones.
  controls_.push_back({control, control->geometry(), control->font()});
  control->setGeometry(ScaleRect(control->geometry(), factor_));
  control->setFont(ScaledFont(control->font()));
}

void FormScaler::SetDesignFont(QWidget* control, const QFont& font) {
  for (Control& c : controls_) {
    if (c.widget == control) c.font = font;
  }
  control->setFont(ScaledFont(font));
}

void FormScaler::SetDesignGeometry(QWidget* control, const QRect& geometry) {
  // Callers give y as it was before Lengthen: after Lengthen(100, 30) a geometry at y 120 is
  // stored at 150, one at y 80 as it is. Children of other widgets have coordinates relative to
  // their own parent and are left alone.
  const bool below =
      lengthenedBy_ != 0 && control->parentWidget() == form_ && geometry.y() >= lengthenedAt_;
  const QRect placed = below ? geometry.translated(0, lengthenedBy_) : geometry;
  for (Control& c : controls_) {
    if (c.widget == control) c.geometry = placed;
  }
  control->setGeometry(ScaleRect(placed, factor_));
}

void FormScaler::Lengthen(int y, int dy) {
  for (Control& c : controls_) {
    if (c.widget->parentWidget() != form_ || c.geometry.y() < y) continue;
    c.geometry.translate(0, dy);
    c.widget->setGeometry(ScaleRect(c.geometry, factor_));
  }
  lengthenedAt_ = lengthenedBy_ == 0 ? y : std::min(lengthenedAt_, y);
  lengthenedBy_ += dy;
  design_.setHeight(design_.height() + dy);
  SetSmallestFactor(smallest_);
  // When the width is the tighter side, a taller design leaves the factor as it was and Apply
  // would return early. Zero differs from what Apply computes as long as smallest_ is above 0.
  factor_ = 0;  // every control placed again
  Apply();
}

QFont FormScaler::ScaledFont(const QFont& design) const {
  QFont font = design;
  font.setPointSizeF(design.pointSizeF() * factor_);
  return font;
}

bool FormScaler::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

void FormScaler::Apply() {
  const double factor = std::max(FitFactor(host_->size(), design_), smallest_);
  const QSize size(static_cast<int>(std::lround(design_.width() * factor)),
                   static_cast<int>(std::lround(design_.height() * factor)));
  // Comes before the early return because a host that only gets wider can keep its factor and
  // still need the form centred again.
  form_->setGeometry(QRect(QPoint((host_->width() - size.width()) / 2, 0), size));
  if (factor == factor_) return;
  factor_ = factor;
  markStyle_->factor = factor;
  for (const Control& c : controls_) {
    c.widget->setGeometry(ScaleRect(c.geometry, factor_));
    c.widget->setFont(ScaledFont(c.font));
  }
  if (onScaled_) onScaled_();
}

}  // namespace vormak
