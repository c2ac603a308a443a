#include "publish/line_protocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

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
      k[static_cast<std::size_t>(ch)] = ChannelKey(Channel(ch).caption);
    }
    return k;
  }();
  return keys[static_cast<std::size_t>(channel)];
}

namespace {

// ",key=" and ",key_name=" of every channel, worked out once.
struct FieldPrefixes {
  std::array<std::string, kChannelCount> value;
  std::array<std::string, kChannelCount> name;
  FieldPrefixes() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
      value[static_cast<std::size_t>(ch)] = "," + FieldKey(ch) + "=";
      name[static_cast<std::size_t>(ch)] = "," + FieldKey(ch) + "_name=";
    }
  }
};
const FieldPrefixes kPrefixes;

// The fields are written into a buffer of their own: a point is one append.
class FieldWriter {
 public:
  void Text(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Char(char c) { *at_++ = c; }
  // Whole numbers as integers' digits, quickly; others as the shortest text
  // that reads back as the same double.
  void Float(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
      at_ = std::to_chars(at_, End(), static_cast<std::int64_t>(value)).ptr;
    } else {
      at_ = std::to_chars(at_, End(), value).ptr;
    }
  }
  void Integer(std::int64_t value) { at_ = std::to_chars(at_, End(), value).ptr; }
  void Clear() { at_ = buffer_.data(); }
  void Quoted(std::string_view text) {
    Char('"');
    for (const char c : text) {
      if (c == '"' || c == '\\') Char('\\');
      Char(c);
    }
    Char('"');
  }
  std::string_view Written() const {
    return {buffer_.data(), static_cast<std::size_t>(at_ - buffer_.data())};
  }

 private:
  char* End() { return buffer_.data() + buffer_.size(); }
  // 43 channels of a key under 30 characters, a number and a named value,
  // three clock texts of 25 characters, each escaped: well inside.
  std::array<char, 16384> buffer_;
  char* at_ = buffer_.data();
};

}  // namespace

namespace {

void AppendExtraFields(std::string& out, const BeaconBytes& bytes, std::int64_t millis,
                       const ExtraChannels& extra) {
  thread_local std::vector<double> values;
  values.resize(static_cast<std::size_t>(extra.Count()));
  extra.EvaluateBeacon(bytes, millis, values);
  for (int i = 0; i < extra.Count(); ++i) {
    const double value = values[static_cast<std::size_t>(i)];
    if (!std::isfinite(value)) continue;
    out += ',';
    AppendTagText(out, extra.Key(i));
    out += '=';
    FieldWriter number;
    number.Float(value);
    out += number.Written();
  }
}

}  // namespace

void AppendBeaconPoint(std::string& out, const BeaconBytes& bytes, std::int64_t millis,
                       const PointTags& tags, const ExtraChannels* extra) {
  BeaconRecord record;
  DecodeFields(bytes, record);
  out += kMeasurement;
  out += ",source=";
  AppendTagText(out, tags.source.empty() ? std::string_view("unknown") : tags.source);
  out += ",station=";  // tags in key order, as the server sorts them
  AppendTagText(out, tags.station.empty() ? std::string_view("unknown") : tags.station);
  FieldWriter fields;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    const double value = record.Values[i];
    if (!std::isfinite(value)) continue;  // the protocol has no NaN
    fields.Text(kPrefixes.value[i]);
    const ChannelInfo& info = Channel(ch);
    // An unscaled reading is a whole number: its digits need no search.
    if (info.scale == &scaling::Raw && std::fabs(value) < 1e15) {
      fields.Integer(static_cast<std::int64_t>(value));
    } else {
      fields.Float(value);
    }
    if (info.valueNames.empty()) continue;
    if (const auto name = ValueNameFor(info, value)) {
      fields.Text(kPrefixes.name[i]);
      fields.Quoted(*name);
    }
  }
  // Extra channels' keys have any length: they go into a string, not the
  // buffer.
  std::string withExtra;
  if (extra != nullptr && extra->Count() > 0) {
    withExtra = fields.Written();
    AppendExtraFields(withExtra, bytes, millis, *extra);
    fields.Clear();
  }
  fields.Text(",obc_time=");
  fields.Quoted(std::string_view(record.ObcTime));
  fields.Text(",last_reset_time=");
  fields.Quoted(std::string_view(record.LastResetTime));
  fields.Text(",last_cmd_time=");
  fields.Quoted(std::string_view(record.LastCmdTime));
  if (tags.stations) {
    fields.Text(",stations=");
    fields.Integer(*tags.stations);
    fields.Char('i');
  }
  fields.Char(' ');
  fields.Integer(millis);
  fields.Char('\n');
  // A space, not the first field's comma, parts the fields from the tags.
  out += ' ';
  if (!withExtra.empty()) {
    out += std::string_view(withExtra).substr(1);
    out += fields.Written();
  } else {
    out += fields.Written().substr(1);
  }
}

}  // namespace vormak
