#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "decoding/channel_catalogue.h"
#include "decoding/frame_buffer.h"
#include "decoding/large_page_allocator.h"

namespace vormak {

inline constexpr int kMaxRecords = 5000;

// One decoded beacon.
struct BeaconRecord {
  std::array<double, kChannelCount> Values{};
  std::string BeaconId;  // frame positions 22 to 29, one character per byte
  std::string ObcTime;
  std::string LastResetTime;
  std::string LastCmdTime;
  std::string RxTime;  // the reception time current when it was decoded
};

using RecordSlots = std::vector<BeaconRecord, LargePageAllocator<BeaconRecord>>;

// The decoder's state: the last frame read, the current reception time and
// the record table. A window, the command-line decoder and each test own
// one of their own.
class BeaconDecoder {
 public:
  FrameBuffer FrameBuf;
  std::int64_t FrameLen = 0;
  std::string CurrentTimestamp;

  // Appends the beacon in FrameBuf to the table, with CurrentTimestamp as
  // its reception time. A full table keeps what it has and counts the beacon
  // as dropped.
  void DecodeBeacon();

  int RecordCount() const { return static_cast<int>(count_); }
  bool TableFull() const { return count_ >= kMaxRecords; }
  // r from 1 to RecordCount().
  const BeaconRecord& Record(int r) const { return records_[static_cast<std::size_t>(r - 1)]; }
  std::span<const BeaconRecord> Records() const { return {records_.data(), count_}; }

  // Empties the table and the dropped count; the frame buffer and the
  // reception time carry over. The slots are kept for the next load, which
  // reuses their memory.
  void EmptyTable();

  // Beacons that found the table full since it was last emptied.
  std::uint64_t DroppedBeacons() const { return dropped_; }

  // Joining the table of a part of a file decoded on its own: its records
  // follow this table's, as far as the limit allows; the rest are dropped.
  RecordSlots TakeRecords();
  void AppendDecoded(BeaconRecord&& record);
  void CountDropped(std::uint64_t beacons) { dropped_ += beacons; }

 private:
  // The next free slot; grows the slots up to the limit.
  BeaconRecord& NextSlot();

  RecordSlots records_;  // slots; the first count_ are the table
  std::size_t count_ = 0;
  std::uint64_t dropped_ = 0;
};

// The record shown while the table is empty: zeros and empty texts.
const BeaconRecord& EmptyRecord();

}  // namespace vormak
