#include "decoding/beacon_decoder.h"

#include <charconv>
#include <utility>

#include "decoding/conversions.h"

namespace vormak {
namespace {

// The three clock texts share one layout: a 16-bit year, then month, day,
// hour, minute and second as single bytes.
struct ClockField {
  std::string BeaconRecord::*field;
  int position;
};
constexpr ClockField kClockFields[] = {
    {&BeaconRecord::ObcTime, 38},
    {&BeaconRecord::LastResetTime, 49},
    {&BeaconRecord::LastCmdTime, 62},
};
constexpr int kBeaconIdPosition = 22;
constexpr std::size_t kSmallTable = 256;
constexpr int kBeaconIdLength = 8;

void AppendTwoDigits(std::string& out, std::uint8_t b) {
  char buf[4];
  const auto result = std::to_chars(buf, buf + sizeof buf, b);
  if (b < 10) out += '0';
  out.append(buf, result.ptr);
}

// Written into `text` in place, so a reused slot keeps its memory.
void WriteClockText(std::string& text, const FrameBuffer& buf, int pos) {
  text.clear();
  char year[8];
  const auto result = std::to_chars(year, year + sizeof year, ReadU16(buf, pos));
  text.append(year, result.ptr);
  constexpr char kSeparators[] = {'/', '/', ' ', ':', ':'};
  for (int i = 0; i < 5; ++i) {
    text += kSeparators[i];
    AppendTwoDigits(text, buf[pos + 2 + i]);
  }
}

template <FieldReader reader>
double RawValue(const FrameBuffer& buf, int pos) {
  if constexpr (reader == FieldReader::Byte) return buf[pos];
  if constexpr (reader == FieldReader::U16) return ReadU16(buf, pos);
  if constexpr (reader == FieldReader::S16) return ReadS16(buf, pos);
  if constexpr (reader == FieldReader::U32) return ReadU32(buf, pos);
  if constexpr (reader == FieldReader::InvU16) return ReadInvU16(buf, pos);
}

// Every channel of the table, unfolded at compile time: no call through a
// pointer in the decoder's inner loop.
template <std::size_t... I>
void DecodeChannels(const FrameBuffer& buf, std::array<double, kChannelCount>& values,
                    std::index_sequence<I...>) {
  ((values[I] = kChannels[I].scale(RawValue<kChannels[I].reader>(buf, kChannels[I].position))),
   ...);
}

}  // namespace

void BeaconDecoder::DecodeBeacon() {
  if (TableFull()) {
    ++dropped_;
    return;
  }
  BeaconRecord& record = NextSlot();
  record.RxTime = CurrentTimestamp;
  record.BeaconId.resize(kBeaconIdLength);
  for (int i = 0; i < kBeaconIdLength; ++i) {
    record.BeaconId[static_cast<std::size_t>(i)] =
        static_cast<char>(FrameBuf[kBeaconIdPosition + i]);
  }
  for (const ClockField& clock : kClockFields) {
    WriteClockText(record.*clock.field, FrameBuf, clock.position);
  }
  DecodeChannels(FrameBuf, record.Values, std::make_index_sequence<kChannelCount>());
}

BeaconRecord& BeaconDecoder::NextSlot() {
  if (count_ == records_.size()) {
    // Room for a small table at first, then for the full one: growing never
    // moves more than the first few records.
    if (records_.size() == records_.capacity()) {
      records_.reserve(records_.empty() ? kSmallTable : std::size_t{kMaxRecords});
    }
    records_.emplace_back();
  }
  return records_[count_++];
}

void BeaconDecoder::AppendDecoded(BeaconRecord&& record) {
  if (TableFull()) {
    ++dropped_;
    return;
  }
  NextSlot() = std::move(record);
}

RecordSlots BeaconDecoder::TakeRecords() {
  records_.resize(count_);
  count_ = 0;
  return std::exchange(records_, {});
}

void BeaconDecoder::EmptyTable() {
  count_ = 0;
  dropped_ = 0;
}

const BeaconRecord& EmptyRecord() {
  static const BeaconRecord kEmpty;
  return kEmpty;
}

}  // namespace vormak
