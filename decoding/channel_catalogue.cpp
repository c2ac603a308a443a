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
      if (auto name = ValueNameFor(info, value)) out.text = std::string(*name);
      break;
  }
  return out;
}

}  // namespace vormak
