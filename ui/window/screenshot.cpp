/*
 * Takes a picture of the window's form, saves it as a BMP and has an external program convert it
 * to PNG. Take does the grab and the save before it returns; the conversion runs on its own and
 * reports through a callback. Results and failures go to the bottom row, except a missing
 * converter, which gets a message box. The object reads its setup again in that callback, so what
 * the setup points to must still exist then.
 */
#include "ui/window/screenshot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "export/atomic_write.h"
#include "ui/common/qt_text.h"
#include "ui/platform/platform_services.h"
#include "ui/window/bottom_row.h"
#include "ui/window/screenshot_paths.h"

namespace vormak {

Screenshot::Screenshot(Setup setup, QObject* parent) : QObject(parent), setup_(setup) {}

void Screenshot::Take(const QString& imagePath, const QString& currentInput) {
  BottomRow& row = *setup_.row;
  QPushButton* button = row.ScreenshotButton();
  // The style box and the button are hidden for the grab and must be shown again on every way out.
  setup_.styleBox->hide();
  button->hide();
  row.StatusLine()->deselect();       // the status line as it reads, not highlighted
  QCoreApplication::processEvents();  // the window shows itself without them
  const QImage picture = setup_.form->grab().toImage();

  const std::string bitmap = BitmapPathFor(ToPath(imagePath), ToPath(currentInput));
  // Only the default pictures folder is created when missing, and it is recognised by its exact
  // text with the slash at the end.
  if (imagePath == setup_.picturesFolder + "/") QDir().mkpath(imagePath);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  WriteFailure failure;
  // Encoded in memory first, so a picture that cannot be encoded leaves no file behind.
  if (!picture.save(&buffer, "BMP")) failure = "the picture could not be encoded";
  if (!failure)
    failure = WriteFileAtomically(
        bitmap, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // Before the failure check, so that a failed save does not leave the two hidden.
  setup_.styleBox->show();
  button->show();
  if (failure) {
    row.SayProblem(FromPath(WriteFailureText(bitmap, *failure)));
    return;
  }
  row.SetStatus(FromPath(bitmap) + " saved");

  QStringList arguments;
  for (const std::string& argument : ConverterArguments(bitmap)) arguments << FromPath(argument);
  // Converted only once the converter says so and the PNG is there; the
  // window goes on meanwhile.
  const QString bitmapPath = FromPath(bitmap);
  const QString png = FromPath(PngPathFor(bitmap));
  QWidget* window = setup_.form->window();
  setup_.programStarter->Start(
      kConverterProgram, arguments, this, [this, window, bitmapPath, png](const ProgramEnd& end) {
        BottomRow& status = *setup_.row;
        // A missing program is settled first. An empty exitStatus means a crash and does not equal
        // 0, so it falls to the last branch, where it is tested before being read: status 2 gives
        // "exit 2".
        if (end.notFound) {
          setup_.messageBoxes->Inform(window, "Error", "nconvert not found");
        } else if (end.exitStatus == 0 && QFileInfo::exists(png)) {
          status.SetStatus(png + " converted and saved");
        } else {
          status.SayProblem(bitmapPath + " could not be converted: " +
                            (!end.exitStatus        ? QString("the converter crashed")
                             : *end.exitStatus != 0 ? QString("exit %1").arg(*end.exitStatus)
                                                    : QString("exit 0, but no PNG was written")));
        }
      });
}

}  // namespace vormak
