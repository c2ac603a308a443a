// Texts that come from outside: a limits file, a publish URL, the station
// and source names a point is tagged with, with any beacon bytes, and a
// derived-channels file evaluated over a beacon, limited and published.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "derived/derived_channels.h"
#include "publish/line_protocol.h"
#include "publish/publish_url.h"
#include "telemetry/channel_limits.h"

namespace {

using namespace vormak;

// A read limit, written as a line and read again, is the same limit.
void LimitsRoundTrip(std::string_view text) {
  const LimitSet limits = ParseLimits(text, "limits.ini");
  for (int ch = 0; ch < kChannelCount; ++ch) {
    if (!limits[ch]) continue;
    const std::string line = LimitLine(ch, *limits[ch]);
    const LimitSet again = ParseLimits(line, "again");
    if (!again[ch] || !again.problems.empty()) __builtin_trap();
    if (LimitLine(ch, *again[ch]) != line) __builtin_trap();
  }
  // Setting a line keeps the file readable and sets that channel.
  if (limits[8]) {
    const LimitSet set = ParseLimits(SetLimitsLine(text, 8, limits[8]), "set");
    if (!set[8] || LimitLine(8, *set[8]) != LimitLine(8, *limits[8])) __builtin_trap();
  }
}

void PublishUrl(std::string_view text) {
  const PublishUrlResult url = ParsePublishUrl(text);
  if (url.target.has_value() == !url.error.empty()) __builtin_trap();
  if (url.target) {
    const std::string& write = url.target->writeUrl;
    if (!write.starts_with(url.target->origin) || !write.ends_with("&precision=ms"))
      __builtin_trap();
    if (url.target->origin.find('@') != std::string::npos) __builtin_trap();
    // Nothing that could end the request line or add a header.
    if (write.find_first_of("\r\n ") != std::string::npos) __builtin_trap();
  }
}

// One point, one line, whatever the names and bytes.
void Point(std::string_view text) {
  const std::size_t cut = text.size() / 3;
  const std::string_view raw = text.substr(0, std::min<std::size_t>(cut, BeaconBytes::kSize));
  const BeaconBytes bytes =
      BeaconBytes::FromRaw({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
  const PointTags tags{std::string(text.substr(cut, cut)), std::string(text.substr(2 * cut)), 2};
  std::string line;
  AppendBeaconPoint(line, bytes, -1234567, tags);
  if (line.find('\n') != line.size() - 1) __builtin_trap();
  if (!line.starts_with("vormak1,source=") || !line.ends_with(",stations=2i -1234567\n")) {
    __builtin_trap();
  }
}

// Every line a channel, each that cannot be used named once; every value
// a finite number or none.
void Derived(std::string_view text) {
  DerivedLines lines = ParseDerivedLines(text, "derived.ini");
  const auto derived = DerivedChannels::Compile(lines.lines, lines.problems);
  if (static_cast<std::size_t>(derived->Count()) != lines.lines.size()) __builtin_trap();
  std::size_t unusable = 0;
  for (int i = 0; i < derived->Count(); ++i) unusable += derived->Problem(i).empty() ? 0 : 1;
  if (unusable != lines.problems.size()) __builtin_trap();
  BeaconDecoder decoder;
  const std::size_t take = std::min<std::size_t>(text.size(), BeaconBytes::kSize);
  decoder.AppendBeacon(
      BeaconBytes::FromRaw({reinterpret_cast<const std::uint8_t*>(text.data()), take}),
      std::int64_t{1'741'947'360'250});
  std::vector<double> values(static_cast<std::size_t>(derived->Count()) * 2);
  derived->Evaluate(decoder, 1, 2, values);  // record 2 is not in the table
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (std::isinf(values[i])) __builtin_trap();
    if (i % 2 == 1 && !std::isnan(values[i])) __builtin_trap();
  }
  // The same text as limits naming them by key or number, their alarms, and
  // a point carrying their fields: one line whatever their keys.
  const LimitSet limits = ParseLimits(text, "limits.ini", derived.get());
  AlarmsOfTable(decoder, limits, derived.get());
  std::string line;
  AppendBeaconPoint(line, decoder.Bytes(1), 1, {"s", "src", std::nullopt}, derived.get());
  if (line.find('\n') != line.size() - 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      LimitsRoundTrip(text);
      break;
    case 1:
      PublishUrl(text);
      break;
    case 2:
      Point(text);
      break;
    default:
      Derived(text);
      break;
  }
  return 0;
}
