// View > "Map": the records in the chart's view on the world map, coloured
// by the selected channel, following the chart, the selector and the
// channel; a click on the map moves the selector.

#include <QDialog>
#include <QFileInfo>
#include <QScreen>
#include <QVBoxLayout>

#include "export/atomic_write.h"
#include "ui/chart/chart_frame.h"
#include "ui/chart/chart_titles.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/derived_files.h"
#include "ui/common/qt_text.h"
#include "ui/common/screen_fit.h"
#include "ui/map/coastlines.h"
#include "ui/map/map_view.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/main_window.h"
#include "ui/window/recent_menu.h"

namespace vormak {

// Opens the map or brings the open one to the front. Without positions in the table it stops
// before anything is created, and a map already open is left as it is.
void MainWindow::ShowMap() {
  if (!HasPositions(chartFrame_->Table())) {
    row_->SayProblem("The map needs the orbit: set TLE_FILE in conf.ini, or start with --tle FILE");
    return;
  }
  if (!mapDialog_) {
    // The coastlines are read at the first opening and kept for later dialogs. A read error is
    // reported, but the map still opens.
    if (!land_) {
      land_ = std::make_unique<Coastlines>(ReadCoastlines());
      if (!land_->error.empty()) row_->SayProblem(FromPath(land_->error));
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName("MapDialog");
    dialog->setWindowTitle("Map");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    map_ = new MapView(*land_, dialog);
    map_->setFont(font());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(map_);
    // As large as it reads well, never larger than the screen it opens on.
    dialog->resize(SizeWithinScreen(*this, {900, 500}));
    connect(map_, &MapView::RecordClicked, this, [this](int record) { MoveSelector(record); });
    // With map_ as the context object, this connection ends when the view is destroyed, so no
    // refresh reaches a deleted map.
    connect(Chart(), &TrendChart::ViewChanged, map_, [this] { RefreshMap(); });
    // The view is a child of the dialog and goes with it; RefreshMap and SaveMapAs both test map_
    // for null.
    connect(dialog, &QObject::destroyed, this, [this] { map_ = nullptr; });
    mapDialog_ = dialog;
  }
  RefreshMap();
  mapDialog_->show();
  mapDialog_->raise();
}

void MainWindow::RefreshMap() {
  if (map_ == nullptr) return;
  const TrendChart::InView view = Chart()->RecordsInView();
  int first = view.first, last = view.last;
  // The view's ends may come in either order, and a 0 at either end stands for the whole table. An
  // input of 7 and 0 is swapped to 0 and 7, then becomes 1 to RecordCount().
  if (first > last) std::swap(first, last);
  if (first == 0) first = 1, last = decoder_.RecordCount();
  MapData shown = BuildMapData(decoder_, chartFrame_->Table(), selectedChannel_, first, last);
  shown.station = settings_->StationPosition();
  shown.stationName = settings_->Get().station;
  shown.selected = decoder_.RecordCount() > 0 ? view_.Selector().Position() : 0;
  map_->Draw(std::move(shown));
}

void MainWindow::SaveMapAs() {
  // What is saved is the drawn view, so the map is opened and refreshed first. map_ is still null
  // if ShowMap refused and no map was open.
  ShowMap();
  if (map_ == nullptr) return;
  const MapData& shown = map_->Shown();
  // A unit V gives " (V)"; a channel without a unit gets no empty brackets in the title.
  const std::string unit = shown.unit.empty() ? std::string() : " (" + shown.unit + ")";
  const QString input =
      currentInput_.isEmpty() ? QString() : QFileInfo(currentInput_).absoluteFilePath();
  const QString proposed = FromPath(
      ChartPathFor(ToPath(input), ToPath(recent_->DialogFolder()), "map " + shown.caption, "png"));
  const std::optional<QString> path = environment_.fileChooser->ChooseSaveFile(
      this, "PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf",
      proposed);
  if (!path) return;
  if (QFileInfo::exists(*path) &&
      !environment_.messageBoxes->Ask(
          this, "Save Map As", QFileInfo(*path).fileName() + " is there already. Replace it?")) {
    return;
  }
  const QStringList titles = {
      QString("VORMAK-1 \u2014 ") + FromBytes(shown.caption + unit) + " by position",
      Chart()->RangeText()};
  // SaveAs returns a text on failure and nothing on success, so a value here means the map was not
  // saved.
  if (const std::optional<QString> failure = map_->SaveAs(*path, titles)) {
    row_->SayProblem(FromPath(WriteFailureText(ToPath(*path), ToPath(*failure))));
  } else {
    row_->SetStatus(FromPath(WrittenText(ToPath(*path))));
  }
}

}  // namespace vormak
