#include "ui/chart/reduction.h"

#include <algorithm>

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

}  // namespace vormak
