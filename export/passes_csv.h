#pragma once

#include <string>

#include "decoding/channel_table.h"
#include "telemetry/pass_list.h"

namespace vormak {

// The pass list as CSV, rows ending with ";" and CR LF as the CSV export's:
// "pass;start;end;duration;beacons;first record;last record;stations;" and
// "CAPTION min;CAPTION mean;CAPTION max;" for every channel of `table`.
void AppendPassesHeader(std::string& out, const ChannelTable& table);
// A pass whose ranges are those of every channel of the table, in order:
// two decimals with `decimalSeparator`, empty where a channel has no value.
void AppendPassRow(std::string& out, const PassFigures& pass, char decimalSeparator);

}  // namespace vormak
