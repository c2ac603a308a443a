#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

class QWidget;

namespace vormak {

// The factor that fits a form of `design` size into `room`, keeping its
// proportions.
double FitFactor(QSize room, QSize design);
// Where a window of a form of `design` size, with `extraHeight` above it
// (the menu bar), opens on a screen's `available` area: at its natural size
// when that fits, else as large as fits with room for the window manager's
// frame; the form no smaller than `smallest`, and where that is larger than
// the room, the window fits the room and the form scrolls. Centred, its top
// left inside.
QRect WindowPlacement(const QRect& available, QSize design, int extraHeight, double smallest,
                      int scrollBar = 0);

// A design rectangle at `factor`; at 1 it is the rectangle itself.
QRect ScaleRect(const QRect& design, double factor);

// Scales a form laid out at fixed positions as one: whenever its host is
// resized, every registered control gets its design geometry and font times
// one factor, and the form sits centred in the host. So a bigger window
// shows a bigger picture of the same form and a small screen a smaller one.
class FormScaler : public QObject {
  Q_OBJECT

 public:
  FormScaler(QWidget* host, QWidget* form, QSize design);

  // Takes the control's present geometry and font as its design.
  void Register(QWidget* control);
  // The same for a control placed at its design geometry while the form is
  // at another scale.
  void RegisterAtDesign(QWidget* control);
  // Takes a later design font or geometry of a registered control.
  void SetDesignFont(QWidget* control, const QFont& font);
  void SetDesignGeometry(QWidget* control, const QRect& geometry);
  // Controls from design `y` down moved by `dy`, and the form made that
  // much taller; so are those given a design geometry there later.
  void Lengthen(int y, int dy);
  double Factor() const { return factor_; }
  // The form is never drawn smaller than this, nor its host made smaller.
  void SetSmallestFactor(double factor);
  QFont ScaledFont(const QFont& design) const;
  // Called after each change of the factor.
  void OnScaled(std::function<void()> then) { onScaled_ = std::move(then); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();

  class MarkStyle;
  struct Control {
    QWidget* widget;
    QRect geometry;
    QFont font;
  };
  QWidget* host_;
  QWidget* form_;
  QSize design_;
  double factor_ = 1;
  double smallest_ = 0.1;
  std::vector<Control> controls_;
  int lengthenedAt_ = 0;  // the form's design from here down moved by lengthenedBy_
  int lengthenedBy_ = 0;
  std::function<void()> onScaled_;
  MarkStyle* markStyle_;
};

}  // namespace vormak
