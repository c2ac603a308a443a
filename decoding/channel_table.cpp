/*
 * Gives the catalogue channels and the extra ones numbered after them one way to be named and
 * read. Methods first ask IsExtra, then go to the catalogue and decoder, or to extra_ with
 * kChannelCount taken off the number. extra_ is borrowed and must outlive the table. IsExtra has
 * no upper end, so a number from outside must pass Has first.
 */
#include "decoding/channel_table.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "decoding/channel_catalogue.h"

namespace vormak {

std::string_view ChannelTable::Caption(int channel) const {
  if (!IsExtra(channel)) return Channel(channel).caption;
  return extra_->Caption(channel - kChannelCount);
}

std::string_view ChannelTable::Unit(int channel) const {
  if (!IsExtra(channel)) return Channel(channel).unit;
  return extra_->Unit(channel - kChannelCount);
}

std::string ChannelTable::Key(int channel) const {
  if (!IsExtra(channel)) return ChannelKey(Channel(channel).caption);
  return extra_->Key(channel - kChannelCount);
}

// The order matters: the test for an extra channel keeps its number from reaching the catalogue
// lookup.
bool ChannelTable::WholeNumbers(int channel) const {
  return !IsExtra(channel) && Channel(channel).scale == scaling::Raw;
}

std::optional<int> ChannelTable::Named(std::string_view text) const {
  int number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must take up the whole text: "5v1_curr" parses as 5 but stops at "v", so it goes on
  // to the names. A whole number out of range ends the search here.
  if (error == std::errc() && end == text.data() + text.size()) {
    return Has(number) ? std::optional<int>(number) : std::nullopt;
  }
  for (int ch = 0; ch < Count(); ++ch) {
    // Keys of all channels are tried before any older name, so an older name cannot hide a key;
    // among equals the lowest channel wins.
    if (Key(ch) == text) return ch;
  }
  // Files written before keys began with a letter name a channel by its
  // caption's words alone ("5v1_curr").
  for (int ch = 0; ch < Count(); ++ch) {
    if (!Key(ch).empty() && CaptionWords(Caption(ch), '_') == text) return ch;
  }
  return std::nullopt;
}

void ChannelTable::Values(const BeaconDecoder& decoder, int channel, int first,
                          std::span<double> values) const {
  const int count = static_cast<int>(values.size());
  if (!IsExtra(channel)) {
    if (count == 0) return;
    // ForEach takes its last record inclusively, so records 11 to 20 come from first 11 and count
    // 10.
    decoder.Columns().Of(decoder, channel).ForEach(first, first + count - 1, [&](int r, double v) {
      values[static_cast<std::size_t>(r - first)] = v;
    });
    return;
  }
  // The extra channels come together; a batch at a time keeps the rest small.
  constexpr int kBatch = 1 << 16;
  const int extras = ExtraCount();
  const auto i = static_cast<std::size_t>(channel - kChannelCount);
  std::vector<double> all;
  for (int done = 0; done < count; done += kBatch) {
    const int batch = std::min(kBatch, count - done);
    all.resize(static_cast<std::size_t>(extras) * static_cast<std::size_t>(batch));
    extra_->Evaluate(decoder, first + done, batch, all);
    // Evaluate lays out channel after channel with the batch as stride, so the offset follows a
    // shorter last batch: 70000 records go as 65536 and 4464, and channel 44 then starts at 4464.
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(i * static_cast<std::size_t>(batch)),
                batch, values.begin() + done);
  }
}

double ChannelTable::Value(const BeaconDecoder& decoder, int record, int channel) const {
  if (!IsExtra(channel)) return decoder.Value(record, channel);
  double value = 0;
  // Every extra channel is evaluated for this one value; for a run of records, one call of Values
  // costs less.
  Values(decoder, channel, record, {&value, 1});
  return value;
}

}  // namespace vormak
