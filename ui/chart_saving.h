#pragma once

#include <QString>

class QWidget;

namespace vormak {

class BottomRow;
class FileChooser;
class TrendChart;

// File > "Save Chart As…": PNG, SVG or PDF, named after the input.
class ChartSaving {
 public:
  ChartSaving(TrendChart& chart, FileChooser& chooser, BottomRow& row, QWidget* parent);

  void SaveAs(const QString& currentInput, const QString& dialogFolder);

 private:
  TrendChart& chart_;
  FileChooser& chooser_;
  BottomRow& row_;
  QWidget* parent_;
};

}  // namespace vormak
