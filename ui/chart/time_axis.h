#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/large_page_allocator.h"
#include "telemetry/passes.h"
#include "telemetry/time_order.h"
#include "ui/chart/reduction.h"

namespace vormak {

// How time-axis labels read: as much as the shown span needs.
enum class TimeLabelForm { TimeOfDay, DayAndMinute, Date };  // HH:MM:SS, MM-DD HH:MM, YYYY-MM-DD
TimeLabelForm LabelFormFor(double spanSeconds);
std::string TimeLabel(std::int64_t seconds, TimeLabelForm form);

// How record-axis labels read for records received at `times`: nothing
// (the time of day, as the reception time reads) while they all lie on one
// UTC day; else with the date, as the time axis writes a span that long.
std::optional<TimeLabelForm> RecordAxisDates(std::span<const double> times);

struct TimeTick {
  double time;
  std::string label;
  friend bool operator==(const TimeTick&, const TimeTick&) = default;
};

// Labelled ticks on whole steps of UTC (seconds, minutes, hours, days,
// months, years) from `lower` to `upper`, as close as labels of
// `labelPixels` (by form) allow on an axis of `axisPixels` without
// overlapping.
std::vector<TimeTick> TimeTicks(double lower, double upper, int axisPixels,
                                const std::array<int, 3>& labelPixels);

// The time axis' title: "UTC", with the date or year the labels leave out.
std::string TimeAxisTitle(double lower, double upper);

// "2025-03-14 10:19:21 to 2025-03-15 08:45:02 UTC"
std::string TimeRangeText(double lower, double upper);

}  // namespace vormak
