/*
 * Copies one channel of the decoded records into parallel lists of values and row labels, and
 * works out how many rows lie between labels.
 */
#include "ui/chart_data.h"

#include <algorithm>

namespace vormak {

int CategoryStep(int rows) {
  const int whole = rows / kAutoScaleRows;
  const int rest = rows % kAutoScaleRows;
  if (rest * 2 > kAutoScaleRows) return whole + 1;
  if (rest * 2 == kAutoScaleRows) return whole + whole % 2;
  return whole;
}

std::string RowLabel(std::string_view rxTime) {
  return rxTime.size() > 11 ? std::string(rxTime.substr(11, 8)) : std::string();
}

int LabelStep(int visibleRows, int leastStep, int axisPixels, int labelPixels) {
  const long long room = std::max(axisPixels, 1);
  // Rounded up in 64 bits, so the product cannot overflow: 250 rows with 60-pixel labels on 600
  // pixels give 25.
  const long long fit = (static_cast<long long>(visibleRows) * labelPixels + room - 1) / room;
  return static_cast<int>(std::max<long long>({1, leastStep, fit}));
}

// `channel` must be a valid index into each record's Values.
ChartData BuildChartData(const BeaconDecoder& decoder, int channel, bool bars) {
  ChartData data;
  data.style = bars ? ChartData::Style::Bars : ChartData::Style::Line;
  data.penWidth = bars ? 1.0f : 30.0f;
  data.rowCount = decoder.RecordCount();
  data.autoScale = data.rowCount <= kAutoScaleRows;
  data.step = data.autoScale ? 0 : CategoryStep(data.rowCount);
  data.values.reserve(static_cast<std::size_t>(data.rowCount));
  data.labels.reserve(static_cast<std::size_t>(data.rowCount));
  for (const BeaconRecord& record : decoder.Records()) {
    data.values.push_back(record.Values[static_cast<std::size_t>(channel)]);
    data.labels.push_back(RowLabel(record.RxTime));
  }
  return data;
}

}  // namespace vormak
