// Texts that come from outside: a limits file, a publish URL, and the
// station and source names a point is tagged with, with any beacon bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/channel_limits.h"
#include "publish/line_protocol.h"
#include "publish/publish_url.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      LimitsRoundTrip(text);
      break;
    case 1:
      PublishUrl(text);
      break;
    default:
      Point(text);
      break;
  }
  return 0;
}
