/*
 * Builds a fixed-size about box from labels placed at absolute positions, and keeps it to one open
 * instance. AddLabel() places each text in twips turned to pixels by Px(), while Font() and
 * SetTextColor() change single labels afterwards. ShowOne() works on a pointer held by its caller,
 * which turns null by itself when the closed dialog is deleted.
 */
#include "ui/dialogs/info_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

#include "ui/common/window_layout.h"

namespace vormak {
namespace {

using layout::Px;

constexpr const char* kVersion = "0.2";
constexpr const char* kReleaseDate = "09 Jan 2019";

// Positions and sizes in twips; some labels are wider than the classic
// layout had them, so that their texts fit in the platform's fonts.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                 int h) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(Px(x), Px(y), Px(w), Px(h));
  // Shown as it stands: without this, a text that looks like markup would be taken as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QFont Font(double points, bool bold = false, bool underline = false) {
  // Starts from the application's font, so only size, weight and underline differ from the other
  // texts.
  QFont font = QApplication::font();
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

void SetTextColor(QWidget* widget, const QColor& color) {
  // palette() gives a copy to change, which has to be set again; the other colours stay as they
  // were.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

}  // namespace

QString VersionLine() { return QString("Version ") + kVersion + "    (" + kReleaseDate + ")"; }

InfoDialog::InfoDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("Info");
  setWindowTitle("Info");
  setModal(false);
  // No layout manager moves the labels, so the size is fixed to fit the positions below.
  setFixedSize(Px(8595), Px(4680));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);
  setAutoFillBackground(true);

  AddLabel(this, "Title", "VORMAK-1 Telemetry Decoder", 120, 120, 4200, 375)->setFont(Font(13.5));
  AddLabel(this, "Team", "by the QX9ZZ decoder team", 120, 600, 4100, 255);
  AddLabel(this, "Dedication", "for all who listen to VORMAK-1", 120, 840, 4100, 255);
  QLabel* call = AddLabel(this, "Callsign", "QX9ZZ", 120, 1080, 735, 255);
  call->setFont(Font(8.25, true));

  auto* frame = new QGroupBox(this);
  frame->setObjectName("VersionFrame");
  frame->setGeometry(Px(120), Px(1440), Px(3375), Px(615));
  // A child of the frame, so its position counts from the frame's corner: 120, 240 here lies at
  // 240, 1680 in the dialog.
  QLabel* version = AddLabel(frame, "Version", VersionLine(), 120, 240, 3135, 255);
  version->setAlignment(Qt::AlignCenter);

  AddLabel(this, "HomepageCaption", "Homepage:", 120, 2280, 960, 255);
  QLabel* web = AddLabel(this, "Homepage", "vormak.example.org", 1200, 2280, 3000, 255);
  web->setFont(Font(8.25, false, true));
  SetTextColor(web, Qt::blue);
  AddLabel(this, "MailCaption", "e-mail:", 120, 2520, 615, 255);
  QLabel* mail = AddLabel(this, "Mail", "decoder@example.org", 1200, 2520, 3000, 255);
  mail->setFont(Font(8.25, false, true));
  SetTextColor(mail, Qt::blue);

  QLabel* picture = AddLabel(this, "Picture", QString(), 4320, 120, 4170, 3075);
  // Rendered at the label's own size, so the label must have its geometry before this.
  picture->setPixmap(QIcon(":/icons/about-picture.svg").pixmap(picture->size()));

  QLabel* disclaimer = AddLabel(
      this, "Disclaimer",
      "This program is offered as it is, without any warranty. It decodes what was received; "
      "a damaged frame gives damaged values. Check before you rely on a value, and report "
      "faults to the address above.",
      120, 3360, 8415, 1215);
  disclaimer->setWordWrap(true);
  disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont arial = Font(8.25);
  // The families are tried in this order; the application's own comes last, for systems with
  // neither of the others.
  arial.setFamilies({"Arial", "Liberation Sans", QApplication::font().family()});
  disclaimer->setFont(arial);
  SetTextColor(disclaimer, QColor(128, 128, 128));
}

// WA_DeleteOnClose deletes the dialog when it is closed, and the QPointer then reads as null, so
// the next call makes a new one. While it is open, the same one is shown again. The parent must
// not be null when a dialog is made, since its icon is taken.
void InfoDialog::ShowOne(QPointer<QDialog>& shown, QWidget* parent) {
  if (!shown) {
    shown = new InfoDialog(parent);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setWindowIcon(parent->windowIcon());
  }
  shown->show();
  // One already open may lie behind other windows, where show() alone would leave it.
  shown->raise();
  shown->activateWindow();
}

}  // namespace vormak
