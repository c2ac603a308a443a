/*
 * Writes the pass list as text appended to the caller's string, the header once and then a row for
 * each pass. Both put three columns to a channel, so the pass's ranges must come in the table's
 * order and number for values to stand under their captions.
 */
#include "export/passes_csv.h"

#include "decoding/number_format.h"
#include "decoding/reception_time.h"

namespace vormak {

void AppendPassesHeader(std::string& out, const ChannelTable& table) {
  out += "pass;start;end;duration;beacons;first record;last record;stations;";
  for (int ch = 0; ch < table.Count(); ++ch) {
    for (const char* figure : {" min;", " mean;", " max;"}) {
      out += table.Caption(ch);
      out += figure;
    }
  }
  out += "\r\n";
}

void AppendPassRow(std::string& out, const PassFigures& pass, char decimalSeparator) {
  const auto field = [&out](const std::string& text) {
    out += text;
    out += ';';
  };
  field(std::to_string(pass.number));
  field(FormatUnixSecondsUtc(pass.start));
  field(FormatUnixSecondsUtc(pass.end));
  field(std::to_string(pass.end - pass.start));
  field(std::to_string(pass.beacons));
  field(std::to_string(pass.firstRecord));
  field(std::to_string(pass.lastRecord));
  std::string stations;
  // Joined with "," since ";" would start a new column: "A,B".
  for (const std::string& s : pass.stations) stations += (stations.empty() ? "" : ",") + s;
  field(stations);
  for (const ChannelRange& range : pass.ranges) {
    for (const double v : {range.least, range.mean, range.greatest}) {
      // Without a value the three separators are still written, which keeps later channels in
      // their columns.
      if (range.count > 0) AppendTwoDecimals(out, v, decimalSeparator);
      out += ';';
    }
  }
  out += "\r\n";
}

}  // namespace vormak
