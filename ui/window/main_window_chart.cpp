// The chart's commands: channels on and off, sets, one channel against
// another, passes compared.

#include <QApplication>

#include "ui/chart/chart_frame.h"
#include "ui/chart/trend_chart.h"
#include "ui/common/qt_text.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/channel_grid.h"
#include "ui/window/main_window.h"
#include "ui/window/window_menus.h"

namespace vormak {

// A plain click selects the channel. With Ctrl held only the set of drawn channels changes and
// selectedChannel_ keeps its value, so the grid's check is put back on the selected channel before
// the clicked one is toggled.
void MainWindow::ChannelClicked(int channel) {
  // Ctrl+click, or Ctrl+Space on the button: onto the chart or off it; the
  // selection stays.
  if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
    grid_->CheckOption(selectedChannel_);
    ToggleChartChannel(channel);
    return;
  }
  SelectChannel(channel);
}

const std::vector<int>& MainWindow::ChartChannels() const { return chartFrame_->Channels(); }

// Adds the channel if it is not on the chart and takes it off if it is; a channel the table lacks
// is ignored. The add and remove commands both end here. On a refusal it returns without drawing,
// because DrawChart clears the reply and would wipe the reason just shown.
void MainWindow::ToggleChartChannel(int channel) {
  if (!chartFrame_->Table().Has(channel)) return;
  chartFrame_->ShowTrend();
  if (const std::string refusal = chartFrame_->ToggleChannel(channel); !refusal.empty()) {
    row_->Reply(FromBytes(refusal), true);
    return;
  }
  DrawChart(selectedChannel_);
}

// Offers only channels not yet drawn, so toggling the chosen one can only mean adding it. The
// dialog answers with a row, not a channel, and offered turns it back: with five channels and 1
// and 3 drawn, offered is {0, 2, 4}, so row 1 means channel 2.
void MainWindow::AddChartChannel() {
  QStringList items;
  std::vector<int> offered;
  const std::vector<int>& on = chartFrame_->Channels();
  for (int ch = 0; ch < chartFrame_->Table().Count(); ++ch) {
    if (std::find(on.begin(), on.end(), ch) != on.end()) continue;
    items << CaptionWithUnitOf(ch);
    offered.push_back(ch);
  }
  const std::optional<int> chosen = environment_.messageBoxes->ChooseItem(
      this, "Add Channel", "Channel to draw with " + CaptionOf(selectedChannel_) + ":", items);
  if (chosen) ToggleChartChannel(offered[static_cast<std::size_t>(*chosen)]);
}

void MainWindow::RemoveChartChannel() {
  const std::vector<int>& on = chartFrame_->Channels();
  // The first channel of the list is never offered for removal, so at least two are needed before
  // there is anything to choose.
  if (on.size() < 2) {
    row_->Reply(CaptionOf(selectedChannel_) + " is the chart's only channel", false);
    return;
  }
  QStringList items;
  for (std::size_t i = 1; i < on.size(); ++i) items << CaptionWithUnitOf(on[i]);
  const std::optional<int> chosen =
      environment_.messageBoxes->ChooseItem(this, "Remove Channel", "Channel to take off:", items);
  // The list began at index 1, hence the + 1. With {4, 7, 9} drawn the rows are 7 and 9, and row 1
  // gives on[2], channel 9. It is on the chart, so the toggle takes it off.
  if (chosen) ToggleChartChannel(on[static_cast<std::size_t>(*chosen) + 1]);
}

void MainWindow::ShowOneChannel() {
  chartFrame_->ShowTrend();
  chartFrame_->SetChannels({selectedChannel_});
  DrawChart(selectedChannel_);
}

void MainWindow::ShowChartSet(const ChartSet& set) {
  // The channels are tried before anything else changes: a refused set returns here with the
  // chart's kind, its set name and the selection untouched.
  if (const std::string refusal = chartFrame_->SetChannels(set.channels); !refusal.empty()) {
    row_->Reply(QString::fromStdString(set.name) + ": " + FromBytes(refusal), true);
    return;
  }
  chartFrame_->ShowTrend();
  chartFrame_->NameSet(set.name);
  grid_->CheckOption(set.channels.front());
  // The set's first channel becomes the selected one, and SelectChannel also draws the chart.
  // front() needs a set with at least one channel.
  SelectChannel(set.channels.front());
}

// Rebuilds the whole menu from the settings, so it has to run again after each change to the
// user's sets, as saving and deleting do.
void MainWindow::FillChartSets() {
  QMenu* menu = menus_->ChartSets();
  menu->clear();
  const std::vector<ChartSet> user = settings_->ChartSets(chartFrame_->Table());
  const std::vector<ChartSet> all = AllChartSets(user);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Each action captures its own copy of the set, since the vector is gone by the time the user
    // picks one.
    const ChartSet set = all[i];
    QAction* action =
        menu->addAction(QString::fromStdString(set.name), this, [this, set] { ShowChartSet(set); });
    action->setObjectName(QString("MnuChartSet_%1").arg(i + 1));
  }
}

void MainWindow::SaveChartSet() {
  const std::optional<QString> name =
      environment_.messageBoxes->AskText(this, "Save Set As", "Name of the chart's set:");
  if (!name || name->trimmed().isEmpty()) return;
  // The name is trimmed, then cut to 60 characters, and colons become spaces: " Bus:A " is kept as
  // "Bus A".
  ChartSet set{name->trimmed().left(60).toStdString(), chartFrame_->Channels()};
  // A name holds no separator of the line it is kept in.
  std::replace(set.name.begin(), set.name.end(), ':', ' ');
  std::vector<ChartSet> user = settings_->ChartSets(chartFrame_->Table());
  // Compared after the colons are replaced, so "Bus:A" overwrites a stored "Bus A" instead of
  // adding a second set under the same name.
  const auto same = std::find_if(user.begin(), user.end(),
                                 [&set](const ChartSet& s) { return s.name == set.name; });
  if (same != user.end()) {
    *same = set;
  } else {
    user.push_back(set);
  }
  settings_->RememberChartSets(user);
  FillChartSets();
  row_->SetStatus("chart set \"" + QString::fromStdString(set.name) + "\" saved");
}

void MainWindow::DeleteChartSet() {
  std::vector<ChartSet> user = settings_->ChartSets(chartFrame_->Table());
  if (user.empty()) {
    row_->SetStatus("no chart set of yours to delete: the four that come with the program stay");
    return;
  }
  QStringList items;
  for (const ChartSet& set : user) items << QString::fromStdString(set.name);
  const std::optional<int> chosen =
      environment_.messageBoxes->ChooseItem(this, "Delete Set", "Chart set to delete:", items);
  if (!chosen) return;
  // The name is copied before erase, which moves later sets into this place, because the status
  // text still needs it.
  const std::string name = user[static_cast<std::size_t>(*chosen)].name;
  user.erase(user.begin() + *chosen);
  settings_->RememberChartSets(user);
  FillChartSets();
  row_->SetStatus("chart set \"" + QString::fromStdString(name) + "\" deleted");
}

void MainWindow::PlotAgainst() {
  QStringList items;
  std::vector<int> offered;
  // The selected channel is left out, as it is the one drawn upwards, so rows and channels differ
  // after it: with channel 2 selected, row 2 is channel 3.
  for (int ch = 0; ch < chartFrame_->Table().Count(); ++ch) {
    if (ch == selectedChannel_) continue;
    items << CaptionWithUnitOf(ch);
    offered.push_back(ch);
  }
  const std::optional<int> chosen = environment_.messageBoxes->ChooseItem(
      this, "Plot Against", "Channel across, with " + CaptionOf(selectedChannel_) + " up:", items);
  if (!chosen) return;
  chartFrame_->PlotAgainst(offered[static_cast<std::size_t>(*chosen)]);
  DrawChart(selectedChannel_);
}

void MainWindow::ComparePasses() {
  QStringList items;
  // The rows start at two passes, so row and count differ by 2 in both directions: the default
  // count minus 2 gives its row, and row 1 chosen means three passes.
  for (std::size_t n = 2; n <= kMostComparedPasses; ++n) items << QString::number(n);
  const std::optional<int> chosen = environment_.messageBoxes->ChooseItem(
      this, "Compare Passes", "Passes to compare, the last in view:", items,
      static_cast<int>(kDefaultComparedPasses) - 2);
  if (!chosen) return;
  chartFrame_->ComparePasses(static_cast<std::size_t>(*chosen) + 2, decoder_.TableId());
  DrawChart(selectedChannel_);
  // Looked at after DrawChart, when Shown() tells what was drawn, and replied after it too, since
  // drawing clears the reply.
  if (Chart()->Shown().passes.empty()) {
    row_->Reply("no pass in view: no record has a reception time", false);
  }
}

}  // namespace vormak
