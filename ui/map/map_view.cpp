/*
 * Draws the track over a world map, coloured by the channel's value, and finds the record under
 * the pointer. Draw takes the data, rebuilds the track's lines and then its points; a change of
 * range or size repaints the points alone from the same data. The points are one picture, and
 * painting it also notes which track entries were drawn, so that the pointer finds only what can
 * be seen. DrawTrack and DrawPoints do not replot; whoever calls them does so afterwards.
 */
#include "ui/map/map_view.h"

#include <array>
#include <cmath>

#include "decoding/reception_time.h"
#include "ui/chart/reduction.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/qt_text.h"

namespace vormak {
namespace {

// Past this many records the points alone draw the track: a line through
// more than the pixels can show says nothing more and costs the drawing.
constexpr std::size_t kMostLinePoints = 20000;
const QColor kLand(222, 214, 190);
const QColor kCoast(150, 140, 120);
const QColor kSea(235, 242, 250);
const QColor kTrack(90, 90, 90);

// Rounds to whole degrees and puts the sign into the letter: -120 of longitude gives 120°W, -30 of
// latitude 30°S. Zero belongs to neither side and gets no letter.
QString DegreesLabel(double value, bool longitude) {
  const int v = static_cast<int>(std::lround(value));
  if (v == 0) return "0\u00B0";
  const QChar side = longitude ? (v > 0 ? 'E' : 'W') : (v > 0 ? 'N' : 'S');
  return QString("%1\u00B0%2").arg(std::abs(v)).arg(side);
}

// The graticule's lines every 30°, labelled every 30° where the labels fit
// apart, else every 60° or 90°; the poles' lines are the map's edges, left
// unlabelled so that no label meets the other axis's in a corner.
QSharedPointer<QCPAxisTickerText> Graticule(bool longitude, double pixels, int labelPixels) {
  // `pixels` is the length of the whole axis, -limit to limit, at the present zoom. With 360
  // pixels and labels 40 wide, 30° steps leave 30 pixels, less than the 52 wanted, so the step
  // doubles to 60° and fits. Lines without a label keep an empty tick, so the grid stays at 30°.
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  const int limit = longitude ? 180 : 90;
  int every = 30;
  while (every < limit && pixels / (2.0 * limit / every) < labelPixels * 1.3) every *= 2;
  for (int v = -limit; v <= limit; v += 30) {
    const bool labelled = v % every == 0 && (longitude || std::abs(v) != 90);
    ticker->addTick(v, labelled ? DegreesLabel(v, longitude) : QString());
  }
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
  // Between two stops the colours mix linearly in RGB: 0.125 is halfway from the first to the
  // second.
  gradient.setColorInterpolation(QCPColorGradient::ciRGB);
  return gradient;
}

// The order matters: the ranges are set before rangeChanged is connected, and points_ exists by
// then, because DrawPoints writes into it.
MapView::MapView(const Coastlines& land, QWidget* parent)
    : QCustomPlot(parent), land_(land), gradient_(Viridis()) {
  setObjectName("Map");
  setAccessibleName("Map of the track");
  axisRect()->setBackground(kSea);
  xAxis->setRange(-180, 180);
  yAxis->setRange(-90, 90);
  FitGraticule();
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
  // One margin group for both keeps the colour bar's top and bottom level with the map's, whatever
  // room the labels take.
  axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  colourBar_->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  DrawLand();
  points_ = new QCPItemPixmap(this);
  points_->setScaled(true, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  points_->setSelectable(false);
  points_->setClipToAxisRect(true);
  for (QCPAxis* axis : {xAxis, yAxis}) {
    connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { DrawPoints(); });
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
  // Without tracking, moves arrive only while a button is held and the tooltip would not follow
  // the pointer. The focus policy lets the zoom keys arrive after a click or Tab.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
    const int record = RecordAt(event->position());
    setToolTip(record > 0 ? Describe(record) : QString());
  });
  connect(this, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const int record = RecordAt(event->position()); record > 0) emit RecordClicked(record);
  });
}

void MapView::FitGraticule() {
  if (viewport() != rect()) setViewport(rect());
  updateLayout();
  const QFontMetrics metrics(xAxis->tickLabelFont());
  const QRect area = axisRect()->rect();
  // Scales the visible width up to the full 360°: 720 pixels showing 90° make 2880 for the world,
  // or 240 between 30° lines. Longitude labels need their width apart, latitude labels their
  // height.
  xAxis->setTicker(Graticule(true, area.width() * 360.0 / std::max(1.0, xAxis->range().size()),
                             metrics.horizontalAdvance("180\u00B0W")));
  yAxis->setTicker(Graticule(false, area.height() * 180.0 / std::max(1.0, yAxis->range().size()),
                             metrics.height()));
}

// Each ring is a filled curve on the background layer, below the grid and the track. The plot owns
// the curves, so they are not kept here, and they are drawn once for the life of the map.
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

// Each range that changes repaints the points through rangeChanged, so only the replot is left to
// do.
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
  // A range of one value has no width to divide by; it takes the middle of the scale.
  const double at = high > low ? (value - low) / (high - low) : 0.5;
  return gradient_.color(at, QCPRange(0, 1));
}

// Replaces all that is shown. lons_ and lats_ must be filled before DrawTrack, which ends in
// DrawPoints and reads them; drawnAt_ indexes the former track until then.
void MapView::Draw(MapData map) {
  shown_ = std::move(map);
  lons_.clear();
  lats_.clear();
  lons_.reserve(shown_.track.size());
  lats_.reserve(shown_.track.size());
  for (const TrackPoint& p : shown_.track) {
    lons_.push_back(p.lon);
    lats_.push_back(p.lat);
  }
  DrawTrack();
  const QString caption = FromBytes(shown_.caption);
  const QString unit = FromBytes(shown_.unit);
  colourBar_->axis()->setLabel(unit.isEmpty() ? caption : caption + " (" + unit + ")");
  if (shown_.valueRange) {
    const auto [low, high] = *shown_.valueRange;
    // A range of one value is widened by a half either way, 7 to 6.5 and 7.5, so the axis has a
    // length and the value sits mid-scale, where its points take their colour. Without values the
    // bar keeps its last range.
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
    // Records count from 1, so a selection of 0 matches none and leaves no ring.
    if (p.record == shown_.selected) ring_->addData(p.lon, p.lat);
  }
  replot();
}

void MapView::DrawTrack() {
  // The axes' size as it will be drawn, also before the map was shown.
  if (viewport() != rect()) setViewport(rect());
  updateLayout();
  // removePlottable also deletes the curve, so the pointers are dropped right after.
  for (QCPAbstractPlottable* plottable : trackPlottables_) removePlottable(plottable);
  trackPlottables_.clear();
  lines_.clear();
  const std::vector<TrackSegment> segments = shown_.track.size() <= kMostLinePoints
                                                 ? TrackSegments(shown_.track)
                                                 : std::vector<TrackSegment>();
  for (const TrackSegment& segment : segments) {
    // A lone point makes no line, but DrawPoints still shows it.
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
  DrawPoints();
}

void MapView::DrawPoints() {
  // A point per pixel cell of the view, the newest record's, painted into a
  // picture laid over the map: drawn at any number of records in the time
  // of a picture, not a point at a time.
  if (viewport() != rect()) setViewport(rect());
  updateLayout();
  const QRect area = axisRect()->rect();
  const int columns = std::max(1, area.width());
  const int rows = std::max(1, area.height());
  const QCPRange lon = xAxis->range(), lat = yAxis->range();
  // The reduction runs over the visible ranges with a cell per pixel, so zooming in brings out
  // records that shared a cell before.
  const std::vector<CellPoint> cells =
      ReduceToCells(lons_, lats_, lon.lower, lon.upper, lat.lower, lat.upper, columns, rows);
  QImage picture(columns, rows, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  drawn_.clear();
  drawnAt_.clear();
  // The scale's colours looked up once, not per point.
  constexpr int kSteps = 256;
  std::array<QRgb, kSteps> colours{};
  for (int k = 0; k < kSteps; ++k) {
    colours[static_cast<std::size_t>(k)] = gradient_.color(k, QCPRange(0, kSteps - 1));
  }
  const QRgb none = QColor(Qt::gray).rgb();
  const auto [low, high] = shown_.valueRange.value_or(std::pair{0.0, 0.0});
  const auto bits = reinterpret_cast<QRgb*>(picture.bits());
  // Rows are stepped by the image's own line length in pixels, not by its width.
  const qsizetype stride = picture.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  constexpr int kDot = 1;  // pixels either side of the point's own
  drawn_.reserve(cells.size());
  drawnAt_.reserve(cells.size());
  for (const CellPoint& cell : cells) {
    // Here cell.record is the position in lons_ and lats_ counted from 1, not the table's record,
    // which is read from the track entry.
    const auto i = static_cast<std::size_t>(cell.record - 1);
    drawn_.push_back(shown_.track[i].record);
    drawnAt_.push_back(i);
    const double value = shown_.values[i];
    QRgb colour = none;
    if (shown_.valueRange && !std::isnan(value)) {
      // Rounds to the nearest of 256 colours: 6.5 in a range of 6 to 8 is 0.25, hence 63.75 and
      // entry 64.
      const double at = high > low ? (value - low) / (high - low) : 0.5;
      colour = colours[static_cast<std::size_t>(
          std::clamp(static_cast<int>(at * (kSteps - 1) + 0.5), 0, kSteps - 1))];
    }
    const int x = static_cast<int>((cell.x - lon.lower) / lon.size() * columns);
    // Rows count downwards while latitude grows upwards, so it is measured from the top: 45° in
    // 360 rows over -90 to 90 falls on row 90.
    const int y = static_cast<int>((lat.upper - cell.y) / lat.size() * rows);
    // Paints a square of 3 by 3 pixels, cut off at the picture's edges so that no write leaves the
    // buffer.
    for (int py = std::max(0, y - kDot); py <= std::min(rows - 1, y + kDot); ++py) {
      QRgb* line = bits + py * stride;
      for (int px = std::max(0, x - kDot); px <= std::min(columns - 1, x + kDot); ++px) {
        line[px] = colour;
      }
    }
  }
  points_->setPixmap(QPixmap::fromImage(picture));
  // Pinned to the ranges it was painted for, the picture covers the axes exactly; each later
  // change of range needs a new one.
  points_->topLeft->setCoords(lon.lower, lat.upper);
  points_->bottomRight->setCoords(lon.upper, lat.lower);
}

void MapView::changeEvent(QEvent* event) {
  // The axes and the station's name keep the font the map had when they were made.
  if (event->type() == QEvent::FontChange) {
    for (QCPAxis* axis : {xAxis, yAxis, colourBar_->axis()}) {
      axis->setTickLabelFont(font());
      axis->setLabelFont(font());
    }
    stationName_->setFont(font());
    // The label spacing is measured in the new font, so this follows the loop that sets it.
    FitGraticule();
  }
  QCustomPlot::changeEvent(event);
}

// Gives the record drawn nearest to the pixel, or 0 when none lies within reach. Distances are
// compared squared: 3 across and 4 down is 25, within 36. On a tie the later of the drawn points
// wins.
int MapView::RecordAt(const QPointF& pixel) const {
  constexpr double kReach = 6;  // pixels
  int best = 0;
  double nearest = kReach * kReach;
  for (const std::size_t i : drawnAt_) {
    const TrackPoint& p = shown_.track[i];
    const QPointF at = PixelOf(p.lon, p.lat);
    const double d =
        (at.x() - pixel.x()) * (at.x() - pixel.x()) + (at.y() - pixel.y()) * (at.y() - pixel.y());
    if (d <= nearest) {
      nearest = d;
      best = p.record;
    }
  }
  return best;
}

// Searches the track for the record and gives an empty text when it is not there. The sign turns
// into a letter, so a latitude of -33.456 reads 33.46° S.
QString MapView::Describe(int record) const {
  for (std::size_t i = 0; i < shown_.track.size(); ++i) {
    const TrackPoint& p = shown_.track[i];
    if (p.record != record) continue;
    const double v = shown_.values[i];
    const QString unit = FromBytes(shown_.unit);
    return QString("record %1, %2 UTC, %3\u00B0 %4, %5\u00B0 %6, %7 %8")
        .arg(record)
        .arg(FromBytes(FormatUnixSecondsUtc(static_cast<std::int64_t>(p.time))))
        .arg(std::fabs(p.lat), 0, 'f', 2)
        .arg(p.lat >= 0 ? "N" : "S")
        .arg(std::fabs(p.lon), 0, 'f', 2)
        .arg(p.lon >= 0 ? "E" : "W")
        .arg(FromBytes(shown_.caption))
        .arg(std::isnan(v) ? QString("no value")
                           : QString::number(v, 'f', 2) + (unit.isEmpty() ? "" : " " + unit));
  }
  return {};
}

void MapView::resizeEvent(QResizeEvent* event) {
  QCustomPlot::resizeEvent(event);
  // New labels can change the margins and with them the axes' area, so the graticule is settled
  // before the points are painted to that area.
  FitGraticule();
  // The points' picture is as large as the map: painted again for its size.
  DrawPoints();
  replot();
}

void MapView::keyPressEvent(QKeyEvent* event) {
  // "+" and "-" zoom around the pointer where it rests on the map.
  const bool in = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal;
  const bool out = event->key() == Qt::Key_Minus;
  // Keys that do not zoom go on to the base class instead of being swallowed here.
  if (!in && !out) {
    QCustomPlot::keyPressEvent(event);
    return;
  }
  const QPoint pointer = mapFromGlobal(QCursor::pos());
  const QPointF centre = rect().contains(pointer) ? QPointF(pointer) : axisRect()->center();
  const double factor = in ? 0.5 : 2.0;
  // Scaling about the pointer's coordinate keeps that place under it: halving -180 to 180 around
  // 60 gives -60 to 120. Each axis repaints the points as its range changes.
  xAxis->scaleRange(factor, xAxis->pixelToCoord(centre.x()));
  yAxis->scaleRange(factor, yAxis->pixelToCoord(centre.y()));
  replot();
}

// Works on the ranges now in view, so a zoomed map is saved zoomed, and passes on the result of
// SavePlotPicture unchanged.
std::optional<QString> MapView::SaveAs(const QString& path, const QStringList& titleLines) {
  FitGraticule();
  DrawPoints();  // for the size it has now, shown or not
  return SavePlotPicture(*this, path, titleLines);
}

}  // namespace vormak
