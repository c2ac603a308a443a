#include "ui/chart/reduction.h"

#include <algorithm>
#include <cstdint>

namespace vormak {

std::vector<ChartColumn> ReduceToColumns(std::span<const double> values, int firstRow, int lastRow,
                                         int columns) {
  std::vector<ChartColumn> out;
  firstRow = std::max(firstRow, 1);
  lastRow = std::min(lastRow, static_cast<int>(values.size()));
  const long long rows = lastRow - firstRow + 1;
  if (rows <= 0 || columns <= 0) return out;
  const long long count = std::min<long long>(columns, rows);
  out.reserve(static_cast<std::size_t>(count));
  for (long long c = 0; c < count; ++c) {
    ChartColumn column;
    column.firstRow = firstRow + static_cast<int>(rows * c / count);
    column.lastRow = firstRow + static_cast<int>(rows * (c + 1) / count) - 1;
    const double* v = values.data() + column.firstRow - 1;
    column.min = column.max = v[0];
    int minAt = 0, maxAt = 0;
    for (int i = 1; i <= column.lastRow - column.firstRow; ++i) {
      if (v[i] < column.min) {
        column.min = v[i];
        minAt = i;
      } else if (v[i] > column.max) {
        column.max = v[i];
        maxAt = i;
      }
    }
    column.minFirst = minAt <= maxAt;
    out.push_back(column);
  }
  return out;
}

std::vector<TimeColumn> ReduceTimeToColumns(std::span<const double> times,
                                            std::span<const double> values, double lower,
                                            double upper, int columns) {
  std::vector<TimeColumn> out;
  if (columns <= 0 || !(upper > lower) || times.empty()) return out;
  const double width = (upper - lower) / columns;
  auto i =
      static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), lower) - times.begin());
  const auto columnOf = [&](double t) {
    return std::min(columns - 1, static_cast<int>((t - lower) / width));
  };
  while (i < times.size() && times[i] <= upper) {
    const int column = columnOf(times[i]);
    TimeColumn c;
    c.column = column;
    c.first = i;
    c.min = c.max = values[i];
    std::size_t minAt = i, maxAt = i;
    for (++i; i < times.size() && times[i] <= upper && columnOf(times[i]) == column; ++i) {
      if (values[i] < c.min) {
        c.min = values[i];
        minAt = i;
      } else if (values[i] > c.max) {
        c.max = values[i];
        maxAt = i;
      }
    }
    c.last = i - 1;
    c.minFirst = minAt <= maxAt;
    out.push_back(c);
  }
  return out;
}

std::vector<CellPoint> ReduceToCells(std::span<const double> x, std::span<const double> y,
                                     double xLow, double xHigh, double yLow, double yHigh,
                                     int columns, int rows) {
  std::vector<CellPoint> out;
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0 || columns <= 0 || rows <= 0) return out;
  const double xSpan = xHigh > xLow ? xHigh - xLow : 1;
  const double ySpan = yHigh > yLow ? yHigh - yLow : 1;
  const auto cellOf = [](double v, double low, double span, int cells) {
    const double at = (v - low) / span * cells;
    return at < 0 ? 0 : at >= cells ? cells - 1 : static_cast<int>(at);
  };
  std::vector<std::int32_t> newest(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows),
                                   -1);
  for (std::size_t i = 0; i < n; ++i) {
    // Written so that a value that is no number is outside too.
    if (!(x[i] >= xLow && x[i] <= xHigh && y[i] >= yLow && y[i] <= yHigh)) continue;
    const auto cell = static_cast<std::size_t>(cellOf(y[i], yLow, ySpan, rows)) *
                          static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(cellOf(x[i], xLow, xSpan, columns));
    newest[cell] = static_cast<std::int32_t>(i);
  }
  std::vector<std::int32_t> kept;
  for (const std::int32_t i : newest) {
    if (i >= 0) kept.push_back(i);
  }
  std::sort(kept.begin(), kept.end());
  out.reserve(kept.size());
  for (const std::int32_t i : kept) {
    const auto at = static_cast<std::size_t>(i);
    out.push_back({x[at], y[at], i + 1});
  }
  return out;
}

}  // namespace vormak
