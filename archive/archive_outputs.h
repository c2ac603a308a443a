#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive.h"

namespace vormak {

// The receptions of beacons, one row each: "time;station;source;beacon time",
// times "YYYY-MM-DD HH:MM:SS.mmm" UTC (empty: none); every field followed by
// ";", lines by CR LF, as the CSV export.
void AppendReceptionsHeader(std::string& out);
void AppendReceptionRows(std::string& out, const ArchivedBeacon& beacon);

// "ARCHIVE: 1200 beacons, 2400 receptions …" for --info.
std::string ArchiveInfoText(const ArchiveSummary& summary);

// "2025-03-14 10:19:21.123", or "" for none.
std::string MillisText(std::optional<std::int64_t> millis);

}  // namespace vormak
