/*
 * Paints a plot with centred title lines above it into a PNG, PDF or SVG file, chosen by the
 * ending of the path. The height of the titles is measured with the same fonts that draw them, so
 * the picture is exactly as tall as titles and plot together. TrendChart::SaveAs puts titles on
 * its axes for the picture, passes itself to SavePlotPicture and then refreshes the chart on
 * screen. An empty optional means success; otherwise it holds the reason as text.
 */
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>

#include "ui/chart/chart_style.h"
#include "ui/chart/trend_chart.h"

namespace vormak {
using namespace chart_style;

namespace {

// The title line larger and bold, the others in the chart's font.
struct TitleFonts {
  QFont titleFont;
  QFontMetrics title;
  QFontMetrics line;
};
TitleFonts TitleFontsOf(const QFont& font) {
  QFont titleFont = font;
  titleFont.setPointSizeF(font.pointSizeF() * 1.4);
  titleFont.setBold(true);
  return {titleFont, QFontMetrics(titleFont), QFontMetrics(font)};
}

}  // namespace

int TrendChart::TitleHeight(const QStringList& titleLines) const {
  return PlotTitleHeight(*this, titleLines);
}

// With a title 22 pixels high and other lines of 16, two lines take 16 + 22 + 16 = 54. Without
// lines there is no header at all, not even the margins.
int PlotTitleHeight(const QCustomPlot& plot, const QStringList& titleLines) {
  if (titleLines.isEmpty()) return 0;
  const TitleFonts fonts = TitleFontsOf(plot.font());
  int height = fonts.line.height();  // half a line above and below
  for (qsizetype i = 0; i < titleLines.size(); ++i) {
    height += (i == 0 ? fonts.title : fonts.line).height();
  }
  return height;
}

std::optional<QString> SavePlotPicture(QCustomPlot& plot, const QString& path,
                                       const QStringList& titleLines) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf") {
    return QString("the name ends neither in .png, .svg nor .pdf");
  }
  const TitleFonts fonts = TitleFontsOf(plot.font());
  const int margin = fonts.line.height() / 2;
  const int header = PlotTitleHeight(plot, titleLines);
  const QSize size(plot.width(), plot.height() + header);

  const auto paint = [&](QCPPainter& painter) {
    // A new QImage holds undefined pixels, so the whole area is filled before anything is drawn.
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    int y = margin;
    for (qsizetype i = 0; i < titleLines.size(); ++i) {
      const QFontMetrics& metrics = i == 0 ? fonts.title : fonts.line;
      painter.setFont(i == 0 ? fonts.titleFont : plot.font());
      painter.setPen(Qt::black);
      painter.drawText(QRect(0, y, size.width(), metrics.height()), Qt::AlignHCenter,
                       titleLines[i]);
      y += metrics.height();
    }
    // Moves the origin below the titles; the plot then draws itself from its own 0, 0.
    painter.translate(0, header);
    plot.toPainter(&painter, plot.width(), plot.height());
  };

  bool saved = false;
  if (suffix == "png") {
    QImage picture(size, QImage::Format_ARGB32);
    QCPPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    saved = picture.save(path, "PNG");
  } else if (suffix == "pdf") {
    QPdfWriter pdf(path);
    // At 96 dots per inch one painter unit is one chart pixel. The page is given in points of 1/72
    // inch: 960 pixels make 720 points, which are 960 units again.
    pdf.setResolution(96);
    pdf.setPageSize(
        QPageSize(QSizeF(size.width() * 72.0 / 96, size.height() * 72.0 / 96), QPageSize::Point));
    pdf.setPageMargins(QMarginsF());
    pdf.setTitle(titleLines.value(0, plot.accessibleName()));
    QCPPainter painter;
    saved = painter.begin(&pdf);
    if (saved) {
      // Setting a mode adds it to those already set, so both hold while the plot is drawn.
      painter.setMode(QCPPainter::pmVectorized);
      painter.setMode(QCPPainter::pmNonCosmetic);
      paint(painter);
      saved = painter.end();
    }
  } else {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(titleLines.value(0, plot.accessibleName()));
    QCPPainter painter;
    saved = painter.begin(&svg);
    if (saved) {
      painter.setMode(QCPPainter::pmVectorized);
      paint(painter);
      saved = painter.end();
    }
  }
  // A file that is missing or empty counts as a failure even when the painter reported none.
  saved = saved && QFileInfo(path).size() > 0;
  if (!saved) return QString("the picture could not be written there");
  return std::nullopt;
}

std::optional<QString> TrendChart::SaveAs(const QString& path, const QStringList& titleLines,
                                          const QString& valueTitle) {
  // The axes say what they show; on screen the form's look stays. Several
  // channels' axes are titled on screen already.
  const bool titled = !shown_.overlays.empty() || !Trend();
  xAxis->setLabel(AxisTitle());
  if (!titled) yAxis->setLabel(valueTitle);
  std::optional<QString> failure = SavePlotPicture(*this, path, titleLines);
  if (!titled) yAxis->setLabel(QString());
  // Reached after a failure too, so the screen is refreshed either way.
  UpdateLabels();
  replot();
  // Relies on the wording SavePlotPicture uses for a failed write; the complaint about the ending
  // starts differently and is passed on as it is.
  if (failure && failure->startsWith("the picture"))
    return QString("the chart could not be written there");
  return failure;
}

}  // namespace vormak
