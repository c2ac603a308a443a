// vormak-decoder: the window.

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

#include "ui/chart/chart_without_window.h"
#include "ui/platform/qt_platform_services.h"
#include "ui/report/pass_report.h"
#include "ui/settings/window_arguments.h"
#include "ui/window/main_window.h"

// Answers that need the least come first: a bad command line, help and the version return before
// Qt starts, a report or a chart returns once the QApplication exists, and only then is the window
// built. The exit status is 2 for a command line with an error, 0 for help and version, else
// whatever the report, the chart or the event loop returned.
int main(int argc, char** argv) {
  // Read before the window system is asked for: help, the version and a
  // chart without a window need no display.
  const vormak::WindowArguments arguments =
      vormak::ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!arguments.error.empty()) {
    // One line naming the problem, as GNU tools do; the whole help on asking.
    std::fprintf(stderr, "vormak-decoder: %s\nTry 'vormak-decoder --help'.\n",
                 arguments.error.c_str());
    return 2;
  }
  if (arguments.help) {
    std::fputs(vormak::kWindowUsage, stdout);
    return 0;
  }
  if (arguments.version) {
    std::puts("vormak-decoder " VORMAK_VERSION);
    return 0;
  }
  if (arguments.chart || arguments.passReport) {
    // Qt reads this variable while QApplication is constructed, so it has to be set above that
    // line; later it would have no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // From cron, every line on stderr is mailed: only our own say something.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      // Debug, info and warning messages are dropped. A fatal one still ends the program once the
      // handler returns.
      if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "vormak-decoder: %s\n", message.toLocal8Bit().constData());
      }
    });
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("vormak-decoder");
  QApplication::setApplicationVersion(VORMAK_VERSION);
  QApplication::setDesktopFileName("vormak-decoder");
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // This path includes the application's name, so setApplicationName has to come first.
  const QString settingsFolder =
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (arguments.passReport) {
    return vormak::WritePassReportWithoutWindow(
        *arguments.passReport, arguments.files, arguments.archive,
        QCoreApplication::applicationDirPath(), settingsFolder, stderr);
  }
  if (arguments.chart) {
    return vormak::SaveChartWithoutWindow(*arguments.chart, arguments.files,
                                          QCoreApplication::applicationDirPath(), settingsFolder,
                                          stderr);
  }

  // The environment keeps plain pointers to these services. Declared before the window, they are
  // destroyed after it and stay valid through its destructor.
  vormak::QtFileChooser fileChooser;
  vormak::QtBusyPointer busyPointer;
  vormak::QtMessageBoxes messageBoxes;
  vormak::QtProgramStarter programStarter;
  vormak::QtConnectionChooser connectionChooser;
  vormak::QtArchiveChooser archiveChooser;
  vormak::QtNotifier notifier;
  vormak::WindowEnvironment environment;
  environment.programFolder = QCoreApplication::applicationDirPath();
  environment.fileChooser = &fileChooser;
  environment.busyPointer = &busyPointer;
  environment.messageBoxes = &messageBoxes;
  environment.programStarter = &programStarter;
  environment.connectionChooser = &connectionChooser;
  environment.archiveChooser = &archiveChooser;
  environment.notifier = &notifier;
  environment.settingsFolder = settingsFolder;
  if (arguments.tle) environment.tleFile = QFile::decodeName(arguments.tle->c_str());
  environment.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  environment.picturesFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);

  vormak::MainWindow window(environment);
  // Fitted before show(), so the window first appears at its final size. Without a screen it keeps
  // its own.
  if (const QScreen* screen = window.screen()) window.PlaceOn(screen->availableGeometry());
  window.show();

  QStringList files;
  for (const std::string& file : arguments.files) files << QFile::decodeName(file.c_str());
  // Zero timers fire once exec() below is running, so reading starts with the window already
  // shown. The lambdas may hold main's locals by reference because those outlive exec().
  if (!files.isEmpty()) QTimer::singleShot(0, &window, [&] { window.OpenFiles(files); });
  if (arguments.archive) {
    QTimer::singleShot(0, &window, [&] {
      window.OpenArchive({QFile::decodeName(arguments.archive->c_str()), {}, {}});
    });
  }
  if (arguments.connect) {
    // Without --record, a new recording as the dialog proposes it.
    QTimer::singleShot(0, &window, [&] {
      const QString server = QString::fromStdString(*arguments.connect);
      // The proposed name holds the date and time, so it is asked for only when the connection is
      // made.
      window.Connect({server, arguments.recording ? QFile::decodeName(arguments.recording->c_str())
                                                  : window.ProposedRecording()});
    });
  }
  return QApplication::exec();
}
