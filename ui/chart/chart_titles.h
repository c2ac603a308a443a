#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decoding/channel_table.h"

namespace vormak {

// What a saved chart says of itself, in UTF-8: "VORMAK-1 — Battery Volt (V)",
// the unit left out where the channel has none.
std::string ChartTitle(std::string_view caption, std::string_view unit);
// The title of a chart of several channels: "VORMAK-1 — Power" for a set,
// else "VORMAK-1 — Battery Volt, TX Curr" (the selected one first); one
// channel as ChartTitle.
std::string ChartTitleOf(std::span<const int> channels, std::string_view setName,
                         const ChannelTable& table = ChannelTable());
// "VORMAK-1 — Battery Volt against Battery Curr": the channel up first.
std::string AgainstTitle(int yChannel, int xChannel, const ChannelTable& table = ChannelTable());
// "VORMAK-1 — Battery Volt, last 3 passes"
std::string PassesTitle(int channel, std::size_t passes,
                        const ChannelTable& table = ChannelTable());
// "saved 2026-12-13 16:40 UTC"
std::string SavedLine(std::int64_t nowSeconds);
// Where a chart of a channel is proposed: beside the input, named after it
// and the channel ("/data/pass1.kss", "Battery Volt" ->
// "/data/pass1-battery-volt.png"); without an input, in `folder`.
std::string ChartPathFor(std::string_view input, std::string_view folder, std::string_view caption,
                         std::string_view extension);

}  // namespace vormak
