#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vormak {

// One frame of SatNOGS DB's telemetry list, as its API gives it.
struct TelemetryFrame {
  std::string frame;                        // hexadecimal, as given
  std::optional<std::int64_t> millis;       // `timestamp`; none when it reads as no time
  std::string observer;                     // e.g. "KB9JHU-EM69uf"
  std::optional<std::int64_t> observation;  // `observation_id`
  std::string appSource;
};

// A page of the list: its frames (newest first) and where the next one is.
struct TelemetryPage {
  std::vector<TelemetryFrame> frames;
  std::optional<std::string> next;
};

// A page from an answer's body: a JSON object {"next", "previous", "results"},
// or a bare array with the next page in a `Link: <URL>; rel="next"` header.
// Nothing, `error` saying why, for a body that is neither.
struct PageReading {
  std::optional<TelemetryPage> page;
  std::string error;
};
PageReading ReadTelemetryPage(std::string_view body, const std::optional<std::string>& link);

// The URL a Link header names for rel="next", if any.
std::optional<std::string> NextLink(std::string_view link);

// "2025-03-14T10:22:05Z", with fractional seconds or an offset ("+00:00")
// too, in milliseconds since 1970.
std::optional<std::int64_t> ParseApiTime(std::string_view text);
// "2025-03-14T10:22:05Z" of a time in seconds since 1970.
std::string ApiTimeText(std::int64_t seconds);

// The frame's bytes: hexadecimal digits of either case, blanks allowed
// between them; nothing for any other text or an odd count of digits.
std::optional<std::vector<std::uint8_t>> FrameBytes(std::string_view hex);

// A server's `detail` (Django REST framework's error field) from a body,
// else the body's first 200 characters.
std::string AnswerDetail(std::string_view body);

}  // namespace vormak
