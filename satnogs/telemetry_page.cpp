/*
 * Turns the answers of a telemetry API into frames, times and bytes, and times back into the API's
 * text. ReadTelemetryPage parses a body, picks out the result list and the next page's URL, and
 * passes each list item to FrameOf, which reads the time with ParseApiTime. A frame's hexadecimal
 * text stays text until a caller hands it to FrameBytes. The functions share no state, and input
 * they can't read comes back as an empty optional or an error text.
 */
#include "satnogs/telemetry_page.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "decoding/reception_time.h"

namespace vormak {
namespace {

using Json = nlohmann::json;

// Takes ASCII digits only, so a sign or a blank fails. On failure `out` may hold a part of the
// number, so callers must not use it.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

std::string TextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return {};
}

// Only an item that is no object fails. A field that is missing or of another type keeps its
// default, so one odd field doesn't cost the frame.
std::optional<TelemetryFrame> FrameOf(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  TelemetryFrame frame;
  if (const auto it = item.find("frame"); it != item.end() && it->is_string()) {
    frame.frame = it->get<std::string>();
  }
  if (const auto it = item.find("timestamp"); it != item.end() && it->is_string()) {
    frame.millis = ParseApiTime(it->get<std::string>());
  }
  if (const auto it = item.find("observer"); it != item.end()) frame.observer = TextOf(*it);
  if (const auto it = item.find("observation_id"); it != item.end()) {
    if (it->is_number_integer()) {
      frame.observation = it->get<std::int64_t>();
    } else if (it->is_string() && !it->get<std::string>().empty()) {
      const std::string text = it->get<std::string>();
      std::int64_t id = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
      // The whole text must be the number: "123abc" parses as 123 but stops short of the end, and
      // the observation stays empty.
      if (error == std::errc() && end == text.data() + text.size()) frame.observation = id;
    }
  }
  if (const auto it = item.find("app_source"); it != item.end()) frame.appSource = TextOf(*it);
  return frame;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int64_t> ParseApiTime(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test stands ahead of the fixed indexes up to 18, since || stops at the first
  // failure.
  if (!Digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !Digits(text, 5, 2, month) || text[7] != '-' || !Digits(text, 8, 2, day) ||
      (text[10] != 'T' && text[10] != ' ') || !Digits(text, 11, 2, hour) || text[13] != ':' ||
      !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // The month is checked first because DaysInMonth is asked about it next. 2025-02-29 fails here,
  // and so does a leap second's 60.
  if (month < 1 || month > 12 || day < 1 ||
      day > static_cast<int>(DaysInMonth(year, static_cast<unsigned>(month))) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int64_t millis = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Digits past the third are dropped, not rounded: ".1239" gives 123, while ".5" gives 5 and
      // is scaled to 500 below.
      if (digits < 3) millis = millis * 10 + (text[at] - '0');
      ++digits;
      ++at;
    }
    if (digits == 0) return std::nullopt;
    for (std::size_t d = digits; d < 3; ++d) millis *= 10;
  }
  std::int64_t offset = 0;  // seconds east of UTC
  const std::string_view zone = text.substr(at);
  // A text with no zone at all is taken as UTC, as Z is, with an offset of 0.
  if (zone == "Z" || zone == "z") {
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    int oh = 0, om = 0;
    if (!Digits(zone, 1, 2, oh) || !Digits(zone, 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = (zone[0] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
  } else if (!zone.empty()) {
    return std::nullopt;
  }
  // An offset east of UTC is taken away: 10:00:00+02:00 has offset 7200 and becomes 08:00:00 UTC.
  const std::int64_t seconds =
      UnixSecondsOf(year, static_cast<unsigned>(month), static_cast<unsigned>(day),
                    static_cast<unsigned>(hour), static_cast<unsigned>(minute),
                    static_cast<unsigned>(second)) -
      offset;
  return seconds * 1000 + millis;
}

std::string ApiTimeText(std::int64_t seconds) {
  std::string text = FormatUnixSecondsUtc(seconds);
  text[10] = 'T';
  return text + "Z";
}

std::optional<std::vector<std::uint8_t>> FrameBytes(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  // The first digit of a byte waiting for its second, or -1 between bytes. "4F" sets 4, then
  // pushes 4 * 16 + 15 = 79.
  int high = -1;
  for (const char c : hex) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (high >= 0) return std::nullopt;  // a blank inside a byte's two digits
      continue;
    }
    const int value = HexValue(c);
    if (value < 0) return std::nullopt;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::optional<std::string> NextLink(std::string_view link) {
  // <URL>; rel="next", <URL>; rel="prev"
  std::size_t at = 0;
  while (at < link.size()) {
    const std::size_t open = link.find('<', at);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = link.find('>', open);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view url = link.substr(open + 1, close - open - 1);
    // A link's parameters run up to the next '<', so a rel is matched to the URL before it and not
    // to a later one.
    std::size_t end = link.find('<', close);
    const std::string_view params =
        link.substr(close + 1, (end == std::string_view::npos ? link.size() : end) - close - 1);
    for (const std::string_view rel : {"rel=\"next\"", "rel=next"}) {
      if (params.find(rel) != std::string_view::npos) return std::string(url);
    }
    if (end == std::string_view::npos) break;
    at = end;
  }
  return std::nullopt;
}

PageReading ReadTelemetryPage(std::string_view body, const std::optional<std::string>& link) {
  PageReading reading;
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded()) {
    reading.error = "no JSON";
    return reading;
  }
  TelemetryPage page;
  // Points into `json`, which must outlive the loop over the items.
  const Json* results = nullptr;
  if (json.is_object()) {
    const auto it = json.find("results");
    if (it == json.end() || !it->is_array()) {
      reading.error = "no \"results\" list";
      return reading;
    }
    results = &*it;
    if (const auto next = json.find("next"); next != json.end()) {
      if (next->is_string()) {
        if (!next->get<std::string>().empty()) page.next = next->get<std::string>();
      } else if (!next->is_null()) {
        reading.error = "\"next\" is neither a URL nor null";
        return reading;
      }
    }
  } else if (json.is_array()) {
    results = &json;
    if (link) page.next = NextLink(*link);
  } else {
    reading.error = "neither an object nor a list";
    return reading;
  }
  for (const Json& item : *results) {
    std::optional<TelemetryFrame> frame = FrameOf(item);
    if (!frame) {
      // One bad item fails the whole page; reading.page is set only after the loop, so an error
      // never comes with a partial page.
      reading.error = "a result that is no object";
      return reading;
    }
    page.frames.push_back(std::move(*frame));
  }
  reading.page = std::move(page);
  return reading;
}

std::string AnswerDetail(std::string_view body) {
  std::string text(body.substr(0, 200));
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_object()) {
    if (const auto it = json.find("detail"); it != json.end() && it->is_string()) {
      text = it->get<std::string>().substr(0, 200);
    }
  }
  // The server's words reach a terminal: no control codes.
  for (char& c : text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative where char
    // is signed and being blanked.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace vormak
