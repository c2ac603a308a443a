/*
 * Decides which channels may share a chart and which y axis each is drawn against. PlanAxes is the
 * one judge of fit: adding a channel, changing the selected one and reading a stored set all ask
 * it and look at its refusal, and AxisTitleOf turns its plan into titles. The first place in a
 * chart's list belongs to the selected channel, so the order of these vectors carries meaning.
 * Nothing is kept between calls: lists go in and new ones come out.
 */
#include "ui/chart/chart_channels.h"

#include <algorithm>
#include <charconv>

#include "decoding/channel_catalogue.h"

namespace vormak {
namespace {

// A carriage return is cut at the end only, where a line with Windows line ends leaves one. The
// result views the caller's characters and is valid only as long as they are.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // One name stands alone, two give "V and mA", three "V, mA and C". Testing for the first name
    // before the last keeps " and " away from a single one.
    text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string UnitName(int channel, const ChannelTable& table) {
  const std::string_view unit = table.Unit(channel);
  return unit.empty() ? std::string("no unit") : std::string(unit);
}

AxisPlan PlanAxes(std::span<const int> channels, const ChannelTable& table) {
  AxisPlan plan;
  for (const int channel : channels) {
    const std::string unit(table.Unit(channel));
    // Channels without a unit all look for the empty string, so they share an axis like those of
    // any other unit.
    auto at = std::find(plan.units.begin(), plan.units.end(), unit);
    if (at == plan.units.end()) {
      if (plan.units.size() == kMostChartAxes) {
        std::vector<std::string> names;
        for (const std::string& u : plan.units) names.push_back(u.empty() ? "no unit" : u);
        // A refused plan stops here, so axisOf is shorter than channels: with V, mA, C and then W
        // it has three entries. Callers that pair the two by index must stop at the shorter one.
        plan.refusal = "the chart has axes for " + Listed(names) + "; take one off first";
        return plan;
      }
      plan.units.push_back(unit);
      // push_back may have moved the strings, so the iterator is taken anew.
      at = plan.units.end() - 1;
    }
    plan.axisOf.push_back(static_cast<int>(at - plan.units.begin()));
  }
  return plan;
}

// The axis must be one of the plan's, as it indexes units unchecked.
std::string AxisTitleOf(std::span<const int> channels, const AxisPlan& plan, int axis,
                        const ChannelTable& table) {
  std::string captions;
  for (std::size_t i = 0; i < channels.size() && i < plan.axisOf.size(); ++i) {
    if (plan.axisOf[i] != axis) continue;
    captions += (captions.empty() ? "" : ", ") + std::string(table.Caption(channels[i]));
  }
  const std::string& unit = plan.units[static_cast<std::size_t>(axis)];
  return unit.empty() ? captions : captions + " (" + unit + ")";
}

ChannelsChange ToggleChannel(std::vector<int> channels, int channel, const ChannelTable& table) {
  ChannelsChange change;
  const auto at = std::find(channels.begin(), channels.end(), channel);
  // Taking a channel off needs no new plan, since fewer channels never need more axes.
  if (at != channels.end()) {
    if (at != channels.begin()) channels.erase(at);  // the selected one stays
    change.channels = std::move(channels);
    return change;
  }
  if (channels.size() >= kMostChartChannels) {
    change.refusal =
        "the chart holds " + std::to_string(kMostChartChannels) + " channels; take one off first";
    change.channels = std::move(channels);
    return change;
  }
  // Tried on a copy, so that a refusal can hand back the list as it came.
  std::vector<int> added = channels;
  added.push_back(channel);
  const AxisPlan plan = PlanAxes(added, table);
  if (!plan.refusal.empty()) {
    change.refusal = plan.refusal;
    change.channels = std::move(channels);
    return change;
  }
  change.channels = std::move(added);
  return change;
}

std::vector<int> WithSelected(std::vector<int> channels, int selected, const ChannelTable& table) {
  // The selected channel takes the first place; the one there before was
  // on the chart only as the selected one.
  if (!channels.empty()) channels.erase(channels.begin());
  // The new one may already be on the chart and must not stand there twice: {8, 9, 26} with 9
  // selected becomes {9, 26}, with 27 selected {27, 9, 26}.
  channels.erase(std::remove(channels.begin(), channels.end(), selected), channels.end());
  channels.insert(channels.begin(), selected);
  // A selected channel of a fourth unit, or a ninth: it alone.
  if (channels.size() > kMostChartChannels || !PlanAxes(channels, table).refusal.empty()) {
    return {selected};
  }
  return channels;
}

std::uint32_t SeriesColour(std::size_t index) {
  // Today's blue, then the Okabe-Ito colours (yellow darkened to read on white).
  static constexpr std::uint32_t kColours[] = {0x285AAA, 0xE69F00, 0x009E73, 0xCC79A7,
                                               0x56B4E9, 0xD55E00, 0x000000, 0x9A8700};
  // There are as many colours as a chart holds channels, so they repeat only from index 8 on.
  return kColours[index % std::size(kColours)];
}

std::vector<ChartSet> BuiltInChartSets() {
  return {{"Power", {8, 9, 26}},
          {"Temperatures", {16, 17, 18, 19, 20, 21}},
          {"Radio", {27, 28, 29}},
          {"Solar Panels", {35, 36, 37, 38, 39, 40}}};
}

std::optional<ChartSet> ParseChartSet(std::string_view text, const ChannelTable& table) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  ChartSet set;
  set.name = std::string(Trim(text.substr(0, colon)));
  if (set.name.empty()) return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  // A set is read whole or not at all: one bad item drops it. "8,,9" fails on its empty item.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    int channel = -1;
    // from_chars stops at the first character that is no digit, so the end is compared too;
    // otherwise "8x" would pass as 8.
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), channel);
    if (error != std::errc() || end != item.data() + item.size() || !table.Has(channel)) {
      return std::nullopt;
    }
    // Repeats are dropped before the count is checked: "8, 8, 9" gives {8, 9}.
    if (std::find(set.channels.begin(), set.channels.end(), channel) == set.channels.end()) {
      set.channels.push_back(channel);
    }
  }
  if (set.channels.empty() || set.channels.size() > kMostChartChannels ||
      !PlanAxes(set.channels, table).refusal.empty()) {
    return std::nullopt;
  }
  return set;
}

std::string ChartSetText(const ChartSet& set) {
  std::string text = set.name + ":";
  for (std::size_t i = 0; i < set.channels.size(); ++i) {
    text += (i == 0 ? " " : ", ") + std::to_string(set.channels[i]);
  }
  return text;
}

std::vector<ChartSet> AllChartSets(std::span<const ChartSet> user) {
  std::vector<ChartSet> all = BuiltInChartSets();
  for (const ChartSet& set : user) {
    // The search covers user sets already added, so of two with one name the later wins, in the
    // place of the earlier.
    const auto same = std::find_if(all.begin(), all.end(),
                                   [&set](const ChartSet& s) { return s.name == set.name; });
    if (same != all.end()) {
      *same = set;
    } else {
      all.push_back(set);
    }
  }
  return all;
}

}  // namespace vormak
