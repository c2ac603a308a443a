#pragma once

#include <qcustomplot.h>

#include <functional>

#include "ui/chart_data.h"

namespace vormak {

// The trend chart: one channel over all records, as bars or as a thick line,
// with the time of day under every `step`-th row. The records can be zoomed
// (wheel) and panned (drag) and seen whole again (double-click); labels and
// their thinning follow what is visible. The record under the selector is
// marked. Resting on a row shows what the describer says of its record;
// clicking it asks for that record.
class TrendChart : public QCustomPlot {
  Q_OBJECT

 public:
  explicit TrendChart(QWidget* parent = nullptr);

  void Draw(ChartData chart);
  // What the chart was last given.
  const ChartData& Shown() const { return shown_; }
  // The labelled rows of the category axis, 1-based, and their step.
  QVector<double> LabelledRows() const;
  int LabelStepShown() const { return labelStep_; }

  // The record marked as the one under the selector; 0: none.
  void MarkRecord(int record);
  int MarkedRecord() const { return marked_; }
  QRect MarkerGeometry() const;  // empty while no record is marked in view
  // Every record in view again.
  void ShowAll();

  // Writes the chart as PNG, SVG or PDF, by the path's extension. Why it
  // could not, if it could not.
  std::optional<QString> SaveAs(const QString& path);

  // Text for the tool tip of a record (1-based).
  void SetDescriber(std::function<QString(int record)> describe) {
    describe_ = std::move(describe);
  }
  // The record under a point of the widget, or 0.
  int RecordAt(const QPoint& pos) const;

 signals:
  void RecordClicked(int record);

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowToolTip(QMouseEvent* event);
  void Press(QMouseEvent* event);
  void Release(QMouseEvent* event);
  void KeepRangeInside(const QCPRange& range);
  void UpdateLabels();
  void UpdateSeries();
  void PlaceMarker(int record);
  QString TextAt(const QPoint& pos) const;

  ChartData shown_;
  QCPBars* bars_;
  QCPBars* lowBars_;  // below zero, where many rows share a pixel column
  QCPGraph* line_;
  QWidget* marker_;
  QSharedPointer<QCPAxisTickerText> ticker_;
  std::function<QString(int)> describe_;
  int labelStep_ = 1;
  int marked_ = 0;
  QPoint pressedAt_;
};

}  // namespace vormak
