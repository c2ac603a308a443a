/*
 * Turns a channel's number into what its value box shows, and a caption into a name fit for files
 * and expressions. RenderValue picks the format by the channel's display rule and finds named
 * codes through ValueNameFor, while ChannelKey builds on CaptionWords. Nothing here keeps state
 * between calls.
 */
#include "decoding/channel_catalogue.h"

#include "decoding/number_format.h"

namespace vormak {

std::optional<std::string_view> ValueNameFor(const ChannelInfo& info, double value) {
  for (const ValueName& entry : info.valueNames) {
    if (static_cast<double>(entry.code) == value) return entry.name;
  }
  return std::nullopt;
}

RenderedValue RenderValue(int channel, double value, char decimalSeparator) {
  const ChannelInfo& info = Channel(channel);
  RenderedValue out;
  using enum DisplayRule;
  switch (info.rule) {
    case TwoDecimals:
      out.text = FormatTwoDecimals(value, decimalSeparator);
      break;
    case Number:
      out.text = FormatNumber(value, decimalSeparator);
      break;
    case NumberWithNamedToolTip:
      out.text = FormatNumber(value, decimalSeparator);
      if (auto name = ValueNameFor(info, value)) out.toolTip = std::string(*name);
      break;
    case NameOnly:
      // A code without a name leaves the text unset rather than empty, so the box is left alone.
      if (auto name = ValueNameFor(info, value)) out.text = std::string(*name);
      break;
  }
  return out;
}

std::string CaptionWords(std::string_view caption, char separator) {
  std::string key;
  bool apart = false;  // a separator is due before the next word
  const auto word = [&](std::string_view text) {
    if (apart && !key.empty()) key += separator;
    key += text;
    apart = false;
  };
  for (const char c : caption) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word(std::string_view(&c, 1));
    } else if (c >= 'A' && c <= 'Z') {
      const char lower = static_cast<char>(c - 'A' + 'a');
      word(std::string_view(&lower, 1));
    } else if (c == '+' || c == '-') {
      apart = true;
      word(c == '+' ? "plus" : "minus");
      // word() has just cleared the flag, so it is set again to part the sign from what follows:
      // "A+B" gives "a_plus_b", while "5V1" stays one word.
      apart = true;
    } else if (c != '#') {
      apart = true;
    }
  }
  return key;
}

std::string ChannelKey(std::string_view caption) {
  std::string key = CaptionWords(caption, '_');
  if (!key.empty() && key.front() >= '0' && key.front() <= '9') key.insert(0, "ch_");
  return key;
}

}  // namespace vormak
