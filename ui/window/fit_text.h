#pragma once

#include <QFont>
#include <QString>

class QLineEdit;

namespace vormak {

// `base`, or the largest smaller size down to `smallestPoints` at which
// `text` fits in `room` pixels; past that, narrower letters at that size.
QFont FittingFont(const QFont& base, const QString& text, int room, double smallestPoints);

// The pixels a one-line box has for its text.
int TextRoom(const QLineEdit& box);

}  // namespace vormak
