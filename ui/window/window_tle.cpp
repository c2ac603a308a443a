// "Update TLE": the satellite's current element set fetched on a thread of
// its own and appended to TLE_FILE when its epoch is new there; the orbit
// read again.

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <thread>

#include "decoding/reception_time.h"
#include "export/atomic_write.h"
#include "network/http_session.h"
#include "orbit/tle_update.h"
#include "ui/common/derived_files.h"
#include "ui/common/qt_text.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/main_window.h"

namespace vormak {
namespace {

constexpr std::int64_t kOldMillis = 3LL * 86400 * 1000;

// What a fetch came to, for the window's thread.
struct TleFetched {
  std::optional<std::string> text;  // the file's new text
  std::string said;
  bool problem = false;
};

TleFetched FetchAndAdd(const std::string& path, const std::string& url, std::int64_t norad) {
  TleFetched result;
  std::string current;
  if (QFile file(FromPath(path)); file.open(QIODevice::ReadOnly)) {
    current = file.readAll().toStdString();
  }
  HttpSession session;
  HttpRequest request;
  request.url = url;
  request.headers = {"Accept: text/plain"};
  request.timeoutSeconds = 30;
  const HttpAnswer answer = session.Perform(request);
  if (answer.status != 200) {
    result.said = "Cannot update the TLE from " + url + ": " +
                  (answer.status == 0 ? answer.failure
                                      : "the server answered " + std::to_string(answer.status));
    result.problem = true;
    return result;
  }
  const TleAddition addition = AddCurrentSet(current, answer.body, norad);
  if (!addition.set) {
    result.said = path + " is unchanged: " + addition.refused;
    result.problem = true;
    return result;
  }
  const std::string epoch = FormatUnixSecondsUtc(addition.set->epochMillis / 1000) + " UTC";
  if (!addition.added) {
    result.said = path + ": the set of " + epoch + " is there already";
    return result;
  }
  result.text = addition.text;
  result.said = path + ": the set of " + epoch + " added";
  return result;
}

}  // namespace

bool MainWindow::OrbitIsOld() const {
  const Orbit* orbit = derived_->OrbitOf();
  if (orbit == nullptr) return false;
  return QDateTime::currentMSecsSinceEpoch() - orbit->Sets().back().epochMillis > kOldMillis;
}

void MainWindow::FetchCurrentSet(bool quiet) {
  const WindowSettings& settings = settings_->Get();
  const std::optional<std::int64_t> norad = settings_->NoradId();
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
  const std::string path = settings.tleFile;
  const std::string url =
      TleUrlFor(settings.tleUrl.empty() ? kCelestrakTleUrl : settings.tleUrl, *norad);
  if (!quiet) row_->ShowProgress(FromBytes("Fetching the current set from " + url + "\u2026"));
  QPointer<MainWindow> window(this);
  std::thread([window, path, url, number = *norad, say] {
    TleFetched fetched = FetchAndAdd(path, url, number);
    QMetaObject::invokeMethod(
        window.data(),
        [window, path, fetched = std::move(fetched), say] {
          if (!window) return;
          TleFetched result = fetched;
          if (result.text) {
            if (WriteFailure failure = WriteFileAtomically(path, *result.text)) {
              result.said = WriteFailureText(path, *failure);
              result.problem = true;
            } else if (const std::optional<QString> problem = window->derived_->ReloadOrbit()) {
              result.said += "; " + ToPath(*problem);
              result.problem = true;
            } else {
              window->DrawChart(window->selectedChannel_);
              window->ShowPosition();
            }
          }
          say(FromPath(result.said), result.problem);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace vormak
