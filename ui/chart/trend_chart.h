#pragma once

#include <qcustomplot.h>

#include <QElapsedTimer>
#include <functional>
#include <span>
#include <utility>

#include "orbit/eclipses.h"
#include "ui/chart/chart_data.h"
#include "ui/chart/time_axis.h"

class QRubberBand;

namespace vormak {

// Any plot of ours written as PNG, SVG or PDF by the path's extension, the
// title lines above it (the first larger and bold); why not, if it could not.
std::optional<QString> SavePlotPicture(QCustomPlot& plot, const QString& path,
                                       const QStringList& titleLines);
int PlotTitleHeight(const QCustomPlot& plot, const QStringList& titleLines);

// The trend chart: the selected channel over all records, as bars or as a
// thick line, and up to seven more as lines against their units' axes, a
// legend above naming each (a click hides or shows it); against the records (the time of day under
// every `step`-th row) or against their reception times (UTC, passes apart). The view can be zoomed
// (wheel, "+" and "-", Shift+drag over a range) and panned (drag) and seen whole again
// (double-click); labels follow what is visible, and no more is drawn than the pixels can show. The
// record under the selector is marked. Resting on a record shows what the describer says of it;
// clicking it asks for that record.
class TrendChart : public QCustomPlot {
  Q_OBJECT

 public:
  explicit TrendChart(QWidget* parent = nullptr);

  void Draw(ChartData chart);
  // What the chart was last given.
  const ChartData& Shown() const { return shown_; }
  // What is shown, handed over for the next Draw, which must follow at once.
  ChartData TakeShown() { return std::exchange(shown_, ChartData{}); }
  // Reception time or the on-board clock.
  bool TimeAxis() const { return shown_.axis != ChartData::Axis::Records; }
  bool Trend() const { return shown_.kind == ChartData::Kind::Trend; }
  // Against and Passes: the points drawn, with their records; the passes'
  // lines and each one's legend entry.
  const std::vector<CellPoint>& PointsDrawn() const { return drawn_; }
  const QCPGraph* PassLine(std::size_t i) const { return passLines_.at(i); }
  // Against: the points of one age, 0 the oldest.
  const QCPGraph* AgeGraph(std::size_t shade) const { return ages_.at(shade); }
  static constexpr std::size_t AgeShades() { return kAgeShades; }
  // Where the limits bounds shown lie, ascending: Horizontal the lines
  // across (values up), Vertical the upright ones (Against: values across).
  std::vector<double> BoundsAt(Qt::Orientation lines) const;
  // The labelled places of the x axis (rows, or seconds on the time axis),
  // their texts, and the step between labelled rows.
  QVector<double> LabelledRows() const;
  QVector<QString> Labels() const;
  int LabelStepShown() const { return labelStep_; }
  // The bars and points of each limit level: in limits, warning, critical.
  const QCPBars* BarsOfLevel(int level) const { return bars_[static_cast<std::size_t>(level)]; }
  const QCPGraph* MarksOfLevel(int level) const {
    return marks_[static_cast<std::size_t>(level - 1)];
  }
  // The dashed bounds shown: their values.
  QVector<double> BoundsShown() const;
  // The further channels' lines, in the order added, and the y axes (0
  // left, 1 right, 2 outer right).
  const QCPGraph* SelectedLine() const { return line_; }
  const QCPGraph* OverlayLine(std::size_t i) const { return overlayLines_.at(i); }
  QCPAxis* ValueAxis(int axis) const;
  // The legend's entries as they read, and a click on one.
  QStringList LegendTexts() const;
  void ToggleLegendEntry(int index);
  // Every series shown again, whatever the legend hid: another channel or
  // set was chosen.
  void ShowEverySeries() { hiddenChannels_.clear(); }
  // How many legend entries stand on one line.
  int LegendColumns() const { return legend->wrap() > 0 ? legend->wrap() : legend->columnCount(); }

  // The record marked as the one under the selector; 0: none.
  void MarkRecord(int record);
  int MarkedRecord() const { return marked_; }
  QRect MarkerGeometry() const;  // empty while no record is marked in view
  // Every record in view again.
  void ShowAll();
  // The view moved, its size kept, so that the record is in it.
  void Reveal(int record);
  // The time axis from `lower` to `upper` (seconds), with a little room
  // either side.
  void ShowSpan(double lower, double upper);
  // Zooms by a factor of 2 per step (in for steps > 0) around the marked
  // record when it is in view, else around the middle; 0 shows all.
  void ZoomSteps(int steps);
  // The x range shown, of all there is to show.
  QCPRange ShownRange() const { return xAxis->range(); }
  QCPRange FullRange() const { return {fullLower_, fullUpper_}; }

  // The records in view, in axis order: the first and the last, and how many.
  struct InView {
    int first = 0;  // record numbers; 0: none in view
    int last = 0;
    long long count = 0;
    double firstTime = 0;  // on the time axis
    double lastTime = 0;
  };
  InView RecordsInView() const;
  // The reception times of the records in view, from the first to the last
  // (seconds); none without any.
  std::optional<std::pair<double, double>> TimesInView() const;
  // "records 1 to 250", or "2025-03-14 10:19:21 to 2025-03-15 08:45:02 UTC".
  QString RangeText() const;
  // The x axis' title: "record (reception time, UTC)" or "UTC, 2025-03-14".
  QString AxisTitle() const;

  // Earth's shadow on the reception-time axis, from the orbit: the spans in
  // view shaded behind the series, "Eclipse" in the legend while one is in
  // view. Null: none.
  void SetOrbit(const Orbit* orbit) { orbit_ = orbit; }
  const std::vector<TimeSpan>& EclipsesShown() const { return eclipses_; }

  // A sibling over the chart's lower right corner ("B"): the x axis ends
  // before it, so no label lies under it.
  void SetCornerWidget(QWidget* widget);

  // Writes the chart as PNG, SVG or PDF, by the path's extension, with the
  // title lines above it. Why it could not, if it could not.
  std::optional<QString> SaveAs(const QString& path, const QStringList& titleLines = {},
                                const QString& valueTitle = {});

  // The height the title lines take above a saved chart.
  int TitleHeight(const QStringList& titleLines) const;

  // Text for the tool tip of a record (1-based).
  void SetDescriber(std::function<QString(int record)> describe) {
    describe_ = std::move(describe);
  }
  // The record under a point of the widget, or 0.
  int RecordAt(const QPoint& pos) const;

 signals:
  void RecordClicked(int record);
  // Zoomed, panned or drawn anew.
  void ViewChanged();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void ShowToolTip(QMouseEvent* event);
  void Press(QMouseEvent* event);
  void Release(QMouseEvent* event);
  void KeepRangeInside(const QCPRange& range);
  void UpdateLabels();
  void UpdateRecordLabels();
  // Whether the record axis' labels carry the date, and in which form.
  std::optional<TimeLabelForm> RecordDates() const;
  void UpdateTimeLabels();
  void UpdateSeries();
  struct Points;
  // The points of one series in view, as few as the pixels can show; the
  // bars' width, where bars are drawn.
  struct BarWidth {
    QCPBars::WidthType type;
    double width;
  };
  BarWidth RecordPoints(Points& points, const LargeVector<double>& values,
                        const LargeVector<std::uint8_t>& levels, bool bars,
                        const ValueBlocks& blocks) const;
  BarWidth TimePoints(Points& points, const LargeVector<double>& values,
                      const LargeVector<std::uint8_t>& levels, bool bars,
                      const ValueBlocks& blocks) const;
  void SetBarWidth(QCPBars::WidthType type, double width);
  // The level of `value` among rows first .. last (0-based).
  std::uint8_t LevelOfValue(const LargeVector<std::uint8_t>& levels,
                            const LargeVector<double>& values, std::size_t first, std::size_t last,
                            double value) const;
  void ShowBounds();
  void ShowSeriesAndAxes();
  // Against and Passes, drawn with plottables of their own.
  void ShowKind();
  void HideKinds();
  void ShowAgainstPoints();
  void ShowPasses();
  int NearestDrawnRecord(const QPoint& pos) const;
  void PlaceLegend(bool shown);
  // As many legend entries side by side as the width takes whole; the rest
  // on further lines.
  void WrapLegend();
  // Each y axis titled with its channels' captions where they fit its
  // length, else with the set's name (or how many channels) and the unit.
  void TitleValueAxes();
  void SetValueRange(QCPAxis* axis, const std::vector<std::span<const double>>& series,
                     bool fromZero, bool wholeNumbers);
  // Each y axis' range from its series: all their values, or those in view.
  void FitValueAxes(bool inView);
  void PlaceMarker(int record);
  std::optional<double> PlaceOf(int record) const;
  QString TextAt(const QPoint& pos) const;
  int LabelPixels(const QString& sample) const;

  ChartData shown_;
  // What was drawn last, which TakeShown does not take away.
  struct DrawnTable {
    std::uint64_t id = 0;
    int rows = 0;
    ChartData::Axis axis = ChartData::Axis::Records;
    ChartData::Kind kind = ChartData::Kind::Trend;
    friend bool operator==(const DrawnTable&, const DrawnTable&) = default;
  };
  DrawnTable drawnTable_;
  double fullLower_ = 0.5;
  double fullUpper_ = 1.5;
  static constexpr std::size_t kLevels = 3;  // in limits, warning, critical
  std::array<QCPBars*, kLevels> bars_{};
  std::array<QCPBars*, kLevels> lowBars_{};  // below zero, where many rows share a pixel column
  QCPGraph* line_;
  std::vector<QCPGraph*> overlayLines_;  // made as they are first needed
  QCPAxis* outerAxis_ = nullptr;         // the third unit's, outside the right one
  static constexpr std::size_t kAgeShades = 6;
  std::array<QCPGraph*, kAgeShades> ages_{};  // Against: oldest to newest
  std::vector<QCPGraph*> passLines_;
  std::array<QCPItemStraightLine*, 4> xBounds_{};  // Against: the x channel's bounds
  QSharedPointer<QCPAxisTicker> numberTicker_;
  std::vector<CellPoint> drawn_;
  std::vector<int> hiddenChannels_;               // their legend entry clicked off
  std::array<QCPGraph*, 2> marks_{};              // the line's points out of limits
  std::array<QCPItemStraightLine*, 4> bounds_{};  // warning low, high, critical low, high
  // Earth's shadow: the spans in view, their bands and the legend's key.
  void UpdateEclipses();
  const Orbit* orbit_ = nullptr;
  std::vector<TimeSpan> eclipses_;
  std::vector<QCPItemRect*> shadows_;
  QCPGraph* eclipseKey_ = nullptr;
  QWidget* marker_;
  QSharedPointer<QCPAxisTickerText> ticker_;
  QSharedPointer<QCPAxisTicker> valueTicker_;
  QSharedPointer<QCPAxisTicker> wholeTicker_;
  std::function<QString(int)> describe_;
  int labelStep_ = 1;
  int marked_ = 0;
  QPointer<QWidget> corner_;
  QPoint pressedAt_;
  // A click moves the selector; a double-click that follows puts it back.
  int beforeClick_ = 0;
  QElapsedTimer sinceClick_;
  bool releaseOfDoubleClick_ = false;
  QRubberBand* band_ = nullptr;  // Shift+drag
  QPoint bandFrom_;
};

}  // namespace vormak
