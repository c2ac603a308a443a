#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/large_page_allocator.h"

namespace vormak {

template <class T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

// The records of a table that have a reception time, in the order of their
// times (records of the same second in table order), and how many have none.
// Which time places a record: its reception, or its on-board clock read as UTC.
enum class TimeSource { Reception, OnBoard };

struct TimeOrder {
  TimeSource source = TimeSource::Reception;
  LargeVector<double> times;  // seconds since 1970 UTC, ascending
  LargeVector<int> records;   // 1-based, in the same order
  int untimed = 0;
  std::uint64_t tableId = 0;
  int recordCount = 0;

  // The index of the first record received at or after `time`; size() when none.
  std::size_t FirstAtOrAfter(double time) const;
};

// The order of `decoder`'s table: `known` again while the table is the same.
std::shared_ptr<const TimeOrder> TimeOrderOf(const BeaconDecoder& decoder,
                                             std::shared_ptr<const TimeOrder> known,
                                             TimeSource source = TimeSource::Reception);

}  // namespace vormak
