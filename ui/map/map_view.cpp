#include "ui/map/map_view.h"

#include <cmath>

#include "ui/chart/reduction.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/qt_text.h"

namespace vormak {
namespace {

constexpr int kShades = 64;
const QColor kLand(222, 214, 190);
const QColor kCoast(150, 140, 120);
const QColor kSea(235, 242, 250);
const QColor kTrack(90, 90, 90);

QString DegreesLabel(double value, bool longitude) {
  const int v = static_cast<int>(std::lround(value));
  if (v == 0) return "0\u00B0";
  const QChar side = longitude ? (v > 0 ? 'E' : 'W') : (v > 0 ? 'N' : 'S');
  return QString("%1\u00B0%2").arg(std::abs(v)).arg(side);
}

QSharedPointer<QCPAxisTickerText> Graticule(bool longitude) {
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  const int limit = longitude ? 180 : 90;
  for (int v = -limit; v <= limit; v += 30) ticker->addTick(v, DegreesLabel(v, longitude));
  return ticker;
}

}  // namespace

QCPColorGradient Viridis() {
  QCPColorGradient gradient;
  gradient.clearColorStops();
  // Viridis at quarters of its range.
  gradient.setColorStopAt(0.0, QColor(0x44, 0x01, 0x54));
  gradient.setColorStopAt(0.25, QColor(0x3b, 0x52, 0x8b));
  gradient.setColorStopAt(0.5, QColor(0x21, 0x91, 0x8c));
  gradient.setColorStopAt(0.75, QColor(0x5e, 0xc9, 0x62));
  gradient.setColorStopAt(1.0, QColor(0xfd, 0xe7, 0x25));
  gradient.setColorInterpolation(QCPColorGradient::ciRGB);
  return gradient;
}

MapView::MapView(const Coastlines& land, QWidget* parent)
    : QCustomPlot(parent), land_(land), gradient_(Viridis()) {
  setObjectName("Map");
  setAccessibleName("Map of the track");
  axisRect()->setBackground(kSea);
  xAxis->setRange(-180, 180);
  yAxis->setRange(-90, 90);
  xAxis->setTicker(Graticule(true));
  yAxis->setTicker(Graticule(false));
  for (QCPAxis* axis : {xAxis, yAxis}) {
    axis->grid()->setPen(QPen(QColor(160, 170, 185), 0, Qt::DotLine));
    axis->grid()->setLayer("axes");  // over the land
  }
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  colourBar_ = new QCPColorScale(this);
  colourBar_->setGradient(gradient_);
  colourBar_->setType(QCPAxis::atRight);
  plotLayout()->addElement(0, 1, colourBar_);
  auto* margins = new QCPMarginGroup(this);
  axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  colourBar_->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  DrawLand();
  for (int i = 0; i < kShades; ++i) {
    QCPGraph* shade = addGraph();
    shade->setLineStyle(QCPGraph::lsNone);
    shade->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDisc, gradient_.color(i, QCPRange(0, kShades - 1)), 5));
    shades_.push_back(shade);
  }
  station_ = addGraph();
  station_->setLineStyle(QCPGraph::lsNone);
  station_->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(Qt::red, 2), QBrush(Qt::white), 11));
  stationName_ = new QCPItemText(this);
  stationName_->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
  stationName_->setColor(Qt::darkRed);
  stationName_->setVisible(false);
  ring_ = addGraph();
  ring_->setLineStyle(QCPGraph::lsNone);
  ring_->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::red, 2), QBrush(Qt::NoBrush), 13));
  connect(this, &QCustomPlot::mouseDoubleClick, this, [this] { ShowWorld(); });
}

void MapView::DrawLand() {
  for (const GeoRing& ring : land_.rings) {
    auto* curve = new QCPCurve(xAxis, yAxis);
    curve->setLayer("background");
    QVector<double> lon, lat;
    lon.reserve(static_cast<qsizetype>(ring.size()));
    lat.reserve(static_cast<qsizetype>(ring.size()));
    for (const GeoPoint& p : ring) {
      lon << p.lon;
      lat << p.lat;
    }
    curve->setData(lon, lat);
    curve->setPen(QPen(kCoast, 0.8));
    curve->setBrush(kLand);
    curve->setSelectable(QCP::stNone);
  }
}

void MapView::ShowWorld() {
  xAxis->setRange(-180, 180);
  yAxis->setRange(-90, 90);
  replot();
}

QPointF MapView::PixelOf(double lon, double lat) const {
  return {xAxis->coordToPixel(lon), yAxis->coordToPixel(lat)};
}

QColor MapView::ColourOf(double value) const {
  if (!shown_.valueRange || std::isnan(value)) return Qt::gray;
  const auto [low, high] = *shown_.valueRange;
  const double at = high > low ? (value - low) / (high - low) : 0.5;
  return gradient_.color(at, QCPRange(0, 1));
}

void MapView::Draw(MapData map) {
  shown_ = std::move(map);
  DrawTrack();
  const QString caption = FromBytes(shown_.caption);
  const QString unit = FromBytes(shown_.unit);
  colourBar_->axis()->setLabel(unit.isEmpty() ? caption : caption + " (" + unit + ")");
  if (shown_.valueRange) {
    const auto [low, high] = *shown_.valueRange;
    colourBar_->setDataRange(high > low ? QCPRange(low, high) : QCPRange(low - 0.5, low + 0.5));
  }
  station_->data()->clear();
  stationName_->setVisible(shown_.station.has_value());
  if (shown_.station) {
    station_->addData(shown_.station->longitude, shown_.station->latitude);
    stationName_->position->setCoords(shown_.station->longitude + 2, shown_.station->latitude + 1);
    stationName_->setText(FromBytes(shown_.stationName));
  }
  ring_->data()->clear();
  for (const TrackPoint& p : shown_.track) {
    if (p.record == shown_.selected) ring_->addData(p.lon, p.lat);
  }
  replot();
}

void MapView::DrawTrack() {
  // The axes' size as it will be drawn, also before the map was shown.
  if (viewport() != rect()) setViewport(rect());
  updateLayout();
  for (QCPAbstractPlottable* plottable : trackPlottables_) removePlottable(plottable);
  trackPlottables_.clear();
  lines_.clear();
  for (const TrackSegment& segment : TrackSegments(shown_.track)) {
    if (segment.points.size() < 2) continue;
    auto* curve = new QCPCurve(xAxis, yAxis);
    QVector<double> lon, lat;
    Line line;
    line.dashed = segment.eclipse;
    for (const TrackPoint& p : segment.points) {
      lon << p.lon;
      lat << p.lat;
      line.records.push_back(p.record);
    }
    curve->setData(lon, lat);
    curve->setPen(QPen(kTrack, 1.2, segment.eclipse ? Qt::DashLine : Qt::SolidLine));
    curve->setSelectable(QCP::stNone);
    trackPlottables_.push_back(curve);
    lines_.push_back(std::move(line));
  }
  // A point per pixel cell, the newest record's, over the whole Earth.
  std::vector<double> lon, lat;
  lon.reserve(shown_.track.size());
  lat.reserve(shown_.track.size());
  for (const TrackPoint& p : shown_.track) {
    lon.push_back(p.lon);
    lat.push_back(p.lat);
  }
  const int columns = std::max(1, axisRect()->width());
  const int rows = std::max(1, axisRect()->height());
  const std::vector<CellPoint> cells = ReduceToCells(lon, lat, -180, 180, -90, 90, columns, rows);
  for (QCPGraph* shade : shades_) shade->data()->clear();
  drawn_.clear();
  for (const CellPoint& cell : cells) {
    const auto i = static_cast<std::size_t>(cell.record - 1);
    const double value = shown_.values[i];
    drawn_.push_back(shown_.track[i].record);
    int shade = kShades / 2;
    if (shown_.valueRange && !std::isnan(value)) {
      const auto [low, high] = *shown_.valueRange;
      const double at = high > low ? (value - low) / (high - low) : 0.5;
      shade = std::clamp(static_cast<int>(std::lround(at * (kShades - 1))), 0, kShades - 1);
    }
    shades_[static_cast<std::size_t>(shade)]->addData(cell.x, cell.y);
  }
}

std::optional<QString> MapView::SaveAs(const QString& path, const QStringList& titleLines) {
  return SavePlotPicture(*this, path, titleLines);
}

}  // namespace vormak
