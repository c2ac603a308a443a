#pragma once

#include <string>
#include <string_view>

#include "ui/chart/time_axis.h"

namespace vormak {

// "Go to…": a record number, or a UTC time ("YYYY-MM-DD HH:MM:SS" or any
// beginning of it) for the first record received at or after it.
struct GoToResult {
  int record = 0;       // 0: nothing found
  std::string problem;  // why, when nothing was found
};
GoToResult FindGoTo(std::string_view entry, int recordCount, const TimeOrder& order);

}  // namespace vormak
