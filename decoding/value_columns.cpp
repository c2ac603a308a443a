#include "decoding/value_columns.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/conversions.h"

namespace vormak {
namespace {

// Records a thread gathers at a time: their bytes stay in the cache while
// every column asked for takes its field from them.
constexpr int kChunk = 2048;
// Below this many records a second thread costs more than it saves.
constexpr int kRecordsForTwoThreads = 1 << 17;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) {
  return (std::max<std::size_t>(bytes, 1) + kHugePage - 1) / kHugePage * kHugePage;
}

// Left untouched until written, so columns made for a limit of millions of
// records cost memory only for the records they hold; large ones on huge
// pages, as a page fault every 4 KiB costs more than the gathering itself
// on some machines.
void* Reserve(std::size_t bytes) {
  const std::size_t size = Rounded(bytes);
  const bool huge = bytes >= kHugePage;
  const std::size_t mapped = size + (huge ? kHugePage : 0);
  void* data =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
             -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  if (!huge) return data;
  // Huge pages need an aligned start: the slack before and after goes back.
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t aligned = (at + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > at) ::munmap(data, aligned - at);
  if (aligned + size < at + mapped) {
    ::munmap(reinterpret_cast<void*>(aligned + size), at + mapped - aligned - size);
  }
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint
#endif
  return reinterpret_cast<void*>(aligned);
}

void Release(void* data, std::size_t bytes) {
  if (data != nullptr) ::munmap(data, Rounded(bytes));
}

template <class T, FieldReader reader>
void Gather(const BeaconDecoder& decoder, int position, void* column, int first, int last) {
  T* out = static_cast<T*>(column);
  for (int r = first; r <= last; ++r) {
    const BeaconBytes& bytes = decoder.Bytes(r);
    T raw;
    if constexpr (reader == FieldReader::Byte) raw = bytes[position];
    if constexpr (reader == FieldReader::U16) raw = static_cast<T>(ReadU16(bytes, position));
    if constexpr (reader == FieldReader::InvU16) raw = static_cast<T>(ReadInvU16(bytes, position));
    if constexpr (reader == FieldReader::S16) raw = static_cast<T>(ReadS16(bytes, position));
    if constexpr (reader == FieldReader::U32) raw = static_cast<T>(ReadU32(bytes, position));
    out[r - 1] = raw;
  }
}

void GatherChannel(const BeaconDecoder& decoder, int channel, void* column, int first, int last) {
  const ChannelInfo& info = Channel(channel);
  switch (info.reader) {
    case FieldReader::Byte:
      return Gather<std::uint8_t, FieldReader::Byte>(decoder, info.position, column, first, last);
    case FieldReader::U16:
      return Gather<std::uint16_t, FieldReader::U16>(decoder, info.position, column, first, last);
    case FieldReader::InvU16:
      return Gather<std::uint16_t, FieldReader::InvU16>(decoder, info.position, column, first,
                                                        last);
    case FieldReader::S16:
      return Gather<std::int16_t, FieldReader::S16>(decoder, info.position, column, first, last);
    case FieldReader::U32:
      return Gather<std::uint32_t, FieldReader::U32>(decoder, info.position, column, first, last);
  }
}

}  // namespace

std::size_t FieldWidth(FieldReader reader) {
  switch (reader) {
    case FieldReader::Byte:
      return 1;
    case FieldReader::U32:
      return 4;
    case FieldReader::U16:
    case FieldReader::S16:
    case FieldReader::InvU16:
      break;
  }
  return 2;
}

ValueColumns::~ValueColumns() { DropLocked(); }

void ValueColumns::Drop() {
  const std::lock_guard lock(mutex_);
  DropLocked();
}

void ValueColumns::DropLocked() {
  for (const auto& [data, bytes] : arenas_) Release(data, bytes);
  arenas_.clear();
  stores_ = {};
}

std::size_t ValueColumns::BytesPerRecord() const {
  std::size_t bytes = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    if (stores_[static_cast<std::size_t>(ch)].data != nullptr) {
      bytes += FieldWidth(Channel(ch).reader);
    }
  }
  return bytes;
}

void ValueColumns::Fill(const BeaconDecoder& decoder, std::span<const int> channels, int first,
                        int last) {
  for (int from = first; from <= last; from += kChunk) {
    const int to = std::min(last, from + kChunk - 1);
    for (const int ch : channels) {
      GatherChannel(decoder, ch, stores_[static_cast<std::size_t>(ch)].data, from, to);
    }
  }
}

void ValueColumns::Prepare(const BeaconDecoder& decoder, std::span<const int> channels) {
  const std::lock_guard lock(mutex_);
  if (tableId_ != decoder.TableId()) {
    DropLocked();
    tableId_ = decoder.TableId();
  }
  const int count = decoder.RecordCount();
  std::vector<int> missing;
  int first = count + 1;
  for (const int ch : channels) {
    if (ch < 0 || ch >= kChannelCount || stores_[static_cast<std::size_t>(ch)].filled >= count ||
        std::find(missing.begin(), missing.end(), ch) != missing.end()) {
      continue;
    }
    missing.push_back(ch);
    first = std::min(first, stores_[static_cast<std::size_t>(ch)].filled + 1);
  }
  if (missing.empty()) return;
  // The columns without room for the table, in one stretch of memory with
  // room for the table's limit, so appended records seldom move them; an
  // outgrown column's old room goes back with the rest.
  const auto capacity = static_cast<std::size_t>(std::max(count, decoder.MaxRecords()));
  const auto offset = [](std::size_t bytes) { return (bytes + 63) / 64 * 64; };
  std::size_t arena = 0;
  for (const int ch : missing) {
    if (stores_[static_cast<std::size_t>(ch)].capacity < static_cast<std::size_t>(count)) {
      arena += offset(capacity * FieldWidth(Channel(ch).reader));
    }
  }
  if (arena > 0) {
    auto* room = static_cast<unsigned char*>(Reserve(arena));
    arenas_.emplace_back(room, arena);
    for (const int ch : missing) {
      Store& s = stores_[static_cast<std::size_t>(ch)];
      if (s.capacity >= static_cast<std::size_t>(count)) continue;
      const std::size_t width = FieldWidth(Channel(ch).reader);
      if (s.filled > 0) std::memcpy(room, s.data, static_cast<std::size_t>(s.filled) * width);
      s.data = room;
      s.capacity = capacity;
      room += offset(capacity * width);
    }
  }
  // Columns filled further than `first` are written again with the same values.
  const int records = count - first + 1;
  if (records >= kRecordsForTwoThreads && std::thread::hardware_concurrency() >= 2) {
    const int middle = first + records / 2;
    std::jthread other([&] { Fill(decoder, missing, middle, count); });
    Fill(decoder, missing, first, middle - 1);
  } else {
    Fill(decoder, missing, first, count);
  }
  for (const int ch : missing) stores_[static_cast<std::size_t>(ch)].filled = count;
}

ValueColumns::Column ValueColumns::Of(const BeaconDecoder& decoder, int channel) {
  const int channels[] = {std::clamp(channel, 0, kChannelCount - 1)};
  Prepare(decoder, channels);
  const std::lock_guard lock(mutex_);
  const Store& s = stores_[static_cast<std::size_t>(channels[0])];
  Column column;
  column.data_ = s.data;
  column.channel_ = channels[0];
  column.reader_ = Channel(channels[0]).reader;
  column.scale_ = Channel(channels[0]).scale;
  column.count_ = s.filled;
  return column;
}

}  // namespace vormak
