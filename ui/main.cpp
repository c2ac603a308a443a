// vormak-decoder: the window.

#include <QApplication>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#include "ui/main_window.h"
#include "ui/qt_platform_services.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("vormak-decoder");
  QApplication::setApplicationVersion(VORMAK_VERSION);
  QApplication::setDesktopFileName("vormak-decoder");
  QApplication::setStyle(QStyleFactory::create("Fusion"));

  vormak::QtFileChooser fileChooser;
  vormak::QtBusyPointer busyPointer;
  vormak::QtMessageBoxes messageBoxes;
  vormak::QtProgramStarter programStarter;
  vormak::WindowEnvironment environment;
  environment.programFolder = QCoreApplication::applicationDirPath();
  environment.fileChooser = &fileChooser;
  environment.busyPointer = &busyPointer;
  environment.messageBoxes = &messageBoxes;
  environment.programStarter = &programStarter;

  vormak::MainWindow window(environment);
  window.adjustSize();
  if (const QScreen* screen = window.screen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();

  const QStringList files = QApplication::arguments().mid(1);
  if (!files.isEmpty()) QTimer::singleShot(0, &window, [&] { window.OpenFiles(files); });
  return QApplication::exec();
}
