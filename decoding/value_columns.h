#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "decoding/channel_catalogue.h"

namespace vormak {

class BeaconDecoder;
class BeaconBytes;

// How a field of each kind is kept in a column.
template <FieldReader reader>
using RawType =
    std::conditional_t<reader == FieldReader::Byte, std::uint8_t,
                       std::conditional_t<reader == FieldReader::S16, std::int16_t,
                                          std::conditional_t<reader == FieldReader::U32,
                                                             std::uint32_t, std::uint16_t>>>;

// A table's channels a column each: every record's field of the channel
// read out once, kept in the field's own width (1 to 4 bytes a record) and
// scaled as it is read, which gives exactly the value decoded from the
// record. Made on first use for the channels asked for, extended by the
// records appended since, dropped with the table: whatever reads a channel
// over many records (alarms, passes, the chart) reads it here, and the
// records' bytes are gone through once for all of them.
class ValueColumns {
 public:
  // One channel's values, records 1 to Count(). It holds while the table
  // is neither emptied nor grown past the limit it had when the column was
  // made.
  class Column {
   public:
    int Count() const { return count_; }
    double Value(int record) const {
      double value = 0;
      ForEach(record, record, [&value](int, double v) { value = v; });
      return value;
    }
    // f(record, value) for records first to last: the channel's width and
    // scaling chosen once for the run and compiled into it.
    template <class F>
    void ForEach(int first, int last, F&& f) const {
      using Fn = std::remove_reference_t<F>;
      static constexpr auto kRuns = Runs<Fn>(std::make_index_sequence<kChannelCount>());
      if (first <= last) kRuns[static_cast<std::size_t>(channel_)](data_, first, last, f);
    }

   private:
    friend class ValueColumns;
    template <std::size_t I, class F>
    static void Run(const void* data, int first, int last, F& f) {
      constexpr ChannelInfo kInfo = kChannels[I];
      using T = RawType<kInfo.reader>;
      const T* raw = static_cast<const T*>(data);
      for (int r = first; r <= last; ++r) f(r, kInfo.scale(static_cast<double>(raw[r - 1])));
    }
    template <class F, std::size_t... I>
    static constexpr auto Runs(std::index_sequence<I...>) {
      return std::array<void (*)(const void*, int, int, F&), sizeof...(I)>{&Run<I, F>...};
    }
    int channel_ = 0;
    const void* data_ = nullptr;
    int count_ = 0;
  };

  ValueColumns() = default;
  ValueColumns(const ValueColumns&) = delete;
  ValueColumns& operator=(const ValueColumns&) = delete;
  ~ValueColumns();

  // The columns of `channels` up to the table's last record, those still
  // missing made in one pass over the records (on two threads where the
  // machine has them and the records are many).
  void Prepare(const BeaconDecoder& decoder, std::span<const int> channels);
  // One channel's column, made or extended first where needed.
  Column Of(const BeaconDecoder& decoder, int channel);

  // Which records pass `test`, by record number (index 0 unused), and
  // whether all do: worked out once for `key` while the table holds, then
  // only for the records appended since.
  struct Mask {
    std::span<const char> passes;
    bool all = true;
  };
  Mask MaskOf(const BeaconDecoder& decoder, const std::string& key,
              const std::function<bool(const BeaconBytes&)>& test);

  // The bytes a record takes in the columns made so far.
  std::size_t BytesPerRecord() const;
  // Frees every column; the next use makes them again.
  void Drop();

 private:
  struct Store {
    unsigned char* data = nullptr;
    std::size_t capacity = 0;  // records
    int filled = 0;
  };
  void DropLocked();
  // Drops what was made for another table.
  void KeepFor(const BeaconDecoder& decoder);
  void Fill(const BeaconDecoder& decoder, std::span<const int> channels, int first, int last);

  std::mutex mutex_;
  std::uint64_t tableId_ = 0;
  std::array<Store, kChannelCount> stores_{};
  std::vector<std::pair<unsigned char*, std::size_t>> arenas_;  // where the columns lie
  struct KeptMask {
    std::string key;
    std::vector<char> passes{0};
    int failing = 0;
  };
  std::vector<std::unique_ptr<KeptMask>> masks_;
};

// The width of a channel's field in the beacon, in bytes.
std::size_t FieldWidth(FieldReader reader);

}  // namespace vormak
