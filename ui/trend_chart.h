#pragma once

#include <qcustomplot.h>

#include <functional>

#include "ui/chart_data.h"

namespace vormak {

// The trend chart: one channel over all records, as bars or as a thick line,
// with the time of day under every `step`-th row. Hovering a row shows what
// the describer says of its record; clicking it asks for that record.
class TrendChart : public QCustomPlot {
  Q_OBJECT

 public:
  explicit TrendChart(QWidget* parent = nullptr);

  void Draw(const ChartData& chart);
  // What the chart was last given.
  const ChartData& Shown() const { return shown_; }
  // The labelled rows of the category axis, 1-based.
  QVector<double> LabelledRows() const;

  // Text for the tool tip of a record (1-based).
  void SetDescriber(std::function<QString(int record)> describe) {
    describe_ = std::move(describe);
  }
  // The record under a point of the widget, or 0.
  int RecordAt(const QPoint& pos) const;

 signals:
  void RecordClicked(int record);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowToolTip(QMouseEvent* event);
  void Click(QMouseEvent* event);
  int AutoStep(int rows) const;

  ChartData shown_;
  QCPBars* bars_;
  QCPGraph* line_;
  QSharedPointer<QCPAxisTickerText> ticker_;
  std::function<QString(int)> describe_;
};

}  // namespace vormak
