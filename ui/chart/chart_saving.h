#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vormak {

class StatusReports;
class FileChooser;
class MessageBoxes;
class TrendChart;

// The lines above a saved chart: its title ("VORMAK-1 — Battery Volt (V)"),
// the range in view, and when it was saved.
QStringList ChartTitleLines(const TrendChart& chart, const QString& title);

// Writes the chart with its title lines and axis titles as PNG, SVG or PDF;
// `valueTitle` titles the y axis of a chart of one channel.
std::optional<QString> SaveChartPicture(TrendChart& chart, const QString& path,
                                        const QString& title, const QString& valueTitle);

// File > "Save Chart As…": PNG, SVG or PDF, proposed beside the input and
// named after it and the channel; an existing file is replaced only when
// the user says so.
class ChartSaving {
 public:
  ChartSaving(TrendChart& chart, FileChooser& chooser, MessageBoxes& messages, StatusReports& row,
              QWidget* parent);

  // `name` names the file ("Battery Volt", or a set's name).
  void SaveAs(const QString& currentInput, const QString& dialogFolder, const QString& name,
              const QString& title, const QString& valueTitle);

 private:
  TrendChart& chart_;
  FileChooser& chooser_;
  MessageBoxes& messages_;
  StatusReports& row_;
  QWidget* parent_;
};

}  // namespace vormak
