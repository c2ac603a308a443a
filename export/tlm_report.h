#pragma once

#include <string>

#include "decoding/extra_channels.h"
#include "decoding/record_view.h"
#include "export/csv_export.h"
#include "telemetry/channel_limits.h"

namespace vormak {

// Line 1 of the report.
inline constexpr std::string_view kReportTitle =
    "VORMAK-1 Telemetry Decoder   by the QX9ZZ decoder team";

// The shown record as a plain-text report of 30 lines: the title block, the
// record labels and the channels 0 to 41 two to a line in fixed columns,
// with the texts exactly as the view shows them. CR LF after every line.
// With limits set, `outOfLimits` the shown record's channels out of them: an
// "Out of limits:" section follows, a line each, or "Out of limits: none".
// `derived`, if any: a section per group after the values ("Derived:",
// "Orbit:"), a channel a line with its caption, its value as its box shows
// it, and its unit.
struct DerivedText {
  std::string caption;
  std::string text;
  std::string unit;
  std::string group = "Derived";
};
std::string TlmReportText(const RecordView& view, const ChannelTexts& captions,
                          const ChannelTexts& units,
                          const std::vector<OutOfLimits>* outOfLimits = nullptr,
                          const std::vector<DerivedText>* derived = nullptr);
// The extra channels of record `record` as their boxes show them: two
// decimals or the value's name, empty without a value.
std::vector<DerivedText> DerivedTextsOf(const ExtraChannels& derived, const BeaconDecoder& decoder,
                                        int record, char decimalSeparator);

}  // namespace vormak
