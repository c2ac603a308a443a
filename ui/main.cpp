// vormak-decoder: the window.

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

#include "ui/main_window.h"
#include "ui/qt_platform_services.h"
#include "ui/window_arguments.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("vormak-decoder");
  QApplication::setApplicationVersion(VORMAK_VERSION);
  QApplication::setDesktopFileName("vormak-decoder");
  QApplication::setStyle(QStyleFactory::create("Fusion"));

  std::vector<std::string> args;
  for (const QString& arg : QApplication::arguments().mid(1)) {
    args.push_back(QFile::encodeName(arg).toStdString());
  }
  const vormak::WindowArguments arguments = vormak::ParseWindowArguments(args);
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "vormak-decoder: %s\n\n%s", arguments.error.c_str(), vormak::kWindowUsage);
    return 2;
  }

  vormak::QtFileChooser fileChooser;
  vormak::QtBusyPointer busyPointer;
  vormak::QtMessageBoxes messageBoxes;
  vormak::QtProgramStarter programStarter;
  vormak::QtConnectionChooser connectionChooser;
  vormak::WindowEnvironment environment;
  environment.programFolder = QCoreApplication::applicationDirPath();
  environment.fileChooser = &fileChooser;
  environment.busyPointer = &busyPointer;
  environment.messageBoxes = &messageBoxes;
  environment.programStarter = &programStarter;
  environment.connectionChooser = &connectionChooser;
  environment.settingsFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  environment.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  environment.picturesFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);

  vormak::MainWindow window(environment);
  if (const QScreen* screen = window.screen()) window.PlaceOn(screen->availableGeometry());
  window.show();

  QStringList files;
  for (const std::string& file : arguments.files) files << QFile::decodeName(file.c_str());
  if (!files.isEmpty()) QTimer::singleShot(0, &window, [&] { window.OpenFiles(files); });
  if (arguments.connect) {
    // Without --record, a new recording as the dialog proposes it.
    QTimer::singleShot(0, &window, [&] {
      const QString server = QString::fromStdString(*arguments.connect);
      window.Connect({server, arguments.recording ? QFile::decodeName(arguments.recording->c_str())
                                                  : window.ProposedRecording()});
    });
  }
  return QApplication::exec();
}
