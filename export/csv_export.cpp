#include "export/csv_export.h"

#include "decoding/number_format.h"

namespace vormak {

ChannelTexts CatalogueCaptions() {
  ChannelTexts captions;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    captions[static_cast<std::size_t>(ch)] = Channel(ch).caption;
  }
  return captions;
}

ChannelTexts CatalogueUnits() {
  ChannelTexts units;
  for (int ch = 0; ch < kChannelCount; ++ch) units[static_cast<std::size_t>(ch)] = Channel(ch).unit;
  return units;
}

std::string CsvExportText(const BeaconDecoder& decoder, const ChannelTexts& captions,
                          char decimalSeparator) {
  std::string out;
  out.reserve(static_cast<std::size_t>(decoder.RecordCount() + 1) * 400);
  out += "time;";
  for (const std::string& caption : captions) {
    out += caption;
    out += ';';
  }
  out += "\r\n";
  for (const BeaconRecord& record : decoder.Records()) {
    out += record.RxTime;
    out += ';';
    for (const double value : record.Values) {
      AppendTwoDecimals(out, value, decimalSeparator);
      out += ';';
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace vormak
