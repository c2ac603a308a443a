#include "publish/line_protocol.h"

#include <array>
#include <charconv>
#include <cmath>

#include "decoding/channel_catalogue.h"

namespace vormak {

void AppendTagText(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == ',' || c == ' ' || c == '=') {
      out += '\\';
      out += c;
    } else if (c == '\n' || c == '\r') {
      out += "\\ ";
    } else {
      out += c;
    }
  }
  // A backslash at the end would escape the separator after it.
  if (!text.empty() && text.back() == '\\') out += "\\ ";
}

void AppendStringField(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

const std::string& FieldKey(int channel) {
  static const std::array<std::string, kChannelCount> keys = [] {
    std::array<std::string, kChannelCount> k;
    for (int ch = 0; ch < kChannelCount; ++ch) {
      k[static_cast<std::size_t>(ch)] = ChannelKey(Channel(ch).caption, '_');
    }
    return k;
  }();
  return keys[static_cast<std::size_t>(channel)];
}

namespace {

void AppendFloat(std::string& out, double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  out.append(text.data(), end);
}

}  // namespace

void AppendBeaconPoint(std::string& out, const BeaconBytes& bytes, std::int64_t millis,
                       const PointTags& tags) {
  BeaconRecord record;
  DecodeFields(bytes, record);
  out += kMeasurement;
  out += ",source=";
  AppendTagText(out, tags.source.empty() ? std::string_view("unknown") : tags.source);
  out += ",station=";  // tags in key order, as the server sorts them
  AppendTagText(out, tags.station.empty() ? std::string_view("unknown") : tags.station);
  char separator = ' ';
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const double value = record.Values[static_cast<std::size_t>(ch)];
    if (!std::isfinite(value)) continue;  // the protocol has no NaN
    out += separator;
    separator = ',';
    out += FieldKey(ch);
    out += '=';
    AppendFloat(out, value);
    if (const auto name = ValueNameFor(Channel(ch), value)) {
      out += ',';
      out += FieldKey(ch);
      out += "_name=";
      AppendStringField(out, *name);
    }
  }
  out += separator;
  out += "obc_time=";
  AppendStringField(out, std::string_view(record.ObcTime));
  out += ",last_reset_time=";
  AppendStringField(out, std::string_view(record.LastResetTime));
  out += ",last_cmd_time=";
  AppendStringField(out, std::string_view(record.LastCmdTime));
  if (tags.stations) {
    out += ",stations=";
    out += std::to_string(*tags.stations);
    out += 'i';
  }
  out += ' ';
  out += std::to_string(millis);
  out += '\n';
}

}  // namespace vormak
