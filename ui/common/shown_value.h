#pragma once

#include <QString>

#include "decoding/channel_table.h"

namespace vormak {

// A channel's value as its box shows it, with the unit: "6.52 V".
QString ValueWithUnit(int channel, double value, char decimalSeparator,
                      const ChannelTable& table = ChannelTable());

}  // namespace vormak
