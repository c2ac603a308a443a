#pragma once

// Many records in few pixels: per pixel column the least and greatest
// value, so that no spike is lost however many records share a column.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vormak {

// The least and greatest value of each block of kSize values, and whether
// the least comes first: a column of thousands of records is then read a
// block at a time, except at its ends.
struct ValueBlocks {
  static constexpr std::size_t kSize = 64;
  std::vector<double> min, max;
  std::vector<std::uint8_t> minFirst;
  bool empty() const { return min.empty(); }
};
ValueBlocks BlocksOf(std::span<const double> values);

// One pixel column of a chart of many rows: the rows it covers, and their
// least and greatest value, so that no spike is lost however many rows
// share a column.
struct ChartColumn {
  int firstRow = 0;  // 1-based
  int lastRow = 0;
  double min = 0;
  double max = 0;
  bool minFirst = true;  // the least value comes before the greatest
  friend bool operator==(const ChartColumn&, const ChartColumn&) = default;
};

// Rows `firstRow` to `lastRow` (1-based) of `values` in `columns` columns,
// the rows shared out as evenly as they go.
// `blocks`, if any, are those of `values`: the same columns, faster.
std::vector<ChartColumn> ReduceToColumns(std::span<const double> values, int firstRow, int lastRow,
                                         int columns, const ValueBlocks* blocks = nullptr);

// One pixel column of a time axis: the records (indices into the time
// order) whose times lie in it, and their least and greatest value.
struct TimeColumn {
  int column = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  double min = 0;
  double max = 0;
  bool minFirst = true;
  friend bool operator==(const TimeColumn&, const TimeColumn&) = default;
};

// The records with times from `lower` to `upper` in `columns` columns of
// equal time; columns without a record are left out, so gaps stay empty.
// `values` are in time order, as `times`.
std::vector<TimeColumn> ReduceTimeToColumns(std::span<const double> times,
                                            std::span<const double> values, double lower,
                                            double upper, int columns,
                                            const ValueBlocks* blocks = nullptr);

// One point of a chart of one channel against another, and its record.
struct CellPoint {
  double x = 0;
  double y = 0;
  int record = 0;  // 1-based
  friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

// The records' points (x[i], y[i]) on a grid of `columns` × `rows` cells
// over [xLow, xHigh] × [yLow, yHigh]: one per occupied cell, the newest
// record's, so that the picture keeps every cell that has any; oldest
// first, so that the newest is drawn on top.
std::vector<CellPoint> ReduceToCells(std::span<const double> x, std::span<const double> y,
                                     double xLow, double xHigh, double yLow, double yHigh,
                                     int columns, int rows);

}  // namespace vormak
