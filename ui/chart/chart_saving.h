#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vormak {

class BottomRow;
class FileChooser;
class MessageBoxes;
class TrendChart;

// The lines above a saved chart: title with channel and unit, the range in
// view, and when it was saved.
QStringList ChartTitleLines(const TrendChart& chart, const QString& caption, const QString& unit);

// Writes the chart with its title lines and axis titles as PNG, SVG or PDF.
std::optional<QString> SaveChartPicture(TrendChart& chart, const QString& path,
                                        const QString& caption, const QString& unit);

// File > "Save Chart As…": PNG, SVG or PDF, proposed beside the input and
// named after it and the channel; an existing file is replaced only when
// the user says so.
class ChartSaving {
 public:
  ChartSaving(TrendChart& chart, FileChooser& chooser, MessageBoxes& messages, BottomRow& row,
              QWidget* parent);

  void SaveAs(const QString& currentInput, const QString& dialogFolder, const QString& caption,
              const QString& unit);

 private:
  TrendChart& chart_;
  FileChooser& chooser_;
  MessageBoxes& messages_;
  BottomRow& row_;
  QWidget* parent_;
};

}  // namespace vormak
