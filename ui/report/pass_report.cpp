#include "ui/report/pass_report.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>
#include <numeric>

#include "archive/archive.h"
#include "decoding/number_format.h"
#include "decoding/reception_time.h"
#include "export/atomic_write.h"
#include "input/open_files.h"
#include "platform/system_locale.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/trend_chart.h"
#include "ui/settings/windowless_setup.h"
#include "ui/window/form_look.h"
#include "ui/window/qt_text.h"

namespace vormak {
namespace {

constexpr int kResolution = 96;  // the page's units: pixels of a 96-dpi screen
constexpr int kChartHeight = 200;
constexpr int kChartGap = 12;
constexpr double kTextPoints = 6.5;
constexpr std::size_t kMostAlarmLines = 18;

// The records of a pass, in time order, and its place in the table's list.
struct PassOnPage {
  const PassFigures* figures;
  std::vector<int> records;
};

class PageWriter {
 public:
  PageWriter(QCPPainter& painter, const QRect& page, const PassReportSource& source,
             std::shared_ptr<const TimeOrder> order, const std::vector<AlarmEvent>& alarms)
      : painter_(painter),
        page_(page),
        source_(source),
        order_(std::move(order)),
        alarms_(alarms) {}

  void Write(const PassOnPage& pass) {
    int y = page_.top();
    QFont title = WindowFont(13, true);
    painter_.setFont(title);
    painter_.setPen(Qt::black);
    const std::string heading = PassReportTitle(pass.figures->start, pass.figures->end);
    const int titleHeight = QFontMetrics(title, painter_.device()).height();
    painter_.drawText(QRect(page_.left(), y, page_.width(), titleHeight), Qt::AlignLeft,
                      FromBytes(heading));
    y += titleHeight + 4;
    QFont plain = WindowFont(9);
    painter_.setFont(plain);
    const int lineHeight = QFontMetrics(plain, painter_.device()).height();
    painter_.drawText(QRect(page_.left(), y, page_.width(), lineHeight), Qt::AlignLeft,
                      FromBytes(PassReportBeacons(*pass.figures)));
    y += lineHeight + 8;
    y = Charts(pass, y);
    y = Table(pass, y + 6);
    Alarms(pass, y + 8);
  }

 private:
  int Charts(const PassOnPage& pass, int y) {
    const int width = (page_.width() - kChartGap) / 2;
    const QFont label = WindowFont(8, true);
    const int labelHeight = QFontMetrics(label, painter_.device()).height();
    for (std::size_t i = 0; i < source_.sets.size(); ++i) {
      const ChartSet& set = source_.sets[i];
      const int x = page_.left() + static_cast<int>(i % 2) * (width + kChartGap);
      const int top = y + static_cast<int>(i / 2) * (kChartHeight + labelHeight + kChartGap);
      painter_.setFont(label);
      painter_.drawText(QRect(x, top, width, labelHeight), Qt::AlignLeft,
                        QString::fromStdString(set.name));
      TrendChart chart;
      chart.setFont(WindowFont(7));
      chart.resize(width, kChartHeight);
      chart.Draw(BuildChartData(source_.decoder, set.channels, false, ChartData::Axis::Time, order_,
                                &source_.limits, nullptr, source_.table));
      chart.ShowSpan(static_cast<double>(pass.figures->start),
                     static_cast<double>(pass.figures->end));
      painter_.save();
      painter_.translate(x, top + labelHeight);
      chart.toPainter(&painter_, width, kChartHeight);
      painter_.restore();
    }
    const int rows = static_cast<int>((source_.sets.size() + 1) / 2);
    return y + rows * (kChartHeight + labelHeight + kChartGap);
  }

  int Table(const PassOnPage& pass, int y) {
    const ChannelTable& table = source_.table;
    const QFont plain = WindowFont(kTextPoints);
    const QFont bold = WindowFont(kTextPoints, true);
    const int line = QFontMetrics(plain, painter_.device()).height();
    const int half = (page_.width() - kChartGap) / 2;
    // Caption, least, mean, greatest, unit, marks.
    const double share[] = {0.24, 0.17, 0.17, 0.17, 0.07, 0.18};
    const auto columns = [&](int x) {
      std::vector<QRect> cells;
      int at = x;
      for (const double s : share) {
        const int w = static_cast<int>(half * s);
        cells.emplace_back(at, 0, w - 4, line);
        at += w;
      }
      return cells;
    };
    const int count = table.Count();
    const int perColumn = (count + 1) / 2;
    for (int side = 0; side < 2; ++side) {
      const std::vector<QRect> cells = columns(page_.left() + side * (half + kChartGap));
      painter_.setFont(bold);
      const QString heads[] = {"Channel", "Least", "Mean", "Greatest", "Unit", "Limits"};
      for (std::size_t c = 0; c < cells.size(); ++c) {
        painter_.drawText(cells[c].translated(0, y),
                          c >= 1 && c <= 3 ? Qt::AlignRight : Qt::AlignLeft, heads[c]);
      }
    }
    painter_.setFont(plain);
    for (int ch = 0; ch < count; ++ch) {
      const int side = ch / perColumn;
      const int row = ch % perColumn + 1;
      const std::vector<QRect> cells = columns(page_.left() + side * (half + kChartGap));
      const ChannelRange& range = pass.figures->ranges[static_cast<std::size_t>(ch)];
      const int rowY = y + row * line;
      QStringList texts = {FromBytes(std::string(table.Caption(ch))), "", "", "",
                           FromBytes(std::string(table.Unit(ch))),    ""};
      if (range.count > 0) {
        const char sep = source_.decimalSeparator;
        texts[1] = FromBytes(ShownText(ch, range.least, sep));
        texts[2] = FromBytes(ShownText(ch, range.mean, sep));
        texts[3] = FromBytes(ShownText(ch, range.greatest, sep));
        if (source_.limits[ch]) {
          texts[5] = QString::fromStdString(RangeMarks(*source_.limits[ch], ch, range));  // UTF-8
        }
      }
      for (std::size_t c = 0; c < cells.size(); ++c) {
        painter_.setPen(c == 5 && !texts[5].isEmpty() ? QColor(180, 0, 0) : QColor(Qt::black));
        const int align = static_cast<int>(c >= 1 && c <= 3 ? Qt::AlignRight : Qt::AlignLeft) |
                          static_cast<int>(Qt::AlignVCenter);
        painter_.drawText(cells[c].translated(0, rowY), align, texts[static_cast<int>(c)]);
      }
    }
    painter_.setPen(Qt::black);
    return y + (perColumn + 1) * line;
  }

  void Alarms(const PassOnPage& pass, int y) {
    const QFont bold = WindowFont(9, true);
    const QFont plain = WindowFont(kTextPoints);
    const int line = QFontMetrics(plain, painter_.device()).height();
    painter_.setFont(bold);
    painter_.drawText(QRect(page_.left(), y, page_.width(), line + 4), Qt::AlignLeft, "Alarms");
    y += line + 6;
    painter_.setFont(plain);
    std::vector<const AlarmEvent*> raised;
    for (const AlarmEvent& e : alarms_) {
      if (e.raised && std::binary_search(pass.records.begin(), pass.records.end(), e.record)) {
        raised.push_back(&e);
      }
    }
    if (raised.empty()) {
      painter_.drawText(QRect(page_.left(), y, page_.width(), line), Qt::AlignLeft, "No alarms");
      return;
    }
    for (std::size_t i = 0; i < raised.size() && i < kMostAlarmLines; ++i) {
      const AlarmEvent& e = *raised[i];
      const std::string time = source_.decoder.RxTime(e.record);
      const QString unit = FromBytes(std::string(source_.table.Unit(e.channel)));
      const QString text = FromBytes(time.substr(0, 19)) + "   " +
                           FromBytes(std::string(source_.table.Caption(e.channel))) + " " +
                           FromBytes(ShownText(e.channel, e.value, source_.decimalSeparator)) +
                           (unit.isEmpty() ? QString() : " " + unit) + ", " + LevelName(e.level) +
                           " " + SideName(e.side) + " raised (record " + QString::number(e.record) +
                           ")";
      painter_.drawText(QRect(page_.left(), y, page_.width(), line), Qt::AlignLeft, text);
      y += line;
    }
    if (raised.size() > kMostAlarmLines) {
      painter_.drawText(QRect(page_.left(), y, page_.width(), line), Qt::AlignLeft,
                        QString("and %1 more").arg(raised.size() - kMostAlarmLines));
    }
  }

  QCPPainter& painter_;
  QRect page_;
  const PassReportSource& source_;
  std::shared_ptr<const TimeOrder> order_;
  const std::vector<AlarmEvent>& alarms_;
};

}  // namespace

std::string PassReportTitle(std::int64_t start, std::int64_t end) {
  const std::string from = FormatUnixSecondsUtc(start), to = FormatUnixSecondsUtc(end);
  const bool sameDay = from.substr(0, from.size() - 9) == to.substr(0, to.size() - 9);
  return "VORMAK-1 pass " + from + " to " + (sameDay ? to.substr(to.size() - 8) : to) + " UTC";
}

std::string PassReportBeacons(const PassFigures& pass) {
  std::string text = std::to_string(pass.beacons) + (pass.beacons == 1 ? " beacon" : " beacons");
  for (std::size_t i = 0; i < pass.stations.size(); ++i) {
    text += (i == 0 ? ", heard by " : ", ") + pass.stations[i];
  }
  return text;
}

std::string RangeMarks(const ChannelLimits& limits, int channel, const ChannelRange& range) {
  if (range.count == 0) return {};
  std::string marks;
  const LimitCheck low = CheckLimits(limits, channel, range.least);
  if (low.side == LimitSide::Low) marks += std::string("\u25BC ") + LevelName(low.level);
  const LimitCheck high = CheckLimits(limits, channel, range.greatest);
  if (high.side == LimitSide::High) {
    marks += (marks.empty() ? "" : ", ") + std::string("\u25B2 ") + LevelName(high.level);
  }
  return marks;
}

PassReportResult WritePassReport(const std::string& path, const PassReportSource& source,
                                 bool lastOnly, std::optional<int> passOfRecord) {
  PassReportResult result;
  const auto order = TimeOrderOf(source.decoder, {});
  std::vector<int> channels(static_cast<std::size_t>(source.table.Count()));
  std::iota(channels.begin(), channels.end(), 0);
  const std::vector<AlarmEvent> alarms =
      source.limits.Any() ? AlarmsOfTable(source.decoder, source.limits, source.table.Extra())
                          : std::vector<AlarmEvent>();
  const PassList list =
      PassesOfTable(source.decoder, *order, source.table, channels, source.stations, &alarms);
  // Each pass's records, sorted for looking up.
  const std::vector<PassSpan> spans = SplitIntoPasses({order->times.data(), order->times.size()});
  std::vector<PassOnPage> pages;
  for (std::size_t p = 0; p < spans.size(); ++p) {
    PassOnPage page{&list.passes[p], {}};
    page.records.assign(order->records.begin() + static_cast<std::ptrdiff_t>(spans[p].first),
                        order->records.begin() + static_cast<std::ptrdiff_t>(spans[p].last) + 1);
    std::sort(page.records.begin(), page.records.end());
    if (passOfRecord &&
        !std::binary_search(page.records.begin(), page.records.end(), *passOfRecord)) {
      continue;
    }
    pages.push_back(std::move(page));
  }
  if (lastOnly && pages.size() > 1) pages.erase(pages.begin(), pages.end() - 1);
  if (pages.empty()) return result;

  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&pdf);
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setTitle(
        FromBytes(PassReportTitle(pages.front().figures->start, pages.back().figures->end)));
    writer.setCreator("vormak-decoder " VORMAK_VERSION);
    QCPPainter painter(&writer);
    const QRect page = writer.pageLayout()
                           .paintRectPixels(kResolution)
                           .translated(-writer.pageLayout().paintRectPixels(kResolution).topLeft());
    PageWriter pageWriter(painter, page, source, order, alarms);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) writer.newPage();
      pageWriter.Write(pages[i]);
      ++result.pages;
    }
    painter.end();
  }
  if (WriteFailure failure = WriteFileAtomically(path, pdf.data().toStdString())) {
    result.failure = *failure;
  }
  return result;
}

int WritePassReportWithoutWindow(const PassReportRequest& request,
                                 const std::vector<std::string>& files,
                                 const std::optional<std::string>& archive,
                                 const QString& programFolder, const QString& settingsFolder,
                                 std::FILE* errors) {
  WindowlessSetup setup(programFolder, settingsFolder, errors);
  const auto say = [&setup](const std::string& text) { setup.Say(text); };
  BeaconDecoder decoder;
  setup.LimitRecords(decoder);
  RecordStations stations;
  bool readAll = true;
  std::string source;
  if (archive) {
    source = *archive;
    try {
      const RangeResult range = ArchiveRangeOf(request.from, request.to, std::nullopt);
      if (!range.error.empty()) {
        setup.SayUsage(range.error);
        return 2;
      }
      std::unique_ptr<Archive> opened = Archive::Open(*archive, ArchiveAccess::Read);
      // The last pass of a whole mission: read alone.
      std::optional<ArchiveRange> read = range.range;
      if (request.lastPass && !request.from && !request.to) read = opened->LastPass();
      if (read) opened->ReadInto(*read, decoder, &stations);
    } catch (const ArchiveError& error) {
      say(*archive + ": " + error.what());
      return 1;
    }
  } else {
    LoadListener quiet;
    const LoadResult load = ReadInputFiles(decoder, files, std::nullopt, quiet, &stations);
    for (const LoadFailure& failure : load.failures) say(ReadFailureText(failure));
    readAll = load.failures.empty();
    for (const std::string& f : files) source += (source.empty() ? "" : " ") + f;
  }
  if (decoder.DroppedBeacons() > 0) {
    say(DroppedBeaconsText(decoder.DroppedBeacons(), decoder.MaxRecords(), kRaiseLimit));
  }
  setup.ReadDerived();
  setup.limits.SetMission(setup.settings.Mission());
  setup.ReadLimits();
  std::vector<ChartSet> sets;
  if (request.sets.empty()) sets = BuiltInChartSets();
  for (const std::string& name : request.sets) {
    const std::optional<ChartSet> set = setup.Set(name);
    if (!set) return 2;
    sets.push_back(*set);
  }
  const PassReportSource from{decoder,   setup.table, setup.limits.Limits(),
                              &stations, sets,        SystemDecimalSeparator()};
  const PassReportResult written = WritePassReport(request.path, from, request.lastPass);
  if (written.failure) {
    say(WriteFailureText(request.path, *written.failure));
    return 1;
  }
  if (written.pages == 0) {
    say("no pass in " + source);
    return 1;
  }
  return readAll ? 0 : 1;
}

}  // namespace vormak
