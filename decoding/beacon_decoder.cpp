#include "decoding/beacon_decoder.h"

#include <charconv>
#include <utility>

#include "decoding/conversions.h"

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
constexpr std::size_t kSmallTable = 256;
constexpr int kBeaconIdLength = 8;

void AppendDigits(ClockText& out, unsigned value, int minimumDigits) {
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  for (int n = static_cast<int>(result.ptr - digits); n < minimumDigits; ++n) out.push_back('0');
  for (const char* c = digits; c < result.ptr; ++c) out.push_back(*c);
}

// The year, then month, day, hour, minute and second with at least two
// digits each; written in place.
void WriteClockText(ClockText& text, const FrameBuffer& buf, int pos) {
  text.clear();
  AppendDigits(text, static_cast<unsigned>(ReadU16(buf, pos)), 1);
  constexpr char kSeparators[] = {'/', '/', ' ', ':', ':'};
  for (int i = 0; i < 5; ++i) {
    text.push_back(kSeparators[i]);
    AppendDigits(text, buf[pos + 2 + i], 2);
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
