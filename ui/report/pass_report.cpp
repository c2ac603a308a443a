/*
 * Writes satellite passes as an A4 PDF: a summary first when there are several, then a page for
 * each pass with its charts, table and alarms. WritePassReport orders the records by time, splits
 * them into passes, keeps those asked for and opens the PDF; ReportWriter paints them with one
 * painter. The helpers for paragraphs, charts and the table take the y to start at and return the
 * y below what they drew, so their calls follow the page from top to bottom. The chart and map
 * widgets are made once and filled again for each pass. The finished bytes go through PieceDevice
 * to the atomic file writer.
 */
#include "ui/report/pass_report.h"

#include <qcustomplot.h>

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <algorithm>
#include <numeric>

#include "decoding/number_format.h"
#include "decoding/reception_time.h"
#include "export/atomic_write.h"
#include "orbit/pass_prediction.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/form_look.h"
#include "ui/common/qt_text.h"
#include "ui/map/map_view.h"

namespace vormak {
namespace {

constexpr int kResolution = 96;  // the page's units: pixels of a 96-dpi screen
constexpr int kChartGap = 12;
// A chart is not made lower than this, however little room is left.
constexpr int kLeastChartHeight = 120;
constexpr double kTextPoints = 6.5;
// Plan stops shrinking the table's text here, which also bounds its loop.
constexpr double kSmallestTablePoints = 5;
// Plan adds this to every column's width and DrawTable takes it off the cell it draws in, so
// neighbouring texts stay apart.
constexpr int kCellPadding = 8;
// Limits the list on a pass's page, where a last line counts the rest. The summary lists every
// alarm and has no such limit.
constexpr std::size_t kMostAlarmLines = 18;

// The PDF as QPdfWriter makes it, handed on a piece at a time: a report of
// thousands of pages is never held whole.
class PieceDevice : public QIODevice {
 public:
  // Only a reference to `write` is kept, so it must outlive the device.
  explicit PieceDevice(const PieceWriter& write) : write_(write) { open(QIODevice::WriteOnly); }
  // Tells Qt that the device cannot seek: a piece handed on cannot be changed afterwards.
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    // The view points at Qt's buffer and holds for this call only. Returning the full size says
    // that all bytes were taken.
    write_(std::string_view(data, static_cast<std::size_t>(size)));
    return size;
  }

 private:
  const PieceWriter& write_;
};

// A pass: its figures and its records in time order.
struct PassOnPage {
  // Points into the PassList in WritePassReport, which owns the figures and must outlive this.
  const PassFigures* figures;
  std::vector<int> records;  // in time order
  // Ordered by record number, as binary_search needs; the time order above need not be ascending
  // in record numbers.
  std::vector<int> sorted;   // the same, for looking up
};

// One alarm as a line of text. The time is cut to 19 characters, the length of "YYYY-MM-DD
// HH:MM:SS", and a channel without a unit leaves no stray space after its value.
std::string AlarmLine(const AlarmEvent& e, const PassReportSource& source) {
  const std::string_view unit = source.table.Unit(e.channel);
  return source.decoder.RxTime(e.record).substr(0, 19) + "   " +
         std::string(source.table.Caption(e.channel)) + " " +
         ShownText(e.channel, e.value, source.decimalSeparator) +
         (unit.empty() ? "" : " " + std::string(unit)) + ", " + LevelName(e.level) + " " +
         SideName(e.side) + " raised (record " + std::to_string(e.record) + ")";
}

// The rows of the channels' table and the columns' widths its texts need.
struct FiguresTable {
  static constexpr int kColumns = 6;  // caption, least, mean, greatest, unit, limits
  // Row 0 holds the headings, so channel 0 is in row 1.
  std::vector<std::array<QString, kColumns>> rows;
  // All zero until Plan measures the texts, so Width() means something only after that.
  std::array<int, kColumns> widths{};
  int Width() const { return std::accumulate(widths.begin(), widths.end(), 0); }
};

// Paints on a document that is already open. It starts new pages only inside a long summary;
// between passes the caller does so before calling Pass.
class ReportWriter {
 public:
  ReportWriter(QPdfWriter& writer, QCPPainter& painter, const QRect& page,
               const PassReportSource& source, const std::vector<AlarmEvent>& alarms)
      : writer_(writer), painter_(painter), page_(page), source_(source), alarms_(alarms) {
    // Chart i belongs to set i; Charts relies on the two lists matching.
    for (std::size_t i = 0; i < source.sets.size(); ++i) {
      auto chart = std::make_unique<TrendChart>();
      chart->setFont(WindowFont(7));
      chart->SetOrbit(source.orbit);
      charts_.push_back(std::move(chart));
    }
    // With the orbit, a map of each pass beside its charts.
    if (source.orbit != nullptr && !source.sets.empty() && HasPositions(source.table) &&
        !source.sets.front().channels.empty()) {
      // The land is read before the view is made, since the view keeps a reference to it. Where
      // the condition above fails, `map_` stays null, which is how Charts knows to leave the map
      // out.
      land_ = std::make_unique<Coastlines>(ReadCoastlines());
      map_ = std::make_unique<MapView>(*land_);
      map_->setFont(WindowFont(7));
    }
  }

  // Every pass's range, beacons and stations, and every alarm raised in
  // them, over as many pages as it takes.
  void Summary(const std::vector<PassOnPage>& passes) {
    // Needs at least one pass, with the passes in time order: the first one's start and the last
    // one's end make the range.
    const PassFigures& first = *passes.front().figures;
    const PassFigures& last = *passes.back().figures;
    int y =
        Title("VORMAK-1, " + std::to_string(passes.size()) + " passes " +
              FormatUnixSecondsUtc(first.start) + " to " + FormatUnixSecondsUtc(last.end) + " UTC");
    int beacons = 0, others = 0;
    std::vector<std::string> stations;
    for (const PassOnPage& p : passes) {
      // `beacons` counts those of another identifier too: 12 with 2 others add 10 here and 2
      // below.
      beacons += p.figures->beacons - p.figures->others;
      others += p.figures->others;
      stations.insert(stations.end(), p.figures->stations.begin(), p.figures->stations.end());
    }
    // unique drops only equal neighbours, so the names are sorted first: B, A, B becomes A, B.
    std::sort(stations.begin(), stations.end());
    stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
    std::string heard;
    for (const std::string& s : stations) heard += (heard.empty() ? "" : ", ") + s;
    const QFont plain = WindowFont(9);
    y = Paragraph("Range: " + FormatUnixSecondsUtc(first.start) + " to " +
                      FormatUnixSecondsUtc(last.end) + " UTC",
                  plain, y);
    y = Paragraph("Passes: " + std::to_string(passes.size()), plain, y);
    y = Paragraph("Beacons: " + std::to_string(beacons) +
                      (others > 0 ? " (and " + std::to_string(others) + " of another identifier)"
                                  : std::string()),
                  plain, y);
    y = Paragraph("Stations: " + (heard.empty() ? std::string("not known") : heard), plain, y);
    y += 8;
    const QFont bold = WindowFont(9, true);
    painter_.setFont(bold);
    const int headingHeight = QFontMetrics(bold, painter_.device()).height();
    painter_.drawText(QRect(page_.left(), y, page_.width(), headingHeight), Qt::AlignLeft,
                      "Alarms");
    y += headingHeight + 2;
    const QFont small = WindowFont(kTextPoints);
    painter_.setFont(small);
    const QFontMetrics metrics(small, painter_.device());
    bool any = false;
    for (std::size_t p = 0; p < passes.size(); ++p) {
      for (const AlarmEvent* e : RaisedIn(passes[p])) {
        // Breaks the page before a line that would not fit whole, then goes on from the top of the
        // next.
        if (y + metrics.height() > page_.bottom()) {
          writer_.newPage();
          painter_.setFont(small);
          y = page_.top();
        }
        const std::string line =
            "pass " + std::to_string(passes[p].figures->number) + "   " + AlarmLine(*e, source_);
        // Shortened to the page's width instead of wrapped, so each alarm takes exactly the one
        // line that y moves by.
        painter_.drawText(QRect(page_.left(), y, page_.width(), metrics.height()), Qt::AlignLeft,
                          metrics.elidedText(FromBytes(line), Qt::ElideRight, page_.width()));
        y += metrics.height();
        any = true;
      }
    }
    if (!any) {
      painter_.drawText(QRect(page_.left(), y, page_.width(), metrics.height()), Qt::AlignLeft,
                        "No alarms");
    }
  }

  // A pass's page: its title and beacons, the channels' table and its
  // alarms, and the charts in the room they leave.
  void Pass(const PassOnPage& pass) {
    int y = Title(PassReportTitle(pass.figures->start, pass.figures->end));
    std::string beacons = PassReportBeacons(*pass.figures);
    // Needs both the orbit and the station's place; without either, or when no greatest elevation
    // is found, the line ends with the beacons.
    if (source_.orbit != nullptr && source_.station) {
      if (const std::optional<Culmination> top = GreatestElevation(
              *source_.orbit, *source_.station, static_cast<double>(pass.figures->start),
              static_cast<double>(pass.figures->end))) {
        char degrees[32];
        std::snprintf(degrees, sizeof degrees, "%.1f", top->elevation);
        // The degree sign is the single byte 0xB0, not UTF-8, and the whole text goes through
        // FromBytes in Paragraph. substr(11) drops the date and its space, leaving HH:MM:SS.
        beacons += "; greatest elevation " + std::string(degrees) + "\xB0 at " +
                   FormatUnixSecondsUtc(std::llround(top->when)).substr(11) + " UTC";
      }
    }
    y = Paragraph(beacons, WindowFont(9), y) + 6;
    const std::vector<const AlarmEvent*> raised = RaisedIn(pass);
    FiguresTable table = TableOf(*pass.figures);
    // Fills in the table's column widths as well, so it has to come before DrawTable.
    const TablePlan plan = Plan(table);
    const QFont plain = WindowFont(kTextPoints);
    const int line = QFontMetrics(plain, painter_.device()).height();
    const int headingHeight = QFontMetrics(WindowFont(9, true), painter_.device()).height();
    const std::size_t shownAlarms = std::min(raised.size(), kMostAlarmLines);
    // The lines the list will take: one for "No alarms" with none raised, 18 for 18, and 19 for
    // 25, the last of them being "and 7 more".
    const int alarmLines =
        raised.empty() ? 1 : static_cast<int>(shownAlarms) + (raised.size() > shownAlarms ? 1 : 0);
    // The height kept for what follows the charts. The 14 is the 6 before the table and the 8
    // before the alarms, as passed below, and the 6 is the gap Alarms leaves under its heading; a
    // change to one of them needs the same change here.
    const int below = plan.height + 14 + headingHeight + 6 + alarmLines * line;
    // Keeps room for two rows of the lowest charts, 240 pixels, even when a long table and many
    // alarms ask for more.
    const int chartsBottom = std::max(page_.bottom() - below, y + 2 * kLeastChartHeight);
    y = Charts(pass, y, chartsBottom);
    y = DrawTable(table, plan, y + 6);
    Alarms(raised, y + 8, headingHeight, line);
  }

 private:
  // Starts at the top of the page whatever was drawn before, so it is called first on a page. It
  // also sets the pen to black for what follows.
  int Title(const std::string& text) {
    const QFont title = WindowFont(13, true);
    painter_.setFont(title);
    painter_.setPen(Qt::black);
    const QRect box = painter_.boundingRect(QRect(page_.left(), page_.top(), page_.width(), 0),
                                            Qt::AlignLeft | Qt::TextWordWrap, FromBytes(text));
    painter_.drawText(box, Qt::AlignLeft | Qt::TextWordWrap, FromBytes(text));
    return box.bottom() + 6;
  }

  // Text wrapped at the page's width; the next line's y.
  int Paragraph(const std::string& text, const QFont& font, int y) {
    painter_.setFont(font);
    // Measured from a rectangle of no height, which grows downwards by as many lines as the
    // wrapped text needs; the y returned follows from that.
    const QRect box = painter_.boundingRect(QRect(page_.left(), y, page_.width(), 0),
                                            Qt::AlignLeft | Qt::TextWordWrap, FromBytes(text));
    painter_.drawText(box, Qt::AlignLeft | Qt::TextWordWrap, FromBytes(text));
    return box.bottom() + 2;
  }

  // The alarms raised by the pass's records, in the order of `alarms_`; events that are not a
  // raising are passed over. The pointers lead into `alarms_`, which must not change while they
  // are in use.
  std::vector<const AlarmEvent*> RaisedIn(const PassOnPage& pass) const {
    std::vector<const AlarmEvent*> raised;
    for (const AlarmEvent& e : alarms_) {
      if (e.raised && std::binary_search(pass.sorted.begin(), pass.sorted.end(), e.record)) {
        raised.push_back(&e);
      }
    }
    return raised;
  }

  // The charts of the sets, two to a row, drawn from a table of the pass's
  // records alone.
  int Charts(const PassOnPage& pass, int y, int bottom) {
    // Without sets there is no map either, as the constructor makes one only when there is a set.
    if (source_.sets.empty()) return y;
    // A table holding this pass alone, so the charts and the map cannot pick up records of other
    // passes. Its record numbers are its own and differ from those in `source_.decoder`.
    BeaconDecoder records = source_.decoder.WithEmptyTable();
    for (const int r : pass.records) {
      const std::optional<std::int64_t> millis = source_.decoder.RxMillis(r);
      // Uses the milliseconds where the record has them, else its seconds times 1000, so 5 s
      // becomes 5000. The seconds are read without a test: a record of a pass must have a
      // reception time.
      records.AppendBeacon(
          source_.decoder.Bytes(r),
          millis ? millis : std::optional<std::int64_t>(*source_.decoder.RxSeconds(r) * 1000));
    }
    const int width = (page_.width() - kChartGap) / 2;
    const QFont label = WindowFont(8, true);
    const int labelHeight = QFontMetrics(label, painter_.device()).height();
    // The map takes one more cell after the sets. Rows are rounded up, so three cells need two
    // rows.
    const std::size_t cells = source_.sets.size() + (map_ ? 1 : 0);
    const int rows = static_cast<int>((cells + 1) / 2);
    // With 400 pixels for 2 rows and labels 15 high, a chart gets 200 - 15 - 12 = 173. With 5 rows
    // it would be 53, so the least height of 120 is used.
    const int height = std::max(kLeastChartHeight, (bottom - y) / rows - labelHeight - kChartGap);
    for (std::size_t i = 0; i < source_.sets.size(); ++i) {
      const ChartSet& set = source_.sets[i];
      // Cells fill from left to right, then down: index 3 is the right cell of the second row.
      const int x = page_.left() + static_cast<int>(i % 2) * (width + kChartGap);
      const int top = y + static_cast<int>(i / 2) * (height + labelHeight + kChartGap);
      painter_.setFont(label);
      painter_.drawText(QRect(x, top, width, labelHeight), Qt::AlignLeft,
                        QString::fromStdString(set.name));
      TrendChart& chart = *charts_[i];
      chart.resize(width, height);
      ChartData data = BuildChartData(records, set.channels, false, ChartData::Axis::Time, {},
                                      &source_.limits, nullptr, source_.table);
      data.setName = set.name;
      chart.Draw(std::move(data));
      // Every chart on the page covers the whole pass, so the same moment lies at the same place
      // in each.
      chart.ShowSpan(static_cast<double>(pass.figures->start),
                     static_cast<double>(pass.figures->end));
      // The widget draws from the origin, so the painter is moved to the cell. Without save and
      // restore the next chart would be shifted by this one's offset too.
      painter_.save();
      painter_.translate(x, top + labelHeight);
      chart.toPainter(&painter_, width, height);
      painter_.restore();
    }
    if (map_) {
      // After the charts, coloured by the first set's first channel.
      const std::size_t i = source_.sets.size();
      const int x = page_.left() + static_cast<int>(i % 2) * (width + kChartGap);
      const int top = y + static_cast<int>(i / 2) * (height + labelHeight + kChartGap);
      // Both front() calls have an element to give, since `map_` exists only when the first set
      // has a channel.
      const int channel = source_.sets.front().channels.front();
      MapData map = BuildMapData(records, source_.table, channel, 1, records.RecordCount());
      map.station = source_.station;
      map.stationName = source_.stationName;
      const std::string unit = map.unit.empty() ? std::string() : " (" + map.unit + ")";
      // The label reads the caption here, before the map data is moved into Draw.
      painter_.setFont(label);
      painter_.drawText(QRect(x, top, width, labelHeight), Qt::AlignLeft,
                        FromBytes("Map: " + map.caption + unit + " by position"));
      map_->resize(width, height);
      map_->Draw(std::move(map));
      // Painting onto a page does not by itself fit the labels or paint the points for this size,
      // so both are asked for, after the resize and the new data.
      map_->FitGraticule();
      map_->DrawPoints();
      painter_.save();
      painter_.translate(x, top + labelHeight);
      map_->toPainter(&painter_, width, height);
      painter_.restore();
    }
    // Counts the gap under the last row too, which keeps the table off the charts.
    return y + rows * (height + labelHeight + kChartGap);
  }

  // `ranges` is read by channel number, which holds because WritePassReport asks for every
  // channel, in order from 0.
  FiguresTable TableOf(const PassFigures& figures) const {
    FiguresTable table;
    const ChannelTable& channels = source_.table;
    const char sep = source_.decimalSeparator;
    table.rows.push_back({"Channel", "Least", "Mean", "Greatest", "Unit", "Limits"});
    for (int ch = 0; ch < channels.Count(); ++ch) {
      const ChannelRange& range = figures.ranges[static_cast<std::size_t>(ch)];
      std::array<QString, FiguresTable::kColumns> row = {
          FromBytes(std::string(channels.Caption(ch))), "", "", "",
          FromBytes(std::string(channels.Unit(ch))),    ""};
      // A channel with no value in the pass keeps its caption and unit and leaves the other cells
      // empty.
      if (range.count > 0) {
        // As the window shows the channel's values; the mean as exact as they.
        row[1] = FromBytes(ShownText(ch, range.least, sep));
        row[2] = FromBytes(MeanText(ch, range.mean, sep));
        row[3] = FromBytes(ShownText(ch, range.greatest, sep));
        if (source_.limits[ch]) {
          row[5] = QString::fromStdString(RangeMarks(*source_.limits[ch], ch, range));  // UTF-8
        }
      }
      table.rows.push_back(std::move(row));
    }
    return table;
  }

  // The layout chosen by Plan. DrawTable has to use the one whose height Pass reserved, or the
  // table and the alarms would not match the room left for them.
  struct TablePlan {
    double points = kTextPoints;
    int sides = 2;    // the channels side by side in two halves, or in one
    int perSide = 0;  // rows of channels on each side
    int line = 0;
    int height = 0;
  };

  // The columns as wide as their widest text; two halves side by side where
  // they fit, else one, at a smaller size where even that does not fit.
  TablePlan Plan(FiguresTable& table) const {
    TablePlan plan;
    // Less the row of headings.
    const int channels = static_cast<int>(table.rows.size()) - 1;
    // Tries 6.5 points, then a quarter point less each time, down to 5. At each size two halves
    // are preferred to one full width, and the first size that fits either way is taken, so the
    // text shrinks only when the table is wider than the page.
    for (plan.points = kTextPoints;; plan.points -= 0.25) {
      const QFontMetrics plain(WindowFont(plan.points), painter_.device());
      const QFontMetrics bold(WindowFont(plan.points, true), painter_.device());
      // Emptied for each size; otherwise the maximum below would keep the widths of the larger
      // text.
      table.widths.fill(0);
      for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < FiguresTable::kColumns; ++c) {
          // The headings are measured in bold because DrawTable draws them so.
          const int w = (r == 0 ? bold : plain).horizontalAdvance(table.rows[r][c]);
          table.widths[c] = std::max(table.widths[c], w + kCellPadding);
        }
      }
      plan.line = plain.height();
      if (table.Width() <= (page_.width() - kChartGap) / 2) {
        plan.sides = 2;
        break;
      }
      if (table.Width() <= page_.width() || plan.points <= kSmallestTablePoints) {
        plan.sides = 1;
        break;
      }
    }
    // Rounded up, so the left half takes the odd channel: 45 channels make 23 and 22. The height
    // adds one line for the headings, 24 in all.
    plan.perSide = (channels + plan.sides - 1) / plan.sides;
    plan.height = (plan.perSide + 1) * plan.line;
    return plan;
  }

  int DrawTable(const FiguresTable& table, const TablePlan& plan, int y) {
    const QFont plain = WindowFont(plan.points);
    const QFont bold = WindowFont(plan.points, true);
    const int half = (page_.width() - kChartGap) / 2;
    const auto cells = [&](int side) {
      // Spread over the side's width, each column as wide as its texts at least.
      const int room = plan.sides == 2 ? half : page_.width();
      // In a half of 344 pixels, columns needing 300 leave 44, so each of the six gets 7 more.
      // When nothing is spare, the columns keep their measured widths.
      const int spare = std::max(0, room - table.Width()) / FiguresTable::kColumns;
      std::vector<QRect> out;
      int at = page_.left() + side * (half + kChartGap);
      for (const int w : table.widths) {
        out.emplace_back(at, 0, w + spare - kCellPadding, plan.line);
        at += w + spare;
      }
      return out;
    };
    const auto align = [](std::size_t c) {
      // Columns 1 to 3, least, mean and greatest, are set to the right so that the figures line
      // up.
      return static_cast<int>(c >= 1 && c <= 3 ? Qt::AlignRight : Qt::AlignLeft) |
             static_cast<int>(Qt::AlignVCenter);
    };
    // The headings are drawn again above each half.
    for (int side = 0; side < plan.sides; ++side) {
      const std::vector<QRect> columns = cells(side);
      painter_.setFont(bold);
      painter_.setPen(Qt::black);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        painter_.drawText(columns[c].translated(0, y), align(c), table.rows[0][c]);
      }
    }
    painter_.setFont(plain);
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
      const int index = static_cast<int>(r) - 1;
      // Reached only when there is a channel, so `perSide` is at least 1 here. With 23 a side,
      // index 30 goes to the right half, place 7, eight lines below y because the headings take
      // the first.
      const std::vector<QRect> columns = cells(index / plan.perSide);
      const int rowY = y + (index % plan.perSide + 1) * plan.line;
      const auto& row = table.rows[r];
      for (std::size_t c = 0; c < columns.size(); ++c) {
        // The limits column has text only where a limit was passed, and that is drawn in red.
        painter_.setPen(c == 5 && !row[5].isEmpty() ? QColor(180, 0, 0) : QColor(Qt::black));
        painter_.drawText(columns[c].translated(0, rowY), align(c), row[c]);
      }
    }
    // The last cell may have left the pen red, and Alarms draws next without setting one.
    painter_.setPen(Qt::black);
    return y + plan.height;
  }

  // `headingHeight` and `line` are the values Pass reserved the room with, so the list takes the
  // height that was counted.
  void Alarms(const std::vector<const AlarmEvent*>& raised, int y, int headingHeight, int line) {
    painter_.setFont(WindowFont(9, true));
    painter_.drawText(QRect(page_.left(), y, page_.width(), headingHeight), Qt::AlignLeft,
                      "Alarms");
    y += headingHeight + 6;
    const QFont plain = WindowFont(kTextPoints);
    painter_.setFont(plain);
    const QFontMetrics metrics(plain, painter_.device());
    if (raised.empty()) {
      painter_.drawText(QRect(page_.left(), y, page_.width(), line), Qt::AlignLeft, "No alarms");
      return;
    }
    for (std::size_t i = 0; i < raised.size() && i < kMostAlarmLines; ++i) {
      painter_.drawText(QRect(page_.left(), y, page_.width(), line), Qt::AlignLeft,
                        metrics.elidedText(FromBytes(AlarmLine(*raised[i], source_)),
                                           Qt::ElideRight, page_.width()));
      y += line;
    }
    // With 25 raised, 18 are listed and this line says "and 7 more".
    if (raised.size() > kMostAlarmLines) {
      painter_.drawText(QRect(page_.left(), y, page_.width(), line), Qt::AlignLeft,
                        QString("and %1 more").arg(raised.size() - kMostAlarmLines));
    }
  }

  // The writer, painter, source and alarms belong to the caller and must outlive this object.
  QPdfWriter& writer_;
  QCPPainter& painter_;
  QRect page_;
  const PassReportSource& source_;
  const std::vector<AlarmEvent>& alarms_;
  std::vector<std::unique_ptr<TrendChart>> charts_;  // one a set, drawn again for each page
  // Declared before `map_`, so it is destroyed after the view that refers to it.
  std::unique_ptr<Coastlines> land_;
  std::unique_ptr<MapView> map_;  // each pass's, with the orbit
};

}  // namespace

// Compares the texts without their last 9 characters, " HH:MM:SS", which leaves the dates. A pass
// within one day ends with the time alone, as in "10:02:11 to 10:14:40 UTC"; one that runs over
// midnight shows both dates.
std::string PassReportTitle(std::int64_t start, std::int64_t end) {
  const std::string from = FormatUnixSecondsUtc(start), to = FormatUnixSecondsUtc(end);
  const bool sameDay = from.substr(0, from.size() - 9) == to.substr(0, to.size() - 9);
  return "VORMAK-1 pass " + from + " to " + (sameDay ? to.substr(to.size() - 8) : to) + " UTC";
}

// 12 beacons with 2 others, heard by A and B, read "10 beacons (and 2 of another identifier),
// heard by A, B". Without stations the text ends before the comma.
std::string PassReportBeacons(const PassFigures& pass) {
  const int ours = pass.beacons - pass.others;
  std::string text = std::to_string(ours) + (ours == 1 ? " beacon" : " beacons");
  if (pass.others > 0) {
    text += " (and " + std::to_string(pass.others) + " of another identifier)";
  }
  for (std::size_t i = 0; i < pass.stations.size(); ++i) {
    text += (i == 0 ? ", heard by " : ", ") + pass.stations[i];
  }
  return text;
}

// Tests the least value for the low side alone and the greatest for the high side alone, as no
// other value of the pass can lie further out. A channel that passed both gets both marks, the low
// one first; one without values or within its limits gets an empty text.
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

// When no pass fits the request, it returns before any file is written, with neither a failure nor
// a page counted. A caller therefore has to look at `pages` as well as `failure`.
PassReportResult WritePassReport(const std::string& path, const PassReportSource& source,
                                 bool lastOnly, std::optional<int> passOfRecord) {
  PassReportResult result;
  const auto order = TimeOrderOf(source.decoder, {});
  std::vector<int> channels(static_cast<std::size_t>(source.table.Count()));
  std::iota(channels.begin(), channels.end(), 0);
  // Without any limit set there is nothing to check, so the search through the table is skipped.
  const std::vector<AlarmEvent> alarms =
      source.limits.Any() ? AlarmsOfTable(source.decoder, source.limits, source.table.Extra())
                          : std::vector<AlarmEvent>();
  const PassList list = PassesOfTable(source.decoder, *order, source.table, channels,
                                      source.stations, &alarms, &source.limits.mission);
  // Split from the same ordered times as the list above, since spans[p] and list.passes[p] are
  // taken to be the same pass.
  const std::vector<PassSpan> spans = SplitIntoPasses({order->times.data(), order->times.size()});
  std::vector<PassOnPage> passes;
  for (std::size_t p = 0; p < spans.size(); ++p) {
    PassOnPage pass{&list.passes[p], {}, {}};
    // `last` is the index of the pass's last record, hence the + 1: first 3 and last 7 take five
    // records.
    pass.records.assign(order->records.begin() + static_cast<std::ptrdiff_t>(spans[p].first),
                        order->records.begin() + static_cast<std::ptrdiff_t>(spans[p].last) + 1);
    pass.sorted = pass.records;
    std::sort(pass.sorted.begin(), pass.sorted.end());
    // Keeps only the pass that holds the given record; a record in no pass leaves the list empty.
    if (passOfRecord &&
        !std::binary_search(pass.sorted.begin(), pass.sorted.end(), *passOfRecord)) {
      continue;
    }
    passes.push_back(std::move(pass));
  }
  // Works on what the record filter left, and keeps the latest pass because the spans follow time.
  if (lastOnly && passes.size() > 1) passes.erase(passes.begin(), passes.end() - 1);
  if (passes.empty()) return result;

  // The whole document is painted inside this call, as `write` is there only for its length. The
  // device is made before the writer and so outlives it.
  const WriteFailure failure = WriteFileAtomically(path, [&](const PieceWriter& write) {
    PieceDevice device(write);
    QPdfWriter writer(&device);
    // Set before the page is measured, so that the page, the fonts and the widgets count in the
    // same pixels.
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setTitle(
        FromBytes(PassReportTitle(passes.front().figures->start, passes.back().figures->end)));
    writer.setCreator("vormak-decoder " VORMAK_VERSION);
    QCPPainter painter(&writer);
    // The painter's origin already lies at the margins' corner, so the rectangle is moved to start
    // at 0, 0; otherwise the margins would count twice.
    const QRect page = writer.pageLayout()
                           .paintRectPixels(kResolution)
                           .translated(-writer.pageLayout().paintRectPixels(kResolution).topLeft());
    ReportWriter report(writer, painter, page, source, alarms);
    const int total = static_cast<int>(passes.size());
    if (passes.size() > 1) {
      report.Summary(passes);
      // Ends the summary's page. The loop asks for no new page before the first pass, because
      // either this one or the document's own first page is still empty.
      writer.newPage();
    }
    for (std::size_t i = 0; i < passes.size(); ++i) {
      if (i > 0) writer.newPage();
      report.Pass(passes[i]);
      // Counts the pages of passes; those of the summary are not in it.
      ++result.pages;
      if (source.progress) source.progress(static_cast<int>(i) + 1, total);
    }
    // Ending the painter completes the PDF, and its last bytes still go through `write`, so it
    // happens before this function returns.
    painter.end();
  });
  if (failure) result.failure = *failure;
  return result;
}

}  // namespace vormak
