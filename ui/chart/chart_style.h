#pragma once

// How the trend chart looks and feels: shared by the files that draw it,
// label it and take the mouse.

#include <QColor>
#include <cmath>
#include <limits>

#include "ui/chart/trend_chart.h"

namespace vormak::chart_style {

inline const QColor kSeriesColor(40, 90, 170);
inline const QColor kWarningColor(230, 160, 0);
inline const QColor kCriticalColor(214, 40, 40);
// The record under the selector: a magenta no series, level or bound takes.
inline const QColor kMarkerColor(192, 0, 192);
inline constexpr int kMarkerPixels = 2;
inline constexpr int kLinePixels = 3;  // the line style's pen width of 30 chart units
inline constexpr double kFewestRowsInView = 3;
inline constexpr double kFewestSecondsInView = 10;
inline constexpr double kBarWidth = 0.8;  // of a row, while each row has a bar of its own
inline constexpr int kClickSlack = 4;     // pixels a click may move before it is a drag
inline constexpr int kNearRecordPixels = 4;
inline constexpr double kWheelZoom = 0.5;  // a wheel step shows half or twice as much
inline constexpr double kTimePadShare = 0.02;
inline constexpr double kLeastTimePad = 30;

inline double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

}  // namespace vormak::chart_style
