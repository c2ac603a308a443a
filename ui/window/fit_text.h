#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

namespace vormak {

// A value that does not fit its box shrinks down to this, at design size.
inline constexpr double kSmallestValuePoints = 6;

// `base`, or the largest smaller size down to `smallestPoints` at which
// `text` fits in `room` pixels; past that, narrower letters at that size.
QFont FittingFont(const QFont& base, const QString& text, int room, double smallestPoints);

// The pixels a one-line box has for its text.
int TextRoom(const QLineEdit& box);

// A value box's text shown whole: at `base`, or smaller down to
// `smallestPoints` when it does not fit, the whole text then in the tool tip
// (where no value name stands there); `limit` says how the value stands
// against its limits, in the tool tip and for screen readers.
void FitValueBox(QLineEdit& box, const QFont& base, double smallestPoints, const QString& valueName,
                 const QString& limit);

}  // namespace vormak
