#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/channel_catalogue.h"
#include "decoding/frame_buffer.h"
#include "decoding/large_page_allocator.h"

namespace vormak {

inline constexpr int kMaxRecords = 5000;

// A clock text such as "2019/01/09 12:34:56": at most 25 characters, kept
// in the record itself rather than allocated for each record.
class ClockText {
 public:
  static constexpr std::size_t kCapacity = 25;  // a 5-digit year and five 3-digit fields

  ClockText() = default;
  ClockText(std::string_view text) { assign(text); }  // NOLINT: reads as a text
  ClockText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  operator std::string_view() const { return {chars_.data(), size_}; }  // NOLINT
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  void push_back(char c) {
    if (size_ < kCapacity) chars_[size_++] = c;
  }
  friend bool operator==(const ClockText& a, const ClockText& b) {
    return std::string_view(a) == std::string_view(b);
  }
  friend bool operator==(const ClockText& a, std::string_view b) {
    return std::string_view(a) == b;
  }
  friend std::ostream& operator<<(std::ostream& out, const ClockText& text) {
    return out << std::string_view(text);
  }

 private:
  void assign(std::string_view text) {
    size_ = std::min(text.size(), kCapacity);
    std::copy_n(text.begin(), size_, chars_.begin());
  }

  std::array<char, kCapacity> chars_{};
  std::size_t size_ = 0;
};

// One decoded beacon.
struct BeaconRecord {
  std::array<double, kChannelCount> Values{};
  std::string BeaconId;  // frame positions 22 to 29, one character per byte
  ClockText ObcTime;
  ClockText LastResetTime;
  ClockText LastCmdTime;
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
