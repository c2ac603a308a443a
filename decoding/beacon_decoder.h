#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/channel_catalogue.h"
#include "decoding/frame_buffer.h"
#include "decoding/framing_state.h"
#include "decoding/value_columns.h"

namespace vormak {

// The table's limit unless the user sets another, and the largest one.
inline constexpr int kMaxRecords = 5000;
inline constexpr int kLargestTable = 10'000'000;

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

// The frame positions a beacon is decoded from, 22 to 138, as the table
// keeps them; other positions read 0, as past a frame in the frame buffer.
class BeaconBytes {
 public:
  static constexpr int kFirst = 22;
  static constexpr int kLast = 138;
  static constexpr std::size_t kSize = kLast - kFirst + 1;

  std::uint8_t operator[](int pos) const {
    return (pos >= kFirst && pos <= kLast) ? bytes_[static_cast<std::size_t>(pos - kFirst)] : 0;
  }
  void CopyFrom(const FrameBuffer& buf) {
    const std::span<const std::uint8_t> from = buf.Positions(kFirst, kLast);
    std::copy(from.begin(), from.end(), bytes_.begin());
  }
  // Positions 22 to 138 as they are kept, and back; missing ones read 0.
  std::span<const std::uint8_t> Raw() const { return bytes_; }
  static BeaconBytes FromRaw(std::span<const std::uint8_t> raw) {
    BeaconBytes bytes;
    std::copy_n(raw.begin(), std::min(raw.size(), kSize), bytes.bytes_.begin());
    return bytes;
  }
  friend bool operator==(const BeaconBytes&, const BeaconBytes&) = default;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// The beacon's own clocks: the on-board clock, the last reset, the last
// command.
enum class BeaconClock { Obc, LastReset, LastCmd };
// A clock as seconds since 1970 UTC, if its fields make a real date and time
// (an unset clock, "0/00/00 00:00:00", does not).
std::optional<std::int64_t> ClockSeconds(const BeaconBytes& bytes, BeaconClock clock);

// The values and texts of a beacon from its bytes: all but its reception time.
void DecodeFields(const BeaconBytes& bytes, BeaconRecord& out);
// One channel's value alone.
double ChannelValue(const BeaconBytes& bytes, int channel);
// The function that gives one channel's value, for a channel over many records.
using ChannelFunction = double (*)(const BeaconBytes&);
ChannelFunction ChannelDecoder(int channel);

// The decoder's state: the last frame read, the current reception time and
// the record table. A window, the command-line decoder and each test own
// one of their own.
//
// The table keeps each beacon's own bytes and its reception time, about 128
// bytes a record, and computes values and texts when they are asked for:
// whole missions of millions of beacons fit in memory.
class BeaconDecoder : public FramingState {
 public:
  BeaconDecoder();
  BeaconDecoder(BeaconDecoder&&) noexcept;
  BeaconDecoder& operator=(BeaconDecoder&&) noexcept;
  ~BeaconDecoder();

  // Appends the beacon in FrameBuf to the table, with CurrentTimestamp as
  // its reception time. A full table keeps what it has and counts the beacon
  // as dropped.
  void DecodeBeacon();
  // The same with a binary reception time (milliseconds since 1970),
  // leaving CurrentTimestamp as it is: a reader that sets it once after a
  // run of beacons makes one text instead of one a beacon.
  void DecodeBeaconAt(std::uint64_t millis);
  // The beacon a reader holds in `frame`, with `binaryMillis` as its
  // reception time where it came as one, else the frame's current time.
  void DecodeBeaconFrom(const FramingState& frame, std::optional<std::uint64_t> binaryMillis);

  // A beacon that comes with its bytes and reception time (milliseconds
  // since 1970 UTC; none: the empty text), as from the archive. A full table
  // counts it as dropped.
  void AppendBeacon(const BeaconBytes& bytes, std::optional<std::int64_t> millis);

  // The most records the table holds, 1 to kLargestTable; kMaxRecords unless set.
  int MaxRecords() const { return maxRecords_; }
  void SetMaxRecords(int records);

  int RecordCount() const { return static_cast<int>(count_); }
  bool TableFull() const { return count_ >= static_cast<std::size_t>(maxRecords_); }
  // r from 1 to RecordCount().
  BeaconRecord Record(int r) const;
  void DecodeInto(int r, BeaconRecord& out) const;
  double Value(int r, int channel) const { return ChannelValue(Bytes(r), channel); }
  std::string RxTime(int r) const;
  // What a table of values wants of a record, without its texts.
  void AppendRxTime(int r, std::string& out) const;
  // The reception time as seconds since 1970 UTC where it reads as a date
  // and time ("YYYY-MM-DD HH:MM:SS", anything after it aside).
  std::optional<std::int64_t> RxSeconds(int r) const;
  // The same in milliseconds, to the millisecond where the time came as
  // one (binary time frames, a live session's clock).
  std::optional<std::int64_t> RxMillis(int r) const;
  void DecodeValues(int r, std::array<double, kChannelCount>& values) const;
  const BeaconBytes& Bytes(int r) const;

  // Empties the table and the dropped count; the frame buffer, the reception
  // time and the limit carry over.
  void EmptyTable();
  // A decoder with an empty table and what EmptyTable keeps of this one: a
  // load fills it and replaces this table only if it found beacons.
  BeaconDecoder WithEmptyTable() const;
  // Changes whenever the table is emptied, and differs between decoders:
  // what was worked out from its records holds while this and the record
  // count stay.
  std::uint64_t TableId() const { return tableId_; }

  // The table's channels a column each, made on first use and dropped
  // with the table: shared by whatever reads channels over many records.
  ValueColumns& Columns() const;

  // Beacons that found the table full since it was last emptied.
  std::uint64_t DroppedBeacons() const { return dropped_; }
  void CountDropped(std::uint64_t beacons) { dropped_ += beacons; }

  // Joining the table of a part of a file decoded on its own: its records
  // follow this table's, as far as the limit allows (the rest are dropped),
  // the first `retimed` of them with `retime`'s current time as their
  // reception time. The part's memory is taken over as it is read, so the
  // join needs hardly more than the two tables together; the part is left
  // empty. `tick` is called between blocks of records, so a window can
  // answer meanwhile.
  void AppendTable(BeaconDecoder&& part, std::size_t retimed, const FramingState& retime,
                   const std::function<void()>& tick = {});

  struct Stored;  // a record as kept

 private:
  struct BlockFree {
    std::size_t records;  // the block's room
    void operator()(Stored* block) const;
  };
  using Block = std::unique_ptr<Stored[], BlockFree>;
  static Block NewBlock(std::size_t records);
  Stored& NextSlot();
  void Append(const BeaconBytes& bytes, std::string_view rxTime);
  // A reader's beacon, with a reception time as the table keeps it.
  void AppendFrame(const FrameBuffer& frame, std::int64_t timeCode);
  std::int64_t TimeCode(std::string_view rxTime);
  // A reader's reception time as the table keeps it: `binaryMillis`, else
  // the frame's current time (its binary milliseconds where it has them).
  std::int64_t TimeCodeOf(const FramingState& frame, std::optional<std::uint64_t> binaryMillis);
  const Stored& At(std::size_t index) const;

  int maxRecords_ = kMaxRecords;
  // Records in blocks that never move: growing the table copies nothing.
  // The first block grows with the table up to the others' size: a table
  // of a few records costs a few kilobytes.
  std::vector<Block> blocks_;
  std::vector<Block> spare_;  // taken over from a joined part
  std::size_t count_ = 0;
  // A large part joined takes its blocks along as they are, so blocks
  // before the last may hold fewer records than their room. Then where each
  // block's records begin, and the block of every 4096th record; empty
  // while every block but the last is full.
  std::vector<std::size_t> firsts_;
  std::vector<std::uint32_t> granules_;
  void TakeOverBlocks(BeaconDecoder& part, std::size_t records);
  void IndexBlocks();
  std::size_t BlockRoom(std::size_t block) const { return blocks_[block].get_deleter().records; }
  std::uint64_t dropped_ = 0;
  static std::uint64_t NewTableId();
  std::uint64_t tableId_ = NewTableId();
  // Reception times that are not a plain UTC time, each once in a row.
  std::vector<std::string> texts_;
  std::string lastTime_;
  std::int64_t lastCode_ = 0;
  bool haveLastTime_ = false;
  mutable std::unique_ptr<ValueColumns> columns_;
};

// The record shown while the table is empty: zeros and empty texts.
const BeaconRecord& EmptyRecord();

}  // namespace vormak
