/*
 * Writes the decoded record table as semicolon-separated text. WriteCsvExport does the work,
 * collecting rows in a buffer that it hands to the sink whenever it is full enough; CsvExportText
 * runs it with a sink that joins the pieces. Extra channels are evaluated in batches, not row by
 * row.
 */
#include "export/csv_export.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

void AppendCsvHeader(std::string& out, const ChannelTexts& captions) {
  out += "time;";
  for (const std::string& caption : captions) {
    out += caption;
    out += ';';
  }
  out += "\r\n";
}

void AppendCsvRow(std::string& out, const BeaconRecord& record, char decimalSeparator) {
  out += record.RxTime;
  out += ';';
  for (const double value : record.Values) {
    AppendTwoDecimals(out, value, decimalSeparator);
    out += ';';
  }
  out += "\r\n";
}

void WriteCsvExport(const BeaconDecoder& decoder, const ChannelTexts& captions,
                    char decimalSeparator, const std::function<void(std::string_view)>& sink,
                    const ExtraChannels* extra) {
  constexpr std::size_t kPiece = 64 << 10;
  std::string out;
  // Room for the row that crosses the limit, as the size is checked only after a whole row.
  out.reserve(kPiece + 1024);
  AppendCsvHeader(out, captions);
  const int extras = extra != nullptr ? extra->Count() : 0;
  if (extras > 0) {
    // AppendCsvHeader has already ended the line, so its two end characters come off before more
    // captions follow.
    out.resize(out.size() - 2);  // before the header's CR LF
    for (int i = 0; i < extras; ++i) {
      out += extra->Caption(i);
      out += ';';
    }
    out += "\r\n";
  }
  // The extra channels' values a batch of records at a time.
  constexpr int kBatch = 4096;
  std::vector<double> extraValues;
  int batchFirst = 0, batchCount = 0;
  std::array<double, kChannelCount> values;
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    // The row of AppendCsvRow, without the record's other texts.
    decoder.AppendRxTime(r, out);
    out += ';';
    decoder.DecodeValues(r, values);
    for (const double value : values) {
      AppendTwoDecimals(out, value, decimalSeparator);
      out += ';';
    }
    if (extras > 0) {
      // Both start at 0, so record 1 loads the first batch. With 5000 records the second starts at
      // 4097 and holds 904.
      if (r >= batchFirst + batchCount) {
        batchFirst = r;
        batchCount = std::min(kBatch, decoder.RecordCount() - r + 1);
        extraValues.resize(static_cast<std::size_t>(extras * batchCount));
        extra->Evaluate(decoder, batchFirst, batchCount, extraValues);
      }
      for (int i = 0; i < extras; ++i) {
        // Evaluate lays the values out channel by channel: in a batch of 4096, channel 1 of the
        // third record is at 4096 + 2 = 4098.
        const double value = extraValues[static_cast<std::size_t>(i * batchCount + r - batchFirst)];
        // The separator is still written without a value, which keeps the columns in line.
        if (std::isfinite(value)) AppendTwoDecimals(out, value, decimalSeparator);
        out += ';';
      }
    }
    out += "\r\n";
    if (out.size() >= kPiece) {
      sink(out);
      out.clear();
    }
  }
  // The last rows, or the header alone when there are no records.
  if (!out.empty()) sink(out);
}

std::string CsvExportText(const BeaconDecoder& decoder, const ChannelTexts& captions,
                          char decimalSeparator, const ExtraChannels* extra) {
  std::string text;
  text.reserve(static_cast<std::size_t>(decoder.RecordCount() + 1) * 400);
  WriteCsvExport(
      decoder, captions, decimalSeparator, [&text](std::string_view piece) { text += piece; },
      extra);
  return text;
}

}  // namespace vormak
