/*
 * Turns a range of seconds since 1970 into UTC tick marks, labels and titles for a chart's time
 * axis. The length of the range picks a label form, and that form decides both the finest step
 * allowed and what the title must add. Steps are tried from fine to coarse, seconds first, then
 * calendar months, then years, and the first one wide enough for the labels is used. Nothing is
 * kept between calls.
 */
#include "ui/chart/time_axis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "decoding/reception_time.h"

namespace vormak {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr int kLabelGap = 8;  // pixels between two labels at least

// Steps of whole seconds, then of months and of years.
constexpr std::int64_t kSecondSteps[] = {1,     2,     5,     10,   15,       30,       60,
                                         120,   300,   600,   900,  1800,     3600,     7200,
                                         10800, 21600, 43200, kDay, 2 * kDay, 7 * kDay, 14 * kDay};
constexpr int kMonthSteps[] = {1, 2, 3, 6};
constexpr int kYearSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000};

// Rounds down where plain division rounds towards zero, so times before 1970 land on the right
// step: -1 by 60 gives -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

TimeLabelForm LabelFormFor(double span) {
  if (span <= static_cast<double>(kDay)) return TimeLabelForm::TimeOfDay;
  if (span <= 366.0 * kDay) return TimeLabelForm::DayAndMinute;
  return TimeLabelForm::Date;
}

std::optional<TimeLabelForm> RecordAxisDates(std::span<const double> times) {
  if (times.empty()) return std::nullopt;
  const auto [low, high] = std::minmax_element(times.begin(), times.end());
  const auto day = [](double t) { return std::floor(t / static_cast<double>(kDay)); };
  if (day(*low) == day(*high)) return std::nullopt;
  const TimeLabelForm form = LabelFormFor(*high - *low);
  // Two times a few minutes apart can still straddle midnight, say 23:59 and 00:01. Their span
  // alone asks for the time of day, which would hide the change of date.
  return form == TimeLabelForm::TimeOfDay ? TimeLabelForm::DayAndMinute : form;
}

std::string TimeLabel(std::int64_t seconds, TimeLabelForm form) {
  const std::string text = FormatUnixSecondsUtc(seconds);  // YYYY-MM-DD HH:MM:SS
  // Counted from the end, so a five-digit year gives 1 here and the offsets below still hit month
  // and hour. The text must have at least 19 characters.
  const std::size_t date = text.size() - 19;               // years past 9999 are longer
  switch (form) {
    case TimeLabelForm::TimeOfDay:
      return text.substr(date + 11, 8);
    case TimeLabelForm::DayAndMinute:
      return text.substr(date + 5, 11);
    case TimeLabelForm::Date:
      break;
  }
  return text.substr(0, date + 10);
}

std::vector<TimeTick> TimeTicks(double lower, double upper, int axisPixels,
                                const std::array<int, 3>& labelPixels) {
  std::vector<TimeTick> ticks;
  // Written as a negation so that a NaN bound also ends here.
  if (!(upper > lower) || axisPixels <= 0) return ticks;
  const double span = upper - lower;
  const TimeLabelForm form = LabelFormFor(span);
  const double needed = labelPixels[static_cast<std::size_t>(form)] + kLabelGap;
  // The least spacing in seconds that keeps labels apart.
  const double least = needed * span / axisPixels;
  const std::int64_t first = static_cast<std::int64_t>(std::ceil(lower));
  const std::int64_t last = static_cast<std::int64_t>(std::floor(upper));
  const auto add = [&](std::int64_t t) {
    if (t >= first && t <= last) ticks.push_back({static_cast<double>(t), TimeLabel(t, form)});
  };
  // A label form that leaves out seconds or the time of day needs steps
  // it can show.
  const std::int64_t smallest = form == TimeLabelForm::TimeOfDay      ? 1
                                : form == TimeLabelForm::DayAndMinute ? 60
                                                                      : kDay;
  for (const std::int64_t step : kSecondSteps) {
    // With 52-pixel labels, an hour across 600 pixels needs 60 * 3600 / 600 = 360 seconds, so 300
    // is passed over and 600 taken.
    if (step < smallest || static_cast<double>(step) < least) continue;
    // Starts at the first multiple of the step not before `first`: with a step of 60, 61 gives 120
    // and 60 stays 60. Multiples count from 1970-01-01, a Thursday, so weekly ticks fall on
    // Thursdays.
    for (std::int64_t t = FloorDiv(first + step - 1, step) * step; t <= last; t += step) add(t);
    return ticks;
  }
  const UtcFields from = SplitUnixSeconds(first);
  for (const int months : kMonthSteps) {
    // Judged by the shortest month, so labels stay apart in February too.
    if (months * 28.0 * kDay < least) continue;
    std::int64_t year = from.year;
    // Rounds down to a multiple of the step within the year: November with a step of 3 gives 9,
    // October. That may lie before `first`, in which case `add` drops it.
    int month = static_cast<int>(from.month - 1) / months * months;  // 0-based
    for (;;) {
      const std::int64_t t = UnixSecondsOf(year, static_cast<unsigned>(month + 1), 1);
      if (t > last) break;
      add(t);
      month += months;
      if (month >= 12) {
        month -= 12;
        ++year;
      }
    }
    return ticks;
  }
  for (const int years : kYearSteps) {
    if (years * 365.0 * kDay < least) continue;
    for (std::int64_t year = FloorDiv(from.year, years) * years;; year += years) {
      const std::int64_t t = UnixSecondsOf(year, 1, 1);
      if (t > last) break;
      add(t);
    }
    return ticks;
  }
  // Even the longest step would crowd the labels, so there are no ticks.
  return ticks;
}

std::string TimeAxisTitle(double lower, double upper) {
  const auto from = static_cast<std::int64_t>(std::floor(lower));
  const auto to = static_cast<std::int64_t>(std::ceil(upper));
  switch (LabelFormFor(upper - lower)) {
    // A span of a day or less can still touch two dates, and then both are named.
    case TimeLabelForm::TimeOfDay: {
      const std::string a = TimeLabel(from, TimeLabelForm::Date);
      const std::string b = TimeLabel(to, TimeLabelForm::Date);
      return "UTC, " + (a == b ? a : a + " to " + b);
    }
    case TimeLabelForm::DayAndMinute: {
      const std::string a = std::to_string(SplitUnixSeconds(from).year);
      const std::string b = std::to_string(SplitUnixSeconds(to).year);
      return "UTC, " + (a == b ? a : a + " to " + b);
    }
    case TimeLabelForm::Date:
      break;
  }
  return "UTC";
}

std::string TimeRangeText(double lower, double upper) {
  // Rounded outwards, so the text covers the whole range: 10.4 to 20.2 reads as seconds 10 to 21.
  return FormatUnixSecondsUtc(static_cast<std::int64_t>(std::floor(lower))) + " to " +
         FormatUnixSecondsUtc(static_cast<std::int64_t>(std::ceil(upper))) + " UTC";
}

}  // namespace vormak
