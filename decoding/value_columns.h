#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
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

    // f(record, value) -> bool for records first to last, except that
    // while f's last answer was false, records whose value lies within
    // [low, high] are passed over unseen. The bounds are turned into bounds
    // of the raw field once, which every channel's scaling allows: none
    // falls as its raw field rises.
    template <class F>
    void ForEachOutside(int first, int last, double low, double high, F&& f) const {
      using Fn = std::remove_reference_t<F>;
      static constexpr auto kRuns = OutsideRuns<Fn>(std::make_index_sequence<kChannelCount>());
      if (first <= last)
        kRuns[static_cast<std::size_t>(channel_)](data_, first, last, low, high, f);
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

    template <std::size_t I, class F>
    static void RunOutside(const void* data, int first, int last, double low, double high, F& f) {
      constexpr ChannelInfo kInfo = kChannels[I];
      using T = RawType<kInfo.reader>;
      const T* raw = static_cast<const T*>(data);
      const auto value = [raw](int r) { return kInfo.scale(static_cast<double>(raw[r - 1])); };
      const auto within = RawWithin<T>(kInfo.scale, low, high);
      if (!within) {
        for (int r = first; r <= last; ++r) f(r, value(r));
        return;
      }
      // A chunk's records outside the bounds listed without a branch, then
      // each listed record given to f with those after it while f asks.
      constexpr int kChunk = 2048;
      std::array<int, kChunk> outside;
      for (int r = first; r <= last;) {
        const int end = std::min(last, r + kChunk - 1);
        const int n = ListOutside(raw, r, end, within->first, within->second, outside.data());
        int next = r;
        for (int k = 0; k < n; ++k) {
          const int q = outside[static_cast<std::size_t>(k)];
          if (q < next) continue;
          bool watching = f(q, value(q));
          next = q + 1;
          while (watching && next <= last) {
            watching = f(next, value(next));
            ++next;
          }
        }
        r = std::max(next, end + 1);
      }
    }
    template <class F, std::size_t... I>
    static constexpr auto OutsideRuns(std::index_sequence<I...>) {
      return std::array<void (*)(const void*, int, int, double, double, F&), sizeof...(I)>{
          &RunOutside<I, F>...};
    }

    // The raw fields whose scaled value lies within [low, high], if any: a
    // search over the field's range, the scaling never falling.
    template <class T>
    static std::optional<std::pair<T, T>> RawWithin(double (*scale)(double), double low,
                                                    double high) {
      using Limits = std::numeric_limits<T>;
      const auto at = [scale](std::int64_t raw) { return scale(static_cast<double>(raw)); };
      // The first raw at or above low, then the last at or below high.
      std::int64_t a = Limits::min();
      std::int64_t b = Limits::max();
      if (!(at(b) >= low)) return std::nullopt;
      while (a < b) {
        const std::int64_t m = a + (b - a) / 2;
        if (at(m) >= low) {
          b = m;
        } else {
          a = m + 1;
        }
      }
      const std::int64_t lowRaw = a;
      b = Limits::max();
      if (!(at(a) <= high)) return std::nullopt;
      while (a < b) {
        const std::int64_t m = a + (b - a + 1) / 2;
        if (at(m) <= high) {
          a = m;
        } else {
          b = m - 1;
        }
      }
      return std::pair{static_cast<T>(lowRaw), static_cast<T>(a)};
    }

    // The records from r to last whose field lies outside [lo, hi], into
    // `out`; how many.
    template <class T>
    static int ListOutside(const T* raw, int r, int last, T lo, T hi, int* out) {
      using W = std::conditional_t<std::is_same_v<T, std::uint32_t>, std::uint32_t, std::int32_t>;
      const auto span = static_cast<std::uint32_t>(static_cast<W>(hi) - static_cast<W>(lo));
      int n = 0;
      for (; r <= last; ++r) {
        out[n] = r;
        n += static_cast<std::uint32_t>(static_cast<W>(raw[r - 1]) - static_cast<W>(lo)) > span;
      }
      return n;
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
  // only for the records appended since, in the same pass over the records
  // as the columns of `channels` (none, or some to make as well). `test`
  // may be called from two threads at once.
  struct Mask {
    std::span<const char> passes;
    bool all = true;
  };
  Mask Prepare(const BeaconDecoder& decoder, std::span<const int> channels, const std::string& key,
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
  struct KeptMask {
    std::string key;
    std::vector<char> passes{0};
    int failing = 0;
  };
  // A mask's records to work out while the columns are filled.
  struct MaskWork {
    const std::function<bool(const BeaconBytes&)>* test = nullptr;
    char* passes = nullptr;
    int first = 0;
  };
  void PrepareLocked(const BeaconDecoder& decoder, std::span<const int> channels, KeptMask* mask,
                     const std::function<bool(const BeaconBytes&)>* test);
  // Fills the columns for records first to last and the mask's records
  // among them; how many of those fail the mask's test.
  int Fill(const BeaconDecoder& decoder, std::span<const int> channels, int first, int last,
           const MaskWork& mask);

  std::mutex mutex_;
  std::uint64_t tableId_ = 0;
  std::array<Store, kChannelCount> stores_{};
  std::vector<std::pair<unsigned char*, std::size_t>> arenas_;  // where the columns lie
  std::vector<std::unique_ptr<KeptMask>> masks_;
};

// The width of a channel's field in the beacon, in bytes.
std::size_t FieldWidth(FieldReader reader);

}  // namespace vormak
