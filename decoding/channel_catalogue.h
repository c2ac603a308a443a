#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vormak {

inline constexpr int kChannelCount = 43;

// How a channel's raw number is taken from the frame.
enum class FieldReader { Byte, U16, S16, U32, InvU16 };

// How a channel's value is shown in its value box.
enum class DisplayRule {
  TwoDecimals,             // "0.00" pattern
  Number,                  // plain number
  NumberWithNamedToolTip,  // plain number; a named code also sets the tool tip
  NameOnly,                // a named code sets the text; nothing else is shown
};

struct ValueName {
  int code;
  std::string_view name;
};

// One telemetry channel: where it sits in the beacon, how it is scaled and
// how it is called and shown. The decoder, the window, the CSV header and
// the report all read this one table.
struct ChannelInfo {
  int position;  // frame position of the first (most significant) byte
  FieldReader reader;
  double (*scale)(double raw);
  std::string_view caption;
  std::string_view unit;
  DisplayRule rule;
  std::span<const ValueName> valueNames;
};

const std::array<ChannelInfo, kChannelCount>& ChannelCatalogue();

inline const ChannelInfo& Channel(int channel) {
  return ChannelCatalogue()[static_cast<std::size_t>(channel)];
}

// The name of `value` in the channel's value-name table, compared exactly.
std::optional<std::string_view> ValueNameFor(const ChannelInfo& info, double value);

// What a display rule does to a value box: a missing part is left alone.
struct RenderedValue {
  std::optional<std::string> text;
  std::optional<std::string> toolTip;
};

RenderedValue RenderValue(int channel, double value, char decimalSeparator);

}  // namespace vormak
