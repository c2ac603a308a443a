/*
 * Builds the time-sorted list of a table's records that the pass code works on, and finds a place
 * in it by binary search. The result is shared and read-only, so callers can hold on to it and
 * hand it back as `known` to spare a rebuild.
 */
#include "telemetry/time_order.h"

#include <algorithm>
#include <numeric>

namespace vormak {

std::size_t TimeOrder::FirstAtOrAfter(double time) const {
  return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), time) -
                                  times.begin());
}

std::shared_ptr<const TimeOrder> TimeOrderOf(const BeaconDecoder& decoder,
                                             std::shared_ptr<const TimeOrder> known,
                                             TimeSource source) {
  const int n = decoder.RecordCount();
  // The record count is compared besides the table's id, so an order made for fewer records is not
  // reused.
  if (known && known->tableId == decoder.TableId() && known->recordCount == n &&
      known->source == source) {
    return known;
  }
  auto order = std::make_shared<TimeOrder>();
  order->source = source;
  order->tableId = decoder.TableId();
  order->recordCount = n;
  order->times.reserve(static_cast<std::size_t>(n));
  order->records.reserve(static_cast<std::size_t>(n));
  bool sorted = true;
  for (int r = 1; r <= n; ++r) {
    const std::optional<std::int64_t> seconds =
        source == TimeSource::Reception ? decoder.RxSeconds(r)
                                        : ClockSeconds(decoder.Bytes(r), BeaconClock::Obc);
    if (!seconds) {
      ++order->untimed;
      continue;
    }
    const auto time = static_cast<double>(*seconds);
    // Noticing disorder during the read spares the sort for tables already ascending.
    if (!order->times.empty() && time < order->times.back()) sorted = false;
    order->times.push_back(time);
    order->records.push_back(r);
  }
  if (!sorted) {
    // Files read out of time order: sorted once, records of a second in table order.
    LargeVector<std::uint32_t> index(order->times.size());
    std::iota(index.begin(), index.end(), 0u);
    // Times 30, 10, 30 of records 1, 2, 3 give the index 1, 0, 2 and so records 2, 1, 3; stability
    // keeps 1 before 3.
    std::stable_sort(index.begin(), index.end(), [&](std::uint32_t a, std::uint32_t b) {
      return order->times[a] < order->times[b];
    });
    LargeVector<double> times(index.size());
    LargeVector<int> records(index.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
      times[i] = order->times[index[i]];
      records[i] = order->records[index[i]];
    }
    order->times.swap(times);
    order->records.swap(records);
  }
  return order;
}

}  // namespace vormak
