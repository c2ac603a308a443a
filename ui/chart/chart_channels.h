#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/channel_table.h"

namespace vormak {

// The channels a chart holds, the selected one first, and the y axes they
// are drawn against: channels of one unit share an axis, up to three axes
// (left, right, and outside it on the right).
inline constexpr std::size_t kMostChartChannels = 8;
// Passes compared at most on one chart, and by default.
inline constexpr std::size_t kMostComparedPasses = 8;
inline constexpr std::size_t kDefaultComparedPasses = 3;
inline constexpr std::size_t kMostChartAxes = 3;

// A channel's unit as an axis names it: "V", or "no unit".
std::string UnitName(int channel, const ChannelTable& table = ChannelTable());

// Each channel's axis (0 left, 1 right, 2 outer right) and each axis' unit,
// in the order the units first come; or why the channels do not fit.
struct AxisPlan {
  std::vector<int> axisOf;         // per channel
  std::vector<std::string> units;  // per axis: the unit as the channel has it ("" for none)
  std::string refusal;             // empty when they fit
};
AxisPlan PlanAxes(std::span<const int> channels, const ChannelTable& table = ChannelTable());

// "Battery Volt, Bus Voltage (V)": an axis' title, its captions and unit.
std::string AxisTitleOf(std::span<const int> channels, const AxisPlan& plan, int axis,
                        const ChannelTable& table = ChannelTable());

// The chart's channels with `channel` added, or taken off when it is there
// (the selected one stays); or why not: "the chart has axes for V, mA and
// C; take one off first", "the chart holds 8 channels; take one off first".
struct ChannelsChange {
  std::vector<int> channels;
  std::string refusal;
};
ChannelsChange ToggleChannel(std::vector<int> channels, int channel,
                             const ChannelTable& table = ChannelTable());

// The chart's channels with `selected` in the first place, instead of the
// one selected before; the others kept in the order added.
std::vector<int> WithSelected(std::vector<int> channels, int selected,
                              const ChannelTable& table = ChannelTable());

// Colours safe for the colour-blind, the selected channel's first: as
// 0xRRGGBB.
std::uint32_t SeriesColour(std::size_t index);

// A named set of channels: those that come with the program, and the
// user's, kept as "NAME: 8, 26, 27, 28".
struct ChartSet {
  std::string name;
  std::vector<int> channels;
  friend bool operator==(const ChartSet&, const ChartSet&) = default;
};
std::vector<ChartSet> BuiltInChartSets();
// A set as conf.ini keeps it; nothing when it is no set (no name, a number
// that is no channel, no channel, more than 8, or units that do not fit).
// Derived channels only where `table` has them.
std::optional<ChartSet> ParseChartSet(std::string_view text,
                                      const ChannelTable& table = ChannelTable());
std::string ChartSetText(const ChartSet& set);
// The sets that come with the program, then the user's; a user's set of a
// built-in set's name replaces it.
std::vector<ChartSet> AllChartSets(std::span<const ChartSet> user);

}  // namespace vormak
