#pragma once

#include "telemetry/channel_limits.h"

namespace vormak {

// A value's level against a channel's limits and the side it left them on.
struct LimitPlacing {
  LimitLevel level = LimitLevel::InLimits;
  LimitSide side = LimitSide::None;
};

// The rules the checks and the alarms share, within the core.
namespace limit_rules {

// Where a channel's value stands against its limits, checked as it is shown.
LimitPlacing Place(const ChannelLimits& limits, int channel, double value);
// How far from `bound` a value must lie to be on the side the number it
// shows as is on.
double Margin(int channel, double bound);

}  // namespace limit_rules
}  // namespace vormak
