/*
 * Lays out one record as text in fixed columns; the catalogue channels' values come ready as text
 * from the view. DerivedTextsOf does the formatting for extra channels, and its result can be
 * given to TlmReportText as `derived`. The order of that list matters, because the out-of-limits
 * section finds an extra channel by its position in it.
 */
#include "export/tlm_report.h"

#include <cmath>

#include "decoding/conversions.h"
#include "decoding/number_format.h"

namespace vormak {
namespace {

constexpr int kCaptionWidth = 32;
constexpr int kValueWidth = 10;
constexpr int kLeftUnitWidth = 10;
constexpr int kRightUnitWidth = 8;
constexpr int kPairedChannels = 42;  // channel 42 is not in the report

// A value in its column; one as wide as the column or wider is kept apart
// from its unit by a blank.
std::string ValueField(std::string_view text) {
  // The test is strict because a text of exactly 10 characters, such as "-123456.78", would fill
  // the column and touch the unit.
  if (text.size() < static_cast<std::size_t>(kValueWidth)) return PadRight(text, kValueWidth);
  return std::string(text) + " ";
}

}  // namespace

std::vector<DerivedText> DerivedTextsOf(const ExtraChannels& derived, const BeaconDecoder& decoder,
                                        int record, char decimalSeparator) {
  std::vector<DerivedText> texts;
  std::vector<double> values(static_cast<std::size_t>(derived.Count()));
  derived.Evaluate(decoder, record, 1, values);
  for (int i = 0; i < derived.Count(); ++i) {
    const double v = values[static_cast<std::size_t>(i)];
    const std::optional<std::string> name = derived.ValueName(i, v);
    // A channel without a value still gets an entry, so entry i stays channel i.
    texts.push_back({derived.Caption(i),
                     name               ? *name
                     : std::isfinite(v) ? FormatTwoDecimals(v, decimalSeparator)
                                        : std::string(),
                     derived.Unit(i), std::string(derived.Group(i))});
  }
  return texts;
}

std::string TlmReportText(const RecordView& view, const ChannelTexts& captions,
                          const ChannelTexts& units, const std::vector<OutOfLimits>* outOfLimits,
                          const std::vector<DerivedText>* derived) {
  std::string out;
  const auto line = [&out](const std::string& text) {
    out += text;
    out += "\r\n";
  };
  line(std::string(kReportTitle));
  // As long as the title, 54 characters; the two have to change together.
  line(std::string(54, '='));
  line("");
  line("Timestamp: " + view.Label(RecordLabel::RxTime));
  line(view.Label(RecordLabel::BeaconId));
  line(view.Label(RecordLabel::ObcTime));
  line(view.Label(RecordLabel::LastResetTime));
  line(view.Label(RecordLabel::LastCmdTime));
  line("");
  // Nine lines stand above; 21 pairs, from 0 and 1 to 40 and 41, make the 30. The bound must stay
  // even, since each step also reads k + 1.
  for (int k = 0; k < kPairedChannels; k += 2) {
    const auto left = static_cast<std::size_t>(k);
    const auto right = left + 1;
    line(PadRight(captions[left], kCaptionWidth) + ValueField(view.Box(k).text) +
         PadRight(units[left], kLeftUnitWidth) + " |  " + PadRight(captions[right], kCaptionWidth) +
         ValueField(view.Box(k + 1).text) + PadRight(units[right], kRightUnitWidth));
  }
  if (derived != nullptr) {
    std::string group;
    for (const DerivedText& channel : *derived) {
      // A heading is written whenever the group differs from that of the channel before, so a
      // group's channels must be adjacent to share one.
      if (channel.group != group) {
        group = channel.group;
        line("");
        line(group + ":");
      }
      std::string text =
          PadRight(channel.caption, kCaptionWidth) + ValueField(channel.text) + channel.unit;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      line(text);
    }
  }
  if (outOfLimits != nullptr) {
    line("");
    if (outOfLimits->empty()) {
      line("Out of limits: none");
    } else {
      line("Out of limits:");
      for (const OutOfLimits& o : *outOfLimits) {
        const auto ch = static_cast<std::size_t>(o.channel);
        // Channel 42 has no place in the pairs above but can be listed here.
        if (o.channel < kChannelCount) {
          line(PadRight(captions[ch], kCaptionWidth) + ValueField(view.Box(o.channel).text) +
               PadRight(units[ch], kLeftUnitWidth) + LimitCheckText(o.check));
        } else if (derived != nullptr && ch - kChannelCount < derived->size()) {
          // Extra channels count on from 43, so 43 is entry 0 and 45 is entry 2. A number beyond
          // the list gets no line.
          const DerivedText& d = (*derived)[ch - kChannelCount];
          line(PadRight(d.caption, kCaptionWidth) + ValueField(d.text) +
               PadRight(d.unit, kLeftUnitWidth) + LimitCheckText(o.check));
        }
      }
    }
  }
  return out;
}

}  // namespace vormak
