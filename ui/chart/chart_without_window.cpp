#include "ui/chart/chart_without_window.h"

#include "export/atomic_write.h"
#include "input/open_files.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/chart_saving.h"
#include "ui/chart/trend_chart.h"
#include "ui/settings/user_settings.h"
#include "ui/window/form_look.h"
#include "ui/window/qt_text.h"
#include "ui/window/window_limits.h"

namespace vormak {

int SaveChartWithoutWindow(const ChartRequest& request, const std::vector<std::string>& files,
                           const QString& programFolder, const QString& settingsFolder,
                           std::FILE* errors) {
  const auto say = [errors](const std::string& text) {
    std::fprintf(errors, "vormak-decoder: %s\n", text.c_str());
  };
  UserSettings settings(programFolder, settingsFolder, {});
  settings.Read();
  BeaconDecoder decoder;
  if (const std::string& limit = settings.Get().maxRecords; !limit.empty()) {
    if (const std::optional<int> records = ParseRecordLimit(limit)) {
      decoder.SetMaxRecords(*records);
    } else {
      say(RecordLimitProblem("MAX_RECORDS", limit));
    }
  }
  LoadListener quiet;
  const LoadResult load = ReadInputFiles(decoder, files, std::nullopt, quiet);
  for (const LoadFailure& failure : load.failures) say(ReadFailureText(failure));
  if (load.droppedBeacons > 0) {
    say(DroppedBeaconsText(load.droppedBeacons, decoder.MaxRecords(), kRaiseLimit));
  }

  // The chart as the window would draw it, limits and all.
  WindowLimits limits(programFolder, settingsFolder);
  for (const QString& problem : limits.Read()) say(ToBytes(problem));

  TrendChart chart;
  chart.setFont(WindowFont(kDesignPoints));
  const ChannelInfo& channel = Channel(request.channel);
  const QString caption = FromBytes(channel.caption), unit = FromBytes(channel.unit);
  chart.resize(request.width, request.height);
  chart.Draw(BuildChartData(decoder, request.channel, !request.line,
                            request.timeAxis ? ChartData::Axis::Time : ChartData::Axis::Records, {},
                            &limits.Limits()));
  // The title lines take their room from the picture's height.
  const int titles = chart.TitleHeight(ChartTitleLines(chart, caption, unit));
  chart.resize(request.width, std::max(request.height - titles, request.height / 2));
  chart.ShowAll();
  const QString path = FromPath(request.path);
  if (const std::optional<QString> failure = SaveChartPicture(chart, path, caption, unit)) {
    say(WriteFailureText(request.path, ToPath(*failure)));
    return 1;
  }
  return load.failures.empty() ? 0 : 1;
}

}  // namespace vormak
