#include "decoding/beacon_decoder.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "decoding/conversions.h"
#include "decoding/large_page_allocator.h"
#include "decoding/reception_time.h"

namespace vormak {
namespace {

// The three clock texts share one layout: a 16-bit year, then month, day,
// hour, minute and second as single bytes.
struct ClockField {
  ClockText BeaconRecord::*field;
  int position;
};
constexpr ClockField kClockFields[] = {
    {&BeaconRecord::ObcTime, 38},
    {&BeaconRecord::LastResetTime, 49},
    {&BeaconRecord::LastCmdTime, 62},
};
constexpr int kBeaconIdPosition = 22;
constexpr int kBeaconIdLength = 8;
constexpr std::size_t kBlockRecords = std::size_t{1} << 16;
// The first block's room as the table grows: a small one from the heap for
// a few records, then one still below a large page (a large page is
// cleared whole by the system however little of it is used), then one
// large page, then a whole block.
constexpr std::size_t kFirstRecords = 512;
constexpr std::size_t kSmallPagesRecords = 4096;
constexpr std::size_t kLargePageRecords = (std::size_t{2} << 20) / 128;
// Records a step of the index of blocks that are not all full.
constexpr std::size_t kGranule = 4096;

void AppendDigits(ClockText& out, unsigned value, int minimumDigits) {
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  for (int n = static_cast<int>(result.ptr - digits); n < minimumDigits; ++n) out.push_back('0');
  for (const char* c = digits; c < result.ptr; ++c) out.push_back(*c);
}

// The year, then month, day, hour, minute and second with at least two
// digits each; written in place.
void WriteClockText(ClockText& text, const BeaconBytes& buf, int pos) {
  text.clear();
  AppendDigits(text, static_cast<unsigned>(ReadU16(buf, pos)), 1);
  constexpr char kSeparators[] = {'/', '/', ' ', ':', ':'};
  for (int i = 0; i < 5; ++i) {
    text.push_back(kSeparators[i]);
    AppendDigits(text, buf[pos + 2 + i], 2);
  }
}

}  // namespace

std::optional<std::int64_t> ClockSeconds(const BeaconBytes& bytes, BeaconClock clock) {
  const int pos = kClockFields[static_cast<std::size_t>(clock)].position;
  const std::int64_t year = ReadU16(bytes, pos);
  const unsigned month = bytes[pos + 2], day = bytes[pos + 3];
  const unsigned hour = bytes[pos + 4], minute = bytes[pos + 5], second = bytes[pos + 6];
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  return UnixSecondsOf(year, month, day, hour, minute, second);
}

namespace {

template <FieldReader reader>
double RawValue(const BeaconBytes& buf, int pos) {
  if constexpr (reader == FieldReader::Byte) return buf[pos];
  if constexpr (reader == FieldReader::U16) return ReadU16(buf, pos);
  if constexpr (reader == FieldReader::S16) return ReadS16(buf, pos);
  if constexpr (reader == FieldReader::U32) return ReadU32(buf, pos);
  if constexpr (reader == FieldReader::InvU16) return ReadInvU16(buf, pos);
}

// Every channel of the table, unfolded at compile time: no call through a
// pointer in the decoder's inner loop.
template <std::size_t... I>
void DecodeChannels(const BeaconBytes& buf, std::array<double, kChannelCount>& values,
                    std::index_sequence<I...>) {
  ((values[I] = kChannels[I].scale(RawValue<kChannels[I].reader>(buf, kChannels[I].position))),
   ...);
}

template <std::size_t I>
double ValueOf(const BeaconBytes& buf) {
  return kChannels[I].scale(RawValue<kChannels[I].reader>(buf, kChannels[I].position));
}

template <std::size_t... I>
constexpr std::array<ChannelFunction, kChannelCount> ChannelFunctions(std::index_sequence<I...>) {
  return {&ValueOf<I>...};
}
constexpr auto kChannelFunctions = ChannelFunctions(std::make_index_sequence<kChannelCount>());

// A reception time as the table keeps it: a plain UTC time as its
// milliseconds (even codes), any other text as its place in the list of
// texts (odd).
constexpr bool IsText(std::int64_t code) { return (code & 1) != 0; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

struct BeaconDecoder::Stored {
  BeaconBytes bytes;
  std::int64_t time;
};
static_assert(sizeof(BeaconDecoder::Stored) == 128, "a record's bytes and its time, no more");

void BeaconDecoder::BlockFree::operator()(Stored* block) const {
  LargePageAllocator<Stored>().deallocate(block, records);
}

BeaconDecoder::Block BeaconDecoder::NewBlock(std::size_t records) {
  // Left unwritten: memory is touched as records come.
  return Block(LargePageAllocator<Stored>().allocate(records), BlockFree{records});
}

void DecodeFields(const BeaconBytes& bytes, BeaconRecord& out) {
  out.BeaconId.resize(kBeaconIdLength);
  for (int i = 0; i < kBeaconIdLength; ++i) {
    out.BeaconId[static_cast<std::size_t>(i)] = static_cast<char>(bytes[kBeaconIdPosition + i]);
  }
  for (const ClockField& clock : kClockFields) {
    WriteClockText(out.*clock.field, bytes, clock.position);
  }
  DecodeChannels(bytes, out.Values, std::make_index_sequence<kChannelCount>());
}

double ChannelValue(const BeaconBytes& bytes, int channel) {
  return ChannelDecoder(channel)(bytes);
}

ChannelFunction ChannelDecoder(int channel) {
  return kChannelFunctions[static_cast<std::size_t>(std::clamp(channel, 0, kChannelCount - 1))];
}

BeaconDecoder::BeaconDecoder() : columns_(std::make_unique<ValueColumns>()) {}
BeaconDecoder::BeaconDecoder(BeaconDecoder&&) noexcept = default;
BeaconDecoder& BeaconDecoder::operator=(BeaconDecoder&&) noexcept = default;
BeaconDecoder::~BeaconDecoder() = default;

void BeaconDecoder::SetMaxRecords(int records) {
  maxRecords_ = std::clamp(records, 1, kLargestTable);
}

void BeaconDecoder::DecodeBeacon() { DecodeBeaconFrom(*this, std::nullopt); }

void BeaconDecoder::DecodeBeaconAt(std::uint64_t millis) { DecodeBeaconFrom(*this, millis); }

void BeaconDecoder::DecodeBeaconFrom(const FramingState& frame,
                                     std::optional<std::uint64_t> binaryMillis) {
  if (TableFull()) {
    ++dropped_;
    return;
  }
  AppendFrame(frame.FrameBuf, TimeCodeOf(frame, binaryMillis));
}

std::int64_t BeaconDecoder::TimeCodeOf(const FramingState& frame,
                                       std::optional<std::uint64_t> binaryMillis) {
  if (!binaryMillis) binaryMillis = frame.BinaryMillis();
  if (!binaryMillis) return TimeCode(frame.CurrentTimestamp);
  if (*binaryMillis < static_cast<std::uint64_t>(kLargestMillis)) {
    return static_cast<std::int64_t>(*binaryMillis) * 2;
  }
  return TimeCode(FormatUnixSecondsUtc(static_cast<std::int64_t>(*binaryMillis / 1000)));
}

void BeaconDecoder::AppendFrame(const FrameBuffer& frame, std::int64_t timeCode) {
  Stored* slot = new (&NextSlot()) Stored;  // the frame's bytes go straight into the table
  slot->bytes.CopyFrom(frame);
  slot->time = timeCode;
}

void BeaconDecoder::AppendBeacon(const BeaconBytes& bytes, std::optional<std::int64_t> millis) {
  if (TableFull()) {
    ++dropped_;
  } else if (millis && *millis > -kLargestMillis && *millis < kLargestMillis) {
    new (&NextSlot()) Stored{bytes, *millis * 2};
  } else {
    Append(bytes, millis ? FormatUnixSecondsUtc(FloorDiv(*millis, 1000)) : std::string());
  }
}

BeaconDecoder::Stored& BeaconDecoder::NextSlot() {
  if (!firsts_.empty()) {
    // Blocks taken over from parts: the last one fills up, then a new one.
    std::size_t last = blocks_.size() - 1;
    if (count_ - firsts_[last] == BlockRoom(last)) {
      blocks_.push_back(NewBlock(kBlockRecords));
      firsts_.push_back(count_);
      ++last;
    }
    if (count_ % kGranule == 0) granules_.push_back(static_cast<std::uint32_t>(last));
    return blocks_[last][count_++ - firsts_[last]];
  }
  const std::size_t block = count_ / kBlockRecords;
  if (block == blocks_.size()) {
    if (!spare_.empty()) {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    } else {
      blocks_.push_back(NewBlock(block == 0 ? kFirstRecords : kBlockRecords));
    }
  } else if (block == 0 && count_ == blocks_[0].get_deleter().records) {
    // The first block is full but not yet as large as the others: it moves
    // to a larger one.
    const std::size_t room = count_ < kSmallPagesRecords  ? kSmallPagesRecords
                             : count_ < kLargePageRecords ? kLargePageRecords
                                                          : kBlockRecords;
    Block larger = NewBlock(room);
    std::memcpy(static_cast<void*>(larger.get()), blocks_[0].get(), count_ * sizeof(Stored));
    blocks_[0] = std::move(larger);
  }
  return blocks_[block][count_++ % kBlockRecords];
}

void BeaconDecoder::Append(const BeaconBytes& bytes, std::string_view rxTime) {
  const std::int64_t code = TimeCode(rxTime);
  new (&NextSlot()) Stored{bytes, code};
}

std::int64_t BeaconDecoder::TimeCode(std::string_view rxTime) {
  // Most beacons of a log share the time of the frame before them with none
  // or come one time each; either way the last answer is often the next.
  if (haveLastTime_ && rxTime == lastTime_) return lastCode_;
  if (const std::optional<std::int64_t> seconds = ParseUtcText(rxTime)) {
    lastCode_ = *seconds * 1000 * 2;
  } else {
    if (texts_.empty() || texts_.back() != rxTime) texts_.emplace_back(rxTime);
    lastCode_ = static_cast<std::int64_t>(texts_.size() - 1) * 2 + 1;
  }
  lastTime_.assign(rxTime);
  haveLastTime_ = true;
  return lastCode_;
}

const BeaconDecoder::Stored& BeaconDecoder::At(std::size_t index) const {
  if (firsts_.empty()) return blocks_[index / kBlockRecords][index % kBlockRecords];
  std::size_t block = granules_[index / kGranule];
  while (block + 1 < firsts_.size() && firsts_[block + 1] <= index) ++block;
  return blocks_[block][index - firsts_[block]];
}

void BeaconDecoder::IndexBlocks() {
  if (firsts_.empty()) {
    // Every block but the last full until now.
    for (std::size_t b = 0; b < blocks_.size(); ++b) firsts_.push_back(b * kBlockRecords);
    granules_.clear();
  }
  for (std::size_t g = granules_.size(); g * kGranule < count_; ++g) {
    const std::size_t index = g * kGranule;
    const auto after = std::upper_bound(firsts_.begin(), firsts_.end(), index);
    granules_.push_back(static_cast<std::uint32_t>(after - firsts_.begin() - 1));
  }
}

void BeaconDecoder::TakeOverBlocks(BeaconDecoder& part, std::size_t records) {
  IndexBlocks();
  // The blocks after this table's last one, as far as `records` reach;
  // the last block may be left partly empty, and so may this one's.
  for (std::size_t b = 0, taken = 0; taken < records; ++b) {
    const std::size_t n = std::min(part.BlockRoom(b), records - taken);
    blocks_.push_back(std::move(part.blocks_[b]));
    firsts_.push_back(count_);
    count_ += n;
    taken += n;
  }
  IndexBlocks();
}

const BeaconBytes& BeaconDecoder::Bytes(int r) const {
  return At(static_cast<std::size_t>(r - 1)).bytes;
}

std::string BeaconDecoder::RxTime(int r) const {
  std::string time;
  AppendRxTime(r, time);
  return time;
}

void BeaconDecoder::AppendRxTime(int r, std::string& out) const {
  const std::int64_t code = At(static_cast<std::size_t>(r - 1)).time;
  if (IsText(code)) {
    out += texts_[static_cast<std::size_t>(code / 2)];
  } else {
    AppendUnixSecondsUtc(out, FloorDiv(code / 2, 1000));
  }
}

std::optional<std::int64_t> BeaconDecoder::RxMillis(int r) const {
  const std::int64_t code = At(static_cast<std::size_t>(r - 1)).time;
  if (!IsText(code)) return code / 2;
  const std::string& text = texts_[static_cast<std::size_t>(code / 2)];
  const std::optional<std::int64_t> seconds = ParseUtcText(std::string_view(text).substr(0, 19));
  if (!seconds) return std::nullopt;
  return *seconds * 1000;
}

std::optional<std::int64_t> BeaconDecoder::RxSeconds(int r) const {
  const std::optional<std::int64_t> millis = RxMillis(r);
  if (!millis) return std::nullopt;
  return FloorDiv(*millis, 1000);
}

void BeaconDecoder::DecodeValues(int r, std::array<double, kChannelCount>& values) const {
  DecodeChannels(Bytes(r), values, std::make_index_sequence<kChannelCount>());
}

void BeaconDecoder::DecodeInto(int r, BeaconRecord& out) const {
  out.RxTime.clear();  // its room is used again
  AppendRxTime(r, out.RxTime);
  DecodeFields(Bytes(r), out);
}

BeaconRecord BeaconDecoder::Record(int r) const {
  BeaconRecord record;
  DecodeInto(r, record);
  return record;
}

void BeaconDecoder::AppendTable(BeaconDecoder&& part, std::size_t retimed,
                                const FramingState& retime, const std::function<void()>& tick) {
  const auto records = static_cast<std::size_t>(part.RecordCount());
  const std::size_t room = static_cast<std::size_t>(maxRecords_) -
                           std::min<std::size_t>(count_, static_cast<std::size_t>(maxRecords_));
  // A large part's blocks are taken over as they lie, its records' times
  // put in this table's terms where they lie: nothing is copied.
  constexpr std::size_t kTakeOverFrom = 4 * kLargePageRecords;
  if (records >= kTakeOverFrom && room >= kTakeOverFrom && part.firsts_.empty() &&
      part.BlockRoom(0) == kBlockRecords) {
    const std::size_t taken = std::min(records, room);
    const std::int64_t retimedCode = retimed > 0 ? TimeCodeOf(retime, std::nullopt) : 0;
    const auto textShift = static_cast<std::int64_t>(texts_.size()) * 2;
    const bool texts = !part.texts_.empty();
    std::move(part.texts_.begin(), part.texts_.end(), std::back_inserter(texts_));
    haveLastTime_ = false;
    if (texts || retimed > 0) {
      const std::size_t through = texts ? taken : std::min(retimed, taken);
      for (std::size_t i = 0; i < through; ++i) {
        Stored& stored = part.blocks_[i / kBlockRecords][i % kBlockRecords];
        if (i < retimed) {
          stored.time = retimedCode;
        } else if (IsText(stored.time)) {
          stored.time += textShift;
        }
        if (tick && (i + 1) % kBlockRecords == 0) tick();
      }
    }
    TakeOverBlocks(part, taken);
    dropped_ += records - taken + part.DroppedBeacons();
    part.blocks_.clear();
    part.EmptyTable();
    return;
  }
  for (std::size_t i = 0; i < records; ++i) {
    if (TableFull()) {
      dropped_ += records - i;
      break;
    }
    const Stored& stored = part.At(i);
    if (i < retimed) {
      new (&NextSlot()) Stored{stored.bytes, TimeCodeOf(retime, std::nullopt)};
    } else if (IsText(stored.time)) {
      Append(stored.bytes, part.texts_[static_cast<std::size_t>(stored.time / 2)]);
    } else {
      new (&NextSlot()) Stored(stored);  // a plain time goes across as it is
    }
    // A block of the part that is read through serves this table next.
    if ((i + 1) % kBlockRecords == 0) {
      spare_.push_back(std::move(part.blocks_[i / kBlockRecords]));
      if (tick) tick();
    }
  }
  dropped_ += part.DroppedBeacons();
  part.blocks_.clear();
  part.EmptyTable();
}

std::uint64_t BeaconDecoder::NewTableId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

BeaconDecoder BeaconDecoder::WithEmptyTable() const {
  BeaconDecoder fresh;
  static_cast<FramingState&>(fresh) = *this;
  fresh.maxRecords_ = maxRecords_;
  return fresh;
}

ValueColumns& BeaconDecoder::Columns() const {
  if (!columns_) columns_ = std::make_unique<ValueColumns>();  // only a decoder moved from
  return *columns_;
}

void BeaconDecoder::EmptyTable() {
  tableId_ = NewTableId();
  if (columns_) columns_->Drop();
  count_ = 0;
  dropped_ = 0;
  texts_.clear();
  haveLastTime_ = false;
  // The first block stays for the next load; the rest go back.
  if (blocks_.size() > 1) blocks_.resize(1);
  spare_.clear();
  firsts_.clear();
  granules_.clear();
}

const BeaconRecord& EmptyRecord() {
  static const BeaconRecord kEmpty;
  return kEmpty;
}

}  // namespace vormak
