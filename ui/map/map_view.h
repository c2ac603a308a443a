#pragma once

#include <qcustomplot.h>

#include <vector>

#include "ui/map/coastlines.h"
#include "ui/map/map_data.h"

namespace vormak {

// The world map, equirectangular (longitude across, latitude up): land from
// the shoreline data, a graticule every 30° with its labels, and the track
// of the records given, a point per record coloured by the channel's value
// on a viridis scale with its colour bar, the track's lines broken at the
// 180° meridian and between passes, dashed in Earth's shadow; the station
// marked with its name, the selected record ringed. Per pixel cell the
// newest record's point, as Plot Against reduces; past 20,000 records the
// points alone draw the track.
class MapView : public QCustomPlot {
  Q_OBJECT

 public:
  explicit MapView(const Coastlines& land, QWidget* parent = nullptr);

  void Draw(MapData map);
  const MapData& Shown() const { return shown_; }
  // The points drawn, after the reduction: their records.
  const std::vector<int>& RecordsDrawn() const { return drawn_; }
  // The track's lines as drawn: their points' records, and which are dashed.
  struct Line {
    std::vector<int> records;
    bool dashed = false;
  };
  const std::vector<Line>& LinesDrawn() const { return lines_; }
  // Where a place lies on the widget.
  QPointF PixelOf(double lon, double lat) const;
  // The colour a value of the channel is drawn in.
  QColor ColourOf(double value) const;
  QCPColorScale* ColourBar() const { return colourBar_; }
  // The station's mark and name, and the ring on the selected record, as drawn.
  const QCPGraph* StationMark() const { return station_; }
  const QCPItemText* StationName() const { return stationName_; }
  const QCPGraph* Ring() const { return ring_; }
  // The whole Earth again.
  void ShowWorld();
  // Writes the map as PNG, SVG or PDF, the title lines above it.
  std::optional<QString> SaveAs(const QString& path, const QStringList& titleLines);
  // The points painted again for the map's size and view (done as it is
  // resized, moved or written; a map painted elsewhere asks for it).
  void DrawPoints();
  // The graticule's labels as many as fit apart at the map's size and zoom.
  void FitGraticule();
  // The drawn point nearest a pixel within a few pixels: its record; 0: none.
  int RecordAt(const QPointF& pixel) const;
  // What resting on a record says: its number, reception time, position and value.
  QString Describe(int record) const;

 signals:
  // A click on a record's point.
  void RecordClicked(int record);

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DrawLand();
  void DrawTrack();

  const Coastlines& land_;
  MapData shown_;
  std::vector<int> drawn_;
  std::vector<std::size_t> drawnAt_;  // their places in the track
  std::vector<double> lons_, lats_;   // the track's, as the reduction reads them
  std::vector<Line> lines_;
  std::vector<QCPAbstractPlottable*> trackPlottables_;
  QCPItemPixmap* points_ = nullptr;  // the points, painted for the view
  QCPColorScale* colourBar_ = nullptr;
  mutable QCPColorGradient gradient_;  // its colour lookup is not const
  QCPItemText* stationName_ = nullptr;
  QCPGraph* station_ = nullptr;
  QCPGraph* ring_ = nullptr;
};

// Viridis, perceptually uniform, from its published anchor colours.
QCPColorGradient Viridis();

}  // namespace vormak
