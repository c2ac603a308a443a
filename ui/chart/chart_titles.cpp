/*
 * Builds the texts that go with a saved chart: its title, the line saying when it was saved, and
 * the path proposed for it. Captions and units come from the ChannelTable passed in, and no state
 * is kept between calls.
 */
#include "ui/chart/chart_titles.h"

#include "decoding/channel_catalogue.h"
#include "decoding/reception_time.h"

namespace vormak {

std::string ChartTitle(std::string_view caption, std::string_view unit) {
  std::string title = "VORMAK-1 \u2014 " + std::string(caption);
  if (!unit.empty()) title += " (" + std::string(unit) + ")";
  return title;
}

std::string ChartTitleOf(std::span<const int> channels, std::string_view setName,
                         const ChannelTable& table) {
  // A single channel goes before the set name, so a set of one channel is titled by its caption
  // and unit.
  if (channels.size() == 1) return ChartTitle(table.Caption(channels[0]), table.Unit(channels[0]));
  if (!setName.empty()) return "VORMAK-1 \u2014 " + std::string(setName);
  std::string title = "VORMAK-1 \u2014 ";
  for (std::size_t i = 0; i < channels.size(); ++i) {
    title += (i == 0 ? "" : ", ") + std::string(table.Caption(channels[i]));
  }
  return title;
}

std::string AgainstTitle(int yChannel, int xChannel, const ChannelTable& table) {
  return "VORMAK-1 \u2014 " + std::string(table.Caption(yChannel)) + " against " +
         std::string(table.Caption(xChannel));
}

std::string PassesTitle(int channel, std::size_t passes, const ChannelTable& table) {
  return "VORMAK-1 \u2014 " + std::string(table.Caption(channel)) + ", last " +
         std::to_string(passes) + (passes == 1 ? " pass" : " passes");
}

std::string SavedLine(std::int64_t nowSeconds) {
  // The first 16 characters run up to the minutes, as in "2026-12-13 16:40", and leave out the
  // rest.
  return "saved " + FormatUnixSecondsUtc(nowSeconds).substr(0, 16) + " UTC";
}

std::string ChartPathFor(std::string_view input, std::string_view folder, std::string_view caption,
                         std::string_view extension) {
  const std::string channel = CaptionWords(caption, '-');
  if (input.empty()) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    // An empty folder gets no slash, which leaves a bare relative name instead of one at the root.
    return path + channel + "." + std::string(extension);
  }
  // The input's name up to its last extension, in the input's folder.
  const std::size_t slash = input.rfind('/');
  const std::size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = input.rfind('.');
  // A dot in a folder's name or at the start of the file's name begins no extension:
  // "/data.d/pass" has its dot at 5 and its name at 8, so the whole input is kept.
  if (dot == std::string_view::npos || dot <= nameAt) dot = input.size();
  return std::string(input.substr(0, dot)) + "-" + channel + "." + std::string(extension);
}

}  // namespace vormak
