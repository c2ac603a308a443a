// What a SatNOGS DB server answers: a telemetry page (JSON object or bare
// list with a Link header), its frames' times and hex, the answers' detail
// and Retry-After fields. Nothing crashes, every frame taken is a whole
// number of bytes, every time read is written back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "satnogs/db_fetch.h"
#include "satnogs/telemetry_page.h"

namespace {

using namespace vormak;

void Page(std::string_view body, std::string_view link) {
  const PageReading reading = ReadTelemetryPage(body, std::string(link));
  if (reading.page.has_value() == !reading.error.empty()) __builtin_trap();
  if (!reading.page) return;
  for (const TelemetryFrame& frame : reading.page->frames) {
    if (const auto bytes = FrameBytes(frame.frame); bytes && bytes->size() * 2 > frame.frame.size())
      __builtin_trap();
  }
}

void Time(std::string_view text) {
  const std::optional<std::int64_t> millis = ParseApiTime(text);
  if (!millis || *millis < 0 || *millis % 1000 != 0 || *millis > 253402300799000) return;
  // A whole second in years 1970 to 9999 reads back from its text.
  if (ParseApiTime(ApiTimeText(*millis / 1000)) != millis) __builtin_trap();
}

void Detail(std::string_view text) {
  const std::string detail = AnswerDetail(text);
  for (const char c : detail) {
    if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  }
  if (const auto seconds = RetryAfterSeconds(std::string(text), 1741947561);
      seconds && *seconds < 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find('\n');
  Page(text, cut == std::string_view::npos ? std::string_view() : text.substr(0, cut));
  Page(text, {});
  if (size < 64) Time(text);
  Detail(text);
  NextLink(text);
  return 0;
}
