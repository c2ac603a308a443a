/*
 * Thins records out to what a grid of pixels can show. ReduceToColumns shares rows out by number
 * and ReduceTimeToColumns by time; both take the least and greatest value of a column from
 * ExtremesOf, which reads whole blocks prepared by BlocksOf where it can and single values
 * elsewhere. The blocks must come from the same values in the same order, since they are read in
 * their place. ReduceToCells works on its own and keeps one record per occupied cell.
 */
#include "ui/chart/reduction.h"

#include <algorithm>
#include <cstdint>

namespace vormak {

namespace {

// The least and greatest of values [first, end), the first of each where
// they repeat, and whether the least comes first.
struct Extremes {
  double min = 0;
  double max = 0;
  bool minFirst = true;
};
Extremes ExtremesOf(std::span<const double> values, std::size_t first, std::size_t end,
                    const ValueBlocks* blocks) {
  Extremes out;
  // The range must not be empty: its first value is the start for both extremes.
  out.min = out.max = values[first];
  std::size_t minAt = first, maxAt = first;
  const auto scan = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      // Strict comparisons keep the first of equal values. A value below the least cannot be above
      // the greatest too, so one branch is enough.
      if (values[i] < out.min) {
        out.min = values[i];
        minAt = i;
      } else if (values[i] > out.max) {
        out.max = values[i];
        maxAt = i;
      }
    }
  };
  constexpr std::size_t kSize = ValueBlocks::kSize;
  // Rounded up, as `first` is already taken. For first 10 and end 300 this is block 1 and endBlock
  // is 4: 11 to 63 are scanned singly, blocks 1 to 3 cover 64 to 255, and 256 to 299 are scanned
  // singly again.
  const std::size_t firstBlock = (first + 1 + kSize - 1) / kSize;  // whole blocks after `first`
  const std::size_t endBlock = end / kSize;
  // A range with no whole block inside is scanned value by value, with the same result.
  if (blocks == nullptr || blocks->empty() || firstBlock >= endBlock) {
    scan(first + 1, end);
  } else {
    scan(first + 1, firstBlock * kSize);
    for (std::size_t b = firstBlock; b < endBlock; ++b) {
      // Within a block only the order of its least and greatest counts.
      const std::size_t at = b * kSize;
      if (blocks->min[b] < out.min) {
        out.min = blocks->min[b];
        // Not the true position, only one inside the block. That is enough to order it against
        // finds in other blocks, and 0 or 1 orders the two extremes of the same block.
        minAt = at + (blocks->minFirst[b] != 0 ? 0 : 1);
      }
      // Not an else: one block can bring both a new least and a new greatest value.
      if (blocks->max[b] > out.max) {
        out.max = blocks->max[b];
        maxAt = at + (blocks->minFirst[b] != 0 ? 1 : 0);
      }
    }
    scan(endBlock * kSize, end);
  }
  // When all values are equal both positions are `first`, and the least counts as coming first.
  out.minFirst = minAt <= maxAt;
  return out;
}

}  // namespace

ValueBlocks BlocksOf(std::span<const double> values) {
  ValueBlocks blocks;
  // Values after the last whole block get no entry: 200 values make 3 blocks, and the last 8 are
  // left to the single scan in ExtremesOf.
  const std::size_t count = values.size() / ValueBlocks::kSize;  // whole blocks only
  blocks.min.resize(count);
  blocks.max.resize(count);
  blocks.minFirst.resize(count);
  for (std::size_t b = 0; b < count; ++b) {
    const std::size_t first = b * ValueBlocks::kSize;
    const Extremes e = ExtremesOf(values, first, first + ValueBlocks::kSize, nullptr);
    blocks.min[b] = e.min;
    blocks.max[b] = e.max;
    blocks.minFirst[b] = e.minFirst ? 1 : 0;
  }
  return blocks;
}

std::vector<ChartColumn> ReduceToColumns(std::span<const double> values, int firstRow, int lastRow,
                                         int columns, const ValueBlocks* blocks) {
  std::vector<ChartColumn> out;
  firstRow = std::max(firstRow, 1);
  lastRow = std::min(lastRow, static_cast<int>(values.size()));
  // Wide enough for the products of rows and column numbers below, which can exceed an int.
  const long long rows = lastRow - firstRow + 1;
  if (rows <= 0 || columns <= 0) return out;
  // No more columns than rows, so that each column has at least one row.
  const long long count = std::min<long long>(columns, rows);
  out.reserve(static_cast<std::size_t>(count));
  for (long long c = 0; c < count; ++c) {
    ChartColumn column;
    // Each column starts right after the one before it ends, with no row lost or shared. Ten rows
    // from row 1 in 4 columns give rows 1-2, 3-5, 6-7 and 8-10.
    column.firstRow = firstRow + static_cast<int>(rows * c / count);
    column.lastRow = firstRow + static_cast<int>(rows * (c + 1) / count) - 1;
    // From 1-based rows, last included, to 0-based indices, end excluded: only the first needs the
    // 1 taken off.
    const Extremes e = ExtremesOf(values, static_cast<std::size_t>(column.firstRow - 1),
                                  static_cast<std::size_t>(column.lastRow), blocks);
    column.min = e.min;
    column.max = e.max;
    column.minFirst = e.minFirst;
    out.push_back(column);
  }
  return out;
}

std::vector<TimeColumn> ReduceTimeToColumns(std::span<const double> times,
                                            std::span<const double> values, double lower,
                                            double upper, int columns, const ValueBlocks* blocks) {
  std::vector<TimeColumn> out;
  // Written as a negation so that a bound that is no number also gives an empty result.
  if (columns <= 0 || !(upper > lower) || times.empty()) return out;
  const double width = (upper - lower) / columns;
  // The binary searches here and in endOf need the times in ascending order.
  auto i =
      static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), lower) - times.begin());
  const auto columnOf = [&](double t) {
    // A time equal to `upper` would fall one past the last column: from 0 to 100 in 10 columns,
    // 100 gives 10 and is put into 9.
    return std::min(columns - 1, static_cast<int>((t - lower) / width));
  };
  // The end of the column of times[i]: found by search near its edge, then
  // settled by the rule itself, so that no time is divided but at edges.
  const std::size_t n = std::min(times.size(), values.size());
  const auto endOf = [&](std::size_t from, int column) {
    const double edge = column == columns - 1 ? upper : lower + (column + 1) * width;
    auto end = static_cast<std::size_t>(
        std::upper_bound(times.begin() + static_cast<std::ptrdiff_t>(from),
                         times.begin() + static_cast<std::ptrdiff_t>(n), edge) -
        times.begin());
    // The search takes in a time right on the edge, which belongs to the next column: with columns
    // 10 wide from 0, time 10 is found for column 0 but columnOf says 1, so the end steps back.
    // The end is always past `from`, as times[from] is in its own column, and so the loop below
    // moves on.
    const auto inColumn = [&](std::size_t k) {
      return times[k] <= upper && columnOf(times[k]) == column;
    };
    while (end > from + 1 && !inColumn(end - 1)) --end;
    while (end < n && inColumn(end)) ++end;
    return end;
  };
  while (i < n && times[i] <= upper) {
    const int column = columnOf(times[i]);
    const std::size_t end = endOf(i, column);
    TimeColumn c;
    c.column = column;
    c.first = i;
    const Extremes e = ExtremesOf(values, i, end, blocks);
    c.min = e.min;
    c.max = e.max;
    c.minFirst = e.minFirst;
    i = end;
    c.last = i - 1;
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
  // A range without extent gets a span of 1 to avoid dividing by zero; its points then fall into
  // the first cell.
  const double xSpan = xHigh > xLow ? xHigh - xLow : 1;
  const double ySpan = yHigh > yLow ? yHigh - yLow : 1;
  const auto cellOf = [](double v, double low, double span, int cells) {
    const double at = (v - low) / span * cells;
    // A value at the upper bound belongs to the last cell, not to one past it.
    return at < 0 ? 0 : at >= cells ? cells - 1 : static_cast<int>(at);
  };
  // One entry per cell, row after row, with -1 for a cell that has no record.
  std::vector<std::int32_t> newest(
      static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), -1);
  for (std::size_t i = 0; i < n; ++i) {
    // Written so that a value that is no number is outside too.
    if (!(x[i] >= xLow && x[i] <= xHigh && y[i] >= yLow && y[i] <= yHigh)) continue;
    const auto cell = static_cast<std::size_t>(cellOf(y[i], yLow, ySpan, rows)) *
                          static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(cellOf(x[i], xLow, xSpan, columns));
    // Records are visited in order, so a later one overwrites an earlier one in the same cell.
    newest[cell] = static_cast<std::int32_t>(i);
  }
  std::vector<std::int32_t> kept;
  for (const std::int32_t i : newest) {
    if (i >= 0) kept.push_back(i);
  }
  // The grid gives them in cell order; sorting by index brings back the order of the records.
  std::sort(kept.begin(), kept.end());
  out.reserve(kept.size());
  for (const std::int32_t i : kept) {
    const auto at = static_cast<std::size_t>(i);
    out.push_back({x[at], y[at], i + 1});
  }
  return out;
}

}  // namespace vormak
