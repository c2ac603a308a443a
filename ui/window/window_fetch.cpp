// "Fetch from SatNOGS DB…": the fetch runs on a thread of its own with its
// own connection to the archive, the window answering meanwhile.

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <atomic>
#include <chrono>
#include <thread>

#include "decoding/reception_time.h"
#include "satnogs/db_fetch.h"
#include "satnogs/network_settings.h"
#include "ui/common/qt_text.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"
#include "ui/window/window_archive.h"

namespace vormak {
namespace {

constexpr int kSteps = 1000;

// How much of the range, newest first, is fetched.
int StepsDone(const FetchOutcome& outcome, const FetchRange& range) {
  if (!outcome.reached || range.to <= range.from) return 0;
  const double done = static_cast<double>(range.to - *outcome.reached / 1000) /
                      static_cast<double>(range.to - range.from);
  return static_cast<int>(std::clamp(done, 0.0, 1.0) * kSteps);
}

std::optional<std::string> Text(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional(ToBytes(text));
}

}  // namespace

void WindowArchive::FetchChosen(const BeaconDecoder& decoder) {
  const WindowSettings& settings = services_.settings->Get();
  const std::optional<std::int64_t> norad = ParseNoradId(settings.noradId);
  if (!norad) {
    services_.row->SayProblem(
        settings.noradId.empty()
            ? QString("To fetch from SatNOGS DB, set NORAD_ID in conf.ini: the satellite's "
                      "catalogue number")
            : "NORAD_ID in conf.ini is no catalogue number: " + FromBytes(settings.noradId));
    return;
  }
  const std::string url = settings.satnogsDbUrl.empty() ? kSatnogsDbUrl : settings.satnogsDbUrl;
  if (!IsWebUrl(url)) {
    services_.row->SayProblem(
        "SATNOGS_DB_URL in conf.ini needs an http:// or https:// URL without a user or password");
    return;
  }
  const std::string tokenFile = DefaultTokenFile();
  const std::optional<std::string> token = SatnogsDbToken(tokenFile);
  if (!token) {
    services_.row->SayProblem(
        "No SatNOGS DB API token: set SATNOGS_DB_TOKEN, or put it on the "
        "first line of " +
        FromPath(tokenFile));
    return;
  }
  ArchiveRequest proposed{IsOpen() ? FromPath(name_) : FromPath(settings.archive), {}, {}};
  std::optional<ArchiveRequest> chosen;
  std::optional<RangeResult> times;
  services_.chooser->ChooseFetch(
      services_.parent, proposed, [&](const ArchiveRequest& request) -> std::optional<QString> {
        const std::string name = ToPath(request.archive);
        if (const std::optional<std::string> problem = Archive::NameProblem(name)) {
          return FromPath(*problem);
        }
        RangeResult range = ArchiveRangeOf(Text(request.from), Text(request.to), std::nullopt);
        if (!range.error.empty()) {
          return FromBytes(range.error).replace("--from", "From").replace("--to", "To");
        }
        try {
          Archive::Open(name, ArchiveAccess::Write);  // there, and ours to write
        } catch (const ArchiveError& error) {
          return request.archive + ": " + FromBytes(error.what());
        }
        chosen = request;
        times = std::move(range);
        return std::nullopt;
      });
  if (!chosen) return;

  const std::string name = ToPath(chosen->archive);
  const SatnogsDb db{url, *norad, *token};
  const MissionBeacons mission = services_.settings->Mission();
  QProgressDialog progress("Fetching from SatNOGS DB\u2026", "Cancel", 0, kSteps, services_.parent);
  progress.setObjectName("FetchProgress");
  progress.setWindowTitle("Fetch from SatNOGS DB");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setValue(0);
  std::atomic<bool> cancel = false;
  QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
    cancel = true;
    progress.setLabelText("Stopping: the pages fetched so far stay in the archive\u2026");
  });

  QEventLoop loop;
  FetchRange range;
  FetchOutcome outcome;
  std::optional<std::string> failure;
  BottomRow* row = services_.row;
  std::thread worker([&] {
    FetchHooks hooks;
    hooks.cancel = &cancel;
    hooks.say = [&](const std::string& text) {
      QMetaObject::invokeMethod(
          row, [row, text] { row->Log(FromBytes(text), false); }, Qt::QueuedConnection);
    };
    hooks.wait = [&](double seconds) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      while (!cancel && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return !cancel.load();
    };
    hooks.progress = [&](const FetchOutcome& so) {
      const int steps = StepsDone(so, range);
      const QString text =
          QString("Fetching from SatNOGS DB: %1 frames").arg(so.frames) +
          (so.reached ? ", back to " + FromBytes(FormatUnixSecondsUtc(*so.reached / 1000)) : "");
      QMetaObject::invokeMethod(
          &progress,
          [&progress, &cancel, steps, text] {
            progress.setValue(steps);
            if (!cancel) progress.setLabelText(text);
          },
          Qt::QueuedConnection);
    };
    try {
      std::unique_ptr<Archive> archive = Archive::Open(name, ArchiveAccess::Write);
      range = RangeToFetch(*archive, db, times->range.from, times->range.to,
                           std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count());
      outcome = FetchIntoArchive(*archive, db, range, mission, hooks);
    } catch (const ArchiveError& error) {
      failure = error.what();
    }
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  progress.close();

  QStringList said;
  if (failure) {
    services_.row->SayProblem(chosen->archive + ": " + FromBytes(*failure));
    return;
  }
  if (!outcome.complete) {
    said << (cancel ? QString("Fetch from SatNOGS DB cancelled") : FromBytes(outcome.failure))
         << FromBytes(FetchReachText(outcome, range));
  } else {
    said << FromBytes(FetchSummaryText(outcome, mission));
  }
  if (outcome.notBeacons > 0) {
    said << QString("%1 %2 not %3beacons")
                .arg(outcome.notBeacons)
                .arg(outcome.notBeacons == 1 ? "frame was" : "frames were")
                .arg(mission.TakesEvery() ? QString() : FromBytes(mission.Id()) + " ");
  }
  // The archive's range of the fetch, with what came.
  const ArchiveRequest shown{chosen->archive, FromBytes(FormatUnixSecondsUtc(range.from)),
                             FromBytes(FormatUnixSecondsUtc(range.to))};
  const std::optional<QString> problem = LoadRange(shown, decoder);
  const bool trouble = !outcome.complete && !cancel;
  const QString text = said.join("; ");
  if (trouble) {
    services_.row->SayProblem(text);
  } else {
    services_.row->Log(text, false);
    services_.row->SetStatus(text + "; " + (problem ? *problem : services_.row->Status()));
  }
}

}  // namespace vormak
