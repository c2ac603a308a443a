/*
 * Copies channel fields out of a table's records into one array per channel, and keeps per-record
 * test results beside them. A request first drops what belongs to another table, then finds the
 * earliest record still missing from a wanted column or mask, makes room, and fills both in one
 * chunked pass, split over two threads for large runs. Record r lies at index r - 1 in a column
 * but at index r in a mask. The stores, masks and memory blocks share one mutex, which the
 * functions ending in Locked expect to be held already.
 */
#include "decoding/value_columns.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "decoding/beacon_decoder.h"
#include "decoding/conversions.h"
#include "decoding/large_page_allocator.h"

namespace vormak {
namespace {

// Records a thread gathers at a time: their bytes stay in the cache while
// every column asked for takes its field from them.
constexpr int kChunk = 2048;
// Below this many records a second thread costs more than it saves.
constexpr int kRecordsForTwoThreads = 1 << 17;

// One channel's field out of a run of records, its place and width known
// when compiled.
template <std::size_t I>
void Gather(const BeaconBytes* const* records, int count, void* column) {
  constexpr ChannelInfo kInfo = kChannels[I];
  using T = RawType<kInfo.reader>;
  // `column` already points at the slot of the run's first record, so k counts from zero here; the
  // `if constexpr` chain leaves a single read in each instance, with no choice per record.
  T* out = static_cast<T*>(column);
  for (int k = 0; k < count; ++k) {
    const BeaconBytes& bytes = *records[k];
    constexpr int pos = kInfo.position;
    if constexpr (kInfo.reader == FieldReader::Byte) out[k] = bytes[pos];
    if constexpr (kInfo.reader == FieldReader::U16) out[k] = static_cast<T>(ReadU16(bytes, pos));
    if constexpr (kInfo.reader == FieldReader::InvU16) {
      out[k] = static_cast<T>(ReadInvU16(bytes, pos));
    }
    if constexpr (kInfo.reader == FieldReader::S16) out[k] = static_cast<T>(ReadS16(bytes, pos));
    if constexpr (kInfo.reader == FieldReader::U32) out[k] = static_cast<T>(ReadU32(bytes, pos));
  }
}

using GatherFunction = void (*)(const BeaconBytes* const*, int, void*);
template <std::size_t... I>
constexpr std::array<GatherFunction, sizeof...(I)> GatherFunctions(std::index_sequence<I...>) {
  return {&Gather<I>...};
}
// Turns a channel number known at run time into the instance compiled for it; entry i must stay
// channel i.
constexpr auto kGather = GatherFunctions(std::make_index_sequence<kChannelCount>());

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

// The stores point into the arenas, so both are cleared together, and columns or masks handed out
// earlier must not be read afterwards. The table id stays, but with `filled` back at 0 the next
// request starts again from record 1.
void ValueColumns::DropLocked() {
  for (const auto& [data, bytes] : arenas_)
    LargePageAllocator<unsigned char>().deallocate(data, bytes);
  arenas_.clear();
  stores_ = {};
  masks_.clear();
}

void ValueColumns::KeepFor(const BeaconDecoder& decoder) {
  if (tableId_ == decoder.TableId()) return;
  DropLocked();
  tableId_ = decoder.TableId();
}

ValueColumns::Mask ValueColumns::Prepare(const BeaconDecoder& decoder,
                                         std::span<const int> channels, const std::string& key,
                                         const std::function<bool(const BeaconBytes&)>& test) {
  const std::lock_guard lock(mutex_);
  KeepFor(decoder);
  // The key alone identifies a test: a different test under a known key would get the earlier
  // answers for records already worked out, so whatever changes the test's outcome must be part of
  // the key.
  auto kept = std::find_if(masks_.begin(), masks_.end(),
                           [&key](const std::unique_ptr<KeptMask>& m) { return m->key == key; });
  if (kept == masks_.end()) {
    masks_.push_back(std::make_unique<KeptMask>());
    masks_.back()->key = key;
    kept = masks_.end() - 1;
  }
  KeptMask& mask = **kept;
  PrepareLocked(decoder, channels, &mask, &test);
  const auto count = static_cast<std::size_t>(decoder.RecordCount());
  return {{mask.passes.data(), count + 1}, mask.failing == 0};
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

int ValueColumns::Fill(const BeaconDecoder& decoder, std::span<const int> channels, int first,
                       int last, const MaskWork& mask) {
  // Pointers to the chunk's records are collected once and reused by every column and by the mask
  // test.
  std::array<const BeaconBytes*, kChunk> records{};
  int failing = 0;
  for (int from = first; from <= last; from += kChunk) {
    const int count = std::min(last - from + 1, kChunk);
    for (int k = 0; k < count; ++k) records[static_cast<std::size_t>(k)] = &decoder.Bytes(from + k);
    for (const int ch : channels) {
      const std::size_t width = FieldWidth(Channel(ch).reader);
      auto* column = static_cast<unsigned char*>(stores_[static_cast<std::size_t>(ch)].data);
      // Record `from` starts at byte (from - 1) * width: for from = 2049 and a two-byte field that
      // is byte 4096.
      kGather[static_cast<std::size_t>(ch)](records.data(), count,
                                            column + static_cast<std::size_t>(from - 1) * width);
    }
    if (mask.test == nullptr) continue;
    // Skips records the mask already covers. With mask.first = 3000, the chunk from 1 starts at k
    // = 2999 and tests none, while the chunk from 2049 starts at k = 951, which is record 3000.
    for (int k = std::max(0, mask.first - from); k < count; ++k) {
      const bool passes = (*mask.test)(*records[static_cast<std::size_t>(k)]);
      mask.passes[static_cast<std::size_t>(from + k)] = passes ? 1 : 0;
      failing += passes ? 0 : 1;
    }
  }
  return failing;
}

void ValueColumns::Prepare(const BeaconDecoder& decoder, std::span<const int> channels) {
  const std::lock_guard lock(mutex_);
  KeepFor(decoder);
  PrepareLocked(decoder, channels, nullptr, nullptr);
}

void ValueColumns::PrepareLocked(const BeaconDecoder& decoder, std::span<const int> channels,
                                 KeptMask* mask,
                                 const std::function<bool(const BeaconBytes&)>* test) {
  const int count = decoder.RecordCount();
  std::vector<int> missing;
  int first = count + 1;
  for (const int ch : channels) {
    // A channel listed twice is taken once, as each entry of `missing` gets room of its own below.
    if (ch < 0 || ch >= kChannelCount || stores_[static_cast<std::size_t>(ch)].filled >= count ||
        std::find(missing.begin(), missing.end(), ch) != missing.end()) {
      continue;
    }
    missing.push_back(ch);
    first = std::min(first, stores_[static_cast<std::size_t>(ch)].filled + 1);
  }
  // The mask's records in the same pass: the records are read once.
  MaskWork work;
  if (mask != nullptr) {
    // Reserving up to the table's limit keeps the later resize from moving the array, so spans
    // returned earlier stay valid while the table grows within that limit.
    mask->passes.reserve(static_cast<std::size_t>(std::max(count, decoder.MaxRecords())) + 1);
    // Index 0 is a filler, so the array's size is also the next record to test: 1 for a new mask,
    // 101 after 100 records.
    work.first = static_cast<int>(mask->passes.size());
    if (work.first <= count) {
      mask->passes.resize(static_cast<std::size_t>(count) + 1);
      work.passes = mask->passes.data();
      work.test = test;
      first = std::min(first, work.first);
    }
  }
  if (first > count) return;
  // The columns without room for the table, in one stretch of memory with
  // room for the table's limit, so appended records seldom move them; an
  // outgrown column's old room goes back with the rest.
  const auto capacity = static_cast<std::size_t>(std::max(count, decoder.MaxRecords()));
  // Rounds up to a multiple of 64, so 100 bytes take 128 and each column starts at such a multiple
  // from the block's beginning. The sum above and the steps through the block below must use the
  // same rounding.
  const auto offset = [](std::size_t bytes) { return (bytes + 63) / 64 * 64; };
  std::size_t arena = 0;
  for (const int ch : missing) {
    if (stores_[static_cast<std::size_t>(ch)].capacity < static_cast<std::size_t>(count)) {
      arena += offset(capacity * FieldWidth(Channel(ch).reader));
    }
  }
  if (arena > 0) {
    // Touched only as filled: room for a limit of millions of records costs
    // memory only for the records there are.
    unsigned char* room = LargePageAllocator<unsigned char>().allocate(arena);
    arenas_.emplace_back(room, arena);
    for (const int ch : missing) {
      Store& s = stores_[static_cast<std::size_t>(ch)];
      if (s.capacity >= static_cast<std::size_t>(count)) continue;
      const std::size_t width = FieldWidth(Channel(ch).reader);
      // Keeps the values already read, because the pass may start after them: with 1000 records
      // filled, it can begin at record 1001.
      if (s.filled > 0) std::memcpy(room, s.data, static_cast<std::size_t>(s.filled) * width);
      s.data = room;
      s.capacity = capacity;
      room += offset(capacity * width);
    }
  }
  // Columns filled further than `first` are written again with the same values.
  const int records = count - first + 1;
  int failing = 0;
  if (records >= kRecordsForTwoThreads && std::thread::hardware_concurrency() >= 2) {
    // The halves share no record, so the threads write to separate elements: 200000 records from 1
    // split into 1 to 100000 here and 100001 to 200000 on the other thread.
    const int middle = first + records / 2;
    int failingAfter = 0;
    {
      // The thread joins at the end of this block, which is why `failingAfter` is declared outside
      // it and read only after it.
      std::jthread other([&] { failingAfter = Fill(decoder, missing, middle, count, work); });
      failing = Fill(decoder, missing, first, middle - 1, work);
    }
    failing += failingAfter;
  } else {
    failing = Fill(decoder, missing, first, count, work);
  }
  // Marked as filled only once both halves are written; the failures are added to the earlier
  // count because Fill tests just the records new to the mask.
  for (const int ch : missing) stores_[static_cast<std::size_t>(ch)].filled = count;
  if (mask != nullptr) mask->failing += failing;
}

ValueColumns::Column ValueColumns::Of(const BeaconDecoder& decoder, int channel) {
  // A channel number out of range becomes the nearest valid one, so -1 reads channel 0.
  const int channels[] = {std::clamp(channel, 0, kChannelCount - 1)};
  Prepare(decoder, channels);
  // Locked only after Prepare has returned, since Prepare takes the same mutex and it is not
  // recursive.
  const std::lock_guard lock(mutex_);
  const Store& s = stores_[static_cast<std::size_t>(channels[0])];
  Column column;
  column.data_ = s.data;
  column.channel_ = channels[0];
  column.count_ = s.filled;
  return column;
}

}  // namespace vormak
