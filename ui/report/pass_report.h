#pragma once

#include <QString>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoding/channel_table.h"
#include "decoding/record_stations.h"
#include "orbit/orbit.h"
#include "telemetry/channel_limits.h"
#include "telemetry/pass_list.h"
#include "telemetry/time_order.h"
#include "ui/chart/chart_channels.h"
#include "ui/settings/window_arguments.h"

namespace vormak {

// "VORMAK-1 pass 2025-03-14 10:16:00 to 10:26:40 UTC", the end's date given
// where it is another day.
std::string PassReportTitle(std::int64_t start, std::int64_t end);
// "12 beacons, heard by QX9ZZ, Station A": the stations where known.
std::string PassReportBeacons(const PassFigures& pass);
// "▲ warning", "▼ critical", both: how the least and greatest values of a
// channel stand against its limits; empty in limits.
std::string RangeMarks(const ChannelLimits& limits, int channel, const ChannelRange& range);

// What a pass report is made of: the table, who heard it, its channels and
// limits, the chart sets drawn on each page.
struct PassReportSource {
  const BeaconDecoder& decoder;
  const ChannelTable& table;
  const LimitSet& limits;
  const RecordStations* stations = nullptr;
  std::vector<ChartSet> sets;
  char decimalSeparator = '.';
  // Told after each pass's page: pages done, of how many.
  std::function<void(int done, int total)> progress;
  // The orbit, if known: Earth's shadow on the charts and, with the
  // station, each pass's greatest elevation.
  const Orbit* orbit = nullptr;
  std::optional<Geodetic> station = std::nullopt;
  std::string stationName = std::string();  // the callsign beside the station on each pass's map
};

// Writes a page per pass (the one holding `onlyRecordsPass`'s record, the
// last alone, or all, after a summary page when they are several) to
// `path`, a PDF whose text stays text, a page at a time. Why not, if it
// could not be written; no pages when there is no pass at all.
struct PassReportResult {
  int pages = 0;
  std::optional<std::string> failure;
};
PassReportResult WritePassReport(const std::string& path, const PassReportSource& source,
                                 bool lastOnly, std::optional<int> onlyRecordsPass = {});

// `vormak-decoder --pass-report`: reads the files or the archive range as the
// window would, with its limits, derived channels and sets, and writes the
// report without a window. Exit status as --save-chart's, 1 also for no pass.
int WritePassReportWithoutWindow(const PassReportRequest& request,
                                 const std::vector<std::string>& files,
                                 const std::optional<std::string>& archive,
                                 const QString& programFolder, const QString& settingsFolder,
                                 std::FILE* errors);

}  // namespace vormak
