/*
 * Draws the records' positions on a world map and writes the picture to a file, no window needed.
 * One function runs straight through: it builds the track, cuts it to the requested times where
 * the input was files, adds the station and the titles, sizes the map, then draws and saves it.
 * The value returned is the program's exit status.
 */
#include "ui/map/map_without_window.h"

#include <cmath>

#include "archive/archive.h"
#include "decoding/reception_time.h"
#include "export/atomic_write.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/form_look.h"
#include "ui/common/qt_text.h"
#include "ui/map/map_view.h"

namespace vormak {

int SaveMapWithoutWindow(WindowlessSetup& setup, const BeaconDecoder& decoder, int channel,
                         const ChartRequest& request, const LoadResult& load) {
  const ChannelTable& table = setup.table;
  if (!HasPositions(table)) {
    setup.SayUsage("--save-map needs the orbit: --tle FILE, or TLE_FILE in conf.ini");
    return 2;
  }
  const Coastlines land = ReadCoastlines();
  // A problem with the shorelines is reported and does not stop the map.
  if (!land.error.empty()) setup.Say(land.error);
  MapView map(land);
  map.setFont(WindowFont(kDesignPoints));
  map.resize(request.width, request.height);
  MapData data = BuildMapData(decoder, table, channel, 1, decoder.RecordCount());
  // Of files, the records received from --from to --to (an archive's range was read alone).
  if ((request.from || request.to) && !request.archive) {
    const RangeResult range = ArchiveRangeOf(request.from, request.to, std::nullopt);
    // The copy keeps the caption and the unit. Points and values are then added in pairs, so an
    // index means the same record in both lists.
    MapData kept = data;
    kept.track.clear();
    kept.values.clear();
    for (std::size_t i = 0; i < data.track.size(); ++i) {
      // Rounded, since a product such as 1000.9999 would lose a millisecond to a plain cast and
      // could fall outside a bound it meets. Both bounds are inclusive.
      const auto millis = static_cast<std::int64_t>(std::llround(data.track[i].time * 1000));
      if ((range.range.from && millis < *range.range.from) ||
          (range.range.to && millis > *range.range.to)) {
        continue;
      }
      kept.track.push_back(data.track[i]);
      kept.values.push_back(data.values[i]);
    }
    // Reckoned again from the kept values, since the copied range still covers the records cut
    // away. Values 3, NaN and 7 give 3 to 7; with no number left the range stays unset.
    kept.valueRange.reset();
    for (const double v : kept.values) {
      if (std::isnan(v)) continue;
      kept.valueRange = kept.valueRange ? std::pair{std::min(kept.valueRange->first, v),
                                                    std::max(kept.valueRange->second, v)}
                                        : std::pair{v, v};
    }
    data = std::move(kept);
  }
  data.station = setup.settings.StationPosition();
  data.stationName = setup.settings.Get().station;
  std::string range = "no record with a position";
  if (!data.track.empty()) {
    range = FormatUnixSecondsUtc(static_cast<std::int64_t>(data.track.front().time)) + " to " +
            FormatUnixSecondsUtc(static_cast<std::int64_t>(data.track.back().time)) + " UTC, " +
            std::to_string(data.track.size()) + " records";
  }
  const std::string unit = data.unit.empty() ? std::string() : " (" + data.unit + ")";
  // Made before the final size is set, because their height comes off it: with 600 pixels asked
  // for and 40 of titles, the map gets 560, and in no case less than half, 300.
  const QStringList titles = {
      QString("VORMAK-1 \u2014 ") + FromBytes(data.caption + unit) + " by position",
      FromBytes(range)};
  // The title lines take their room from the picture's height.
  map.resize(request.width,
             std::max(request.height - PlotTitleHeight(map, titles), request.height / 2));
  map.Draw(std::move(data));
  const QString path = FromPath(request.path);
  if (const std::optional<QString> failure = map.SaveAs(path, titles)) {
    setup.Say(WriteFailureText(request.path, ToPath(*failure)));
    return 1;
  }
  // Even with the picture written, an input that failed to load makes the status 1.
  return load.failures.empty() ? 0 : 1;
}

}  // namespace vormak
