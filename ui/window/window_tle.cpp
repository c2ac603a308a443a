// "Update TLE": the satellite's current element set fetched on a thread of
// its own and appended to TLE_FILE when its epoch is new there; the orbit
// read again.

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <thread>

#include "decoding/reception_time.h"
#include "export/atomic_write.h"
#include "network/tle_fetch.h"
#include "orbit/tle_update.h"
#include "ui/common/derived_files.h"
#include "ui/common/qt_text.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/main_window.h"

namespace vormak {
namespace {

// Three days, 259,200,000 milliseconds.
constexpr std::int64_t kOldMillis = 3LL * 86400 * 1000;

}  // namespace

bool MainWindow::OrbitIsOld() const {
  // Age counts from the epoch of the last set in the list, and exactly three days is not yet old.
  // Without an orbit the answer is false.
  const Orbit* orbit = derived_->OrbitOf();
  if (orbit == nullptr) return false;
  return QDateTime::currentMSecsSinceEpoch() - orbit->Sets().back().epochMillis > kOldMillis;
}

void MainWindow::FetchCurrentSet(bool quiet) {
  const WindowSettings& settings = settings_->Get();
  const std::optional<std::int64_t> norad = settings_->NoradId();
  // A quiet fetch reports to the log only, problems included.
  const auto say = [this, quiet](const QString& text, bool problem) {
    if (quiet) {
      row_->Log(text, problem);
    } else if (problem) {
      row_->SayProblem(text);
    } else {
      row_->SetStatus(text);
    }
  };
  if (settings.tleFile.empty() || !norad) {
    say("To update the TLE, set TLE_FILE and NORAD_ID in conf.ini", true);
    return;
  }
  // The thread gets its own copies, because settings refers to data that belongs to the window.
  const std::string path = settings.tleFile;
  const std::string url =
      TleUrlFor(settings.tleUrl.empty() ? kCelestrakTleUrl : settings.tleUrl, *norad);
  if (!quiet) row_->ShowProgress(FromBytes("Fetching the current set from " + url + "\u2026"));
  QPointer<MainWindow> window(this);
  std::thread([window, path, url, number = *norad, say] {
    // A file that cannot be opened leaves this empty, and the fetch goes ahead.
    std::string current;
    if (QFile file(FromPath(path)); file.open(QIODevice::ReadOnly)) {
      current = file.readAll().toStdString();
    }
    TleFetch fetched = FetchCurrentTle(path, current, url, number);
    // The result is queued to the window's thread, where widgets may be used.
    QMetaObject::invokeMethod(
        window.data(),
        [window, path, fetched = std::move(fetched), say] {
          if (!window) return;
          TleFetch result = fetched;
          // Without a text there is nothing to write, and just the fetch's message is shown. The
          // orbit is reloaded from the file, so the write comes first. A failed write replaces the
          // message; a failed reload is added to it, since the file has been written by then. The
          // chart and position are redrawn only after both succeed.
          if (result.text) {
            if (WriteFailure failure = WriteFileAtomically(path, *result.text)) {
              result.said = WriteFailureText(path, *failure);
              result.failed = true;
            } else if (const std::optional<QString> problem = window->derived_->ReloadOrbit()) {
              result.said += "; " + ToPath(*problem);
              result.failed = true;
            } else {
              window->DrawChart(window->selectedChannel_);
              window->ShowPosition();
            }
          }
          say(FromPath(result.said), result.failed);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace vormak
