/*
 * Turns recorded beacons into one chart or map picture with no window on screen, and reports the
 * outcome as an exit status. The setup object carries settings, channel table, limits and error
 * output, while the decoder gathers the records. Every kind of picture shares the loading and
 * channel resolution; a map then branches off, and the against, passes and trend charts meet again
 * for sizing and saving.
 */
#include "ui/chart/chart_without_window.h"

#include "archive/archive.h"
#include "export/atomic_write.h"
#include "input/open_files.h"
#include "ui/chart/chart_channels.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/chart_saving.h"
#include "ui/chart/chart_titles.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/form_look.h"
#include "ui/common/qt_text.h"
#include "ui/map/map_without_window.h"
#include "ui/settings/windowless_setup.h"

namespace vormak {
namespace {

constexpr int kChartUsageError = 2;

}  // namespace

int SaveChartWithoutWindow(const ChartRequest& request, const std::vector<std::string>& files,
                           const QString& programFolder, const QString& settingsFolder,
                           std::FILE* errors) {
  WindowlessSetup setup(programFolder, settingsFolder, errors);
  if (request.tle) setup.settings.Edit().tleFile = *request.tle;
  BeaconDecoder decoder;
  setup.LimitRecords(decoder);
  LoadListener quiet;
  LoadResult load;
  // Only a map reads the archive. On this path `load` stays as constructed, so an archive failure
  // is reported by the catch, not by the loop below.
  if (request.map && request.archive) {
    try {
      const RangeResult range = ArchiveRangeOf(request.from, request.to, std::nullopt);
      Archive::Open(*request.archive, ArchiveAccess::Read)->ReadInto(range.range, decoder);
    } catch (const ArchiveError& error) {
      setup.Say(*request.archive + ": " + error.what());
      return 1;
    }
  } else {
    load = ReadInputFiles(decoder, files, std::nullopt, quiet);
  }
  // An unreadable file does not stop the run: the picture is drawn from what was read, and the
  // last line turns the failure into status 1.
  for (const LoadFailure& failure : load.failures) setup.Say(ReadFailureText(failure));
  if (load.droppedBeacons > 0) {
    setup.Say(DroppedBeaconsText(load.droppedBeacons, decoder.MaxRecords(), kRaiseLimit));
  }

  // The chart as the window would draw it, derived channels, limits and all.
  setup.ReadDerived();
  const ChannelTable& table = setup.table;
  // A copy, because the request is const and resolving writes its results into it.
  ChartRequest resolved = request;
  if (const std::string problem = ResolveChartChannels(resolved, table); !problem.empty()) {
    setup.SayUsage(problem);
    return kChartUsageError;
  }
  setup.ReadLimits();
  const LimitFiles& limits = setup.limits;
  if (request.map) return SaveMapWithoutWindow(setup, decoder, resolved.channel, request, load);

  // The channels: as given, or a set's (one of the user's, or built in).
  std::vector<int> channels = resolved.channels;
  std::string setName;
  if (!request.set.empty()) {
    const std::optional<ChartSet> set = setup.Set(request.set);
    if (!set) return kChartUsageError;
    channels = set->channels;
    setName = set->name;
  }

  TrendChart chart;
  chart.setFont(WindowFont(kDesignPoints));
  // The chart keeps this pointer, so `setup` must outlive it; being declared earlier, it is
  // destroyed later.
  chart.SetOrbit(setup.derived.OrbitOf());
  const QString caption = FromBytes(std::string(table.Caption(channels.front())));
  const QString unit = FromBytes(std::string(table.Unit(channels.front())));
  chart.resize(request.width, request.height);
  std::string titleText;
  if (resolved.against) {
    chart.Draw(BuildAgainstData(decoder, channels.front(), *resolved.against, &limits.Limits(),
                                nullptr, table));
    titleText = AgainstTitle(channels.front(), *resolved.against, table);
  } else if (request.passes) {
    chart.Draw(BuildPassesData(decoder, channels.front(), static_cast<std::size_t>(*request.passes),
                               std::nullopt, {}, nullptr, table));
    if (chart.Shown().passes.empty()) {
      setup.Say("no pass to compare: no record has a reception time");
      return 1;
    }
    // Counts the passes drawn, not those asked for: a request for 5 that yields 3 is titled "last
    // 3 passes".
    titleText = PassesTitle(channels.front(), chart.Shown().passes.size(), table);
  } else {
    // The on-board clock wins if both axis flags are set; with neither, the records are the axis.
    chart.Draw(BuildChartData(decoder, channels, !request.line,
                              request.obcAxis    ? ChartData::Axis::OnBoard
                              : request.timeAxis ? ChartData::Axis::Time
                                                 : ChartData::Axis::Records,
                              {}, &limits.Limits(), nullptr, table));
    titleText = ChartTitleOf(channels, setName, table);
  }
  const QString title = QString::fromStdString(titleText);
  // The title lines take their room from the picture's height.
  const int titles = chart.TitleHeight(ChartTitleLines(chart, title));
  // At least half the height stays with the plot: of 100 pixels with 70 of titles it gets 50, not
  // 30.
  chart.resize(request.width, std::max(request.height - titles, request.height / 2));
  // Qt holds back a hidden widget's resize event, so labels and series are brought to the new size
  // here.
  chart.ShowAll();
  const QString path = FromPath(request.path);
  const QString valueTitle = unit.isEmpty() ? caption : caption + " (" + unit + ")";
  // A value here is the reason for failure; an empty optional means the picture was written.
  if (const std::optional<QString> failure = SaveChartPicture(chart, path, title, valueTitle)) {
    setup.Say(WriteFailureText(request.path, ToPath(*failure)));
    return 1;
  }
  return load.failures.empty() ? 0 : 1;
}

}  // namespace vormak
