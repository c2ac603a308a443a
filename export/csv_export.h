#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "decoding/beacon_decoder.h"
#include "decoding/extra_channels.h"

namespace vormak {

using ChannelTexts = std::array<std::string, kChannelCount>;

// The catalogue's captions and units, as the window's grid shows them.
ChannelTexts CatalogueCaptions();
ChannelTexts CatalogueUnits();

// The record table as a CSV file: "time" and the captions, then one line per
// record with its reception time and every value in the "0.00" pattern.
// Every field is followed by ";", every line by CR LF. Bytes pass unchanged
// (one byte per character, Latin-1).
std::string CsvExportText(const BeaconDecoder& decoder, const ChannelTexts& captions,
                          char decimalSeparator, const ExtraChannels* extra = nullptr);

// The header line and the line of one record, as the table has them.
void AppendCsvHeader(std::string& out, const ChannelTexts& captions);
void AppendCsvRow(std::string& out, const BeaconRecord& record, char decimalSeparator);

// The same, handed to `sink` a piece at a time, so a large table is written
// without holding all of its text. `extra` channels, if any, follow the 43,
// their captions as headers, empty where a record has no value.
void WriteCsvExport(const BeaconDecoder& decoder, const ChannelTexts& captions,
                    char decimalSeparator, const std::function<void(std::string_view)>& sink,
                    const ExtraChannels* extra = nullptr);

}  // namespace vormak
