#include "decoding/beacon_decoder.h"

#include <charconv>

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
constexpr int kBeaconIdLength = 8;

void AppendTwoDigits(std::string& out, std::uint8_t b) {
  char buf[4];
  const auto result = std::to_chars(buf, buf + sizeof buf, b);
  if (b < 10) out += '0';
  out.append(buf, result.ptr);
}

std::string ClockText(const FrameBuffer& buf, int pos) {
  std::string text;
  text.reserve(20);
  char year[8];
  const auto result = std::to_chars(year, year + sizeof year, ReadU16(buf, pos));
  text.append(year, result.ptr);
  constexpr char kSeparators[] = {'/', '/', ' ', ':', ':'};
  for (int i = 0; i < 5; ++i) {
    text += kSeparators[i];
    AppendTwoDigits(text, buf[pos + 2 + i]);
  }
  return text;
}

double RawValue(const FrameBuffer& buf, const ChannelInfo& info) {
  switch (info.reader) {
    case FieldReader::Byte:
      return buf[info.position];
    case FieldReader::U16:
      return ReadU16(buf, info.position);
    case FieldReader::S16:
      return ReadS16(buf, info.position);
    case FieldReader::U32:
      return ReadU32(buf, info.position);
    case FieldReader::InvU16:
      return ReadInvU16(buf, info.position);
  }
  return 0;
}

}  // namespace

void BeaconDecoder::DecodeBeacon() {
  if (records_.size() >= kMaxRecords) {
    ++dropped_;
    return;
  }
  if (records_.capacity() == 0) records_.reserve(kMaxRecords);
  BeaconRecord& record = records_.emplace_back();
  record.RxTime = CurrentTimestamp;
  record.BeaconId.resize(kBeaconIdLength);
  for (int i = 0; i < kBeaconIdLength; ++i) {
    record.BeaconId[static_cast<std::size_t>(i)] =
        static_cast<char>(FrameBuf[kBeaconIdPosition + i]);
  }
  for (const ClockField& clock : kClockFields) {
    record.*clock.field = ClockText(FrameBuf, clock.position);
  }
  const auto& catalogue = ChannelCatalogue();
  for (std::size_t ch = 0; ch < catalogue.size(); ++ch) {
    record.Values[ch] = catalogue[ch].scale(RawValue(FrameBuf, catalogue[ch]));
  }
}

void BeaconDecoder::AppendDecoded(BeaconRecord&& record) {
  if (TableFull()) {
    ++dropped_;
    return;
  }
  if (records_.capacity() == 0) records_.reserve(kMaxRecords);
  records_.push_back(std::move(record));
}

void BeaconDecoder::EmptyTable() {
  records_.clear();
  dropped_ = 0;
}

const BeaconRecord& EmptyRecord() {
  static const BeaconRecord kEmpty;
  return kEmpty;
}

}  // namespace vormak
