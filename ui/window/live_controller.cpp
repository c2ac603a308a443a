/*
 * Runs one live session at a time, from the chosen server to its end. Connect ends any earlier
 * session, opens the recording, gathers the sinks for alarms, archive, publishing and forwarding,
 * and hands them to a new LiveConnection. Its records come back through RecordAdded and
 * BeaconDropped, which only set a timer, and Refresh then brings the view and status line up to
 * date. End takes everything down in an order that matters, because the connection holds bare
 * pointers to the sinks. Between sessions live_ is null.
 */
#include "ui/window/live_controller.h"

#include <QDateTime>
#include <QFileInfo>

#include "archive/live_archiving.h"
#include "export/kiss_recording.h"
#include "input/open_files.h"
#include "input/server_address.h"
#include "publish/beacon_publishing.h"
#include "publish/curl_client.h"
#include "satnogs/network_settings.h"
#include "ui/common/qt_text.h"
#include "ui/settings/user_settings.h"
#include "ui/settings/window_arguments.h"
#include "ui/window/bottom_row.h"
#include "ui/window/live_connection.h"

namespace vormak {
namespace {

constexpr int kRefreshMs = 100;
constexpr int kArchiveTickMs = 200;   // beacons reach the archive within a second
constexpr int kPublishTickMs = 1000;  // the published count in the status line

std::uint64_t NowMillis() {
  return static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
}
const char* const kDefaultServer = "localhost:8001";

}  // namespace

LiveController::LiveController(BeaconDecoder& decoder, RecordView& view, BottomRow& row,
                               UserSettings& settings, QString documentsFolder, Hooks hooks,
                               QObject* parent)
    : QObject(parent),
      decoder_(decoder),
      view_(view),
      row_(row),
      settings_(settings),
      documentsFolder_(std::move(documentsFolder)),
      hooks_(std::move(hooks)) {
  refresh_.setSingleShot(true);
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, &LiveController::Refresh);
  archiveTick_.setInterval(kArchiveTickMs);
  connect(&archiveTick_, &QTimer::timeout, this, [this] {
    if (archiving_) archiving_->Tick(NowMillis());
  });
  publishTick_.setInterval(kPublishTickMs);
  connect(&publishTick_, &QTimer::timeout, this, [this] {
    if (publisher_) publisher_->Sync();
    ShowStatus();
  });
}

LiveController::~LiveController() = default;

QString LiveController::ProposedRecording() const {
  QString folder = FromPath(settings_.Get().recordingFolder);
  // A remembered folder that has since gone falls back to the documents folder.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = documentsFolder_;
  const QDateTime now = QDateTime::currentDateTime();
  std::tm local{};
  // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  local.tm_year = now.date().year() - 1900;
  local.tm_mon = now.date().month() - 1;
  local.tm_mday = now.date().day();
  local.tm_hour = now.time().hour();
  local.tm_min = now.time().minute();
  local.tm_sec = now.time().second();
  return FromPath(NewRecordingPath(ToPath(folder), local));
}

void LiveController::ChooseAndConnect(ConnectionChooser& chooser, QWidget* parent) {
  const std::string& last = settings_.Get().kissServer;
  const QString server = last.empty() ? kDefaultServer : FromBytes(last);
  const std::optional<ConnectRequest> request =
      chooser.ChooseConnection(parent, {server, ProposedRecording()});
  // A cancelled choice leaves a running session as it is.
  if (request) Connect(*request);
}

void LiveController::Connect(const ConnectRequest& request) {
  const ServerAddressResult server = ParseServerAddress(ToPath(request.server));
  // Checked before End, so a mistyped address does not cost the user the running session.
  if (!server.address) {
    row_.SayProblem(FromPath(server.error));
    return;
  }
  // From here the old session is gone, even if the new recording then cannot be opened.
  End();
  std::unique_ptr<RecordingFile> recording;
  if (!request.recording.isEmpty()) {
    std::string failure;
    recording = RecordingFile::Open(ToPath(request.recording), failure);
    if (!recording) {
      row_.SayProblem(FromPath(WriteFailureText(ToPath(request.recording), failure)));
      return;
    }
    const QString folder = QFileInfo(request.recording).absolutePath();
    // The folder is remembered only once a recording has been opened in it.
    settings_.Edit().recordingFolder = ToPath(folder);
    settings_.Remember({{"RECORDING_FOLDER", ToPath(folder)}});
  }
  settings_.Edit().kissServer = server.address->text;
  settings_.Remember({{"KISS_SERVER", ToPath(request.server)}});

  recording_ = request.recording;
  lastBeaconTime_.clear();
  hooks_.startTable(request.recording);

  std::vector<BeaconSink*> sinks;
  if (hooks_.alarmSink) {
    if (BeaconSink* alarms = hooks_.alarmSink()) sinks.push_back(alarms);
  }
  // Cleared before the archive hook runs, since the hook's failure may set the archive problem
  // anew.
  archiveProblem_.clear();
  lastAlarm_.clear();
  if (hooks_.archiveSink) {
    try {
      archiving_ = hooks_.archiveSink(server.address->text, [this](const std::string& text) {
        // A text with "written again" in it reports recovery and clears the problem; any other
        // text becomes the problem shown in the status line.
        const bool again = text.find("written again") != std::string::npos;
        archiveProblem_ = again ? std::string() : text;
        row_.Log(FromPath(text), !again);
        ShowStatus();
      });
    } catch (const ArchiveError& error) {
      // An archive that cannot be opened does not stop the session: archiving_ stays null, so
      // neither its sink nor its timer joins in.
      archiveProblem_ = error.what();
      row_.Log(FromPath(archiveProblem_), true);
    }
    if (archiving_) {
      sinks.push_back(archiving_.get());
      archiveTick_.start();
    }
  }
  // Publishing and forwarding add their sinks to the lists here, before the connection is built
  // from them.
  StartPublishing(server.address->text, request.recording, sinks);
  std::vector<FrameSink*> frames;
  if (request.forward) StartForwarding(request.recording, frames);
  live_ = std::make_unique<LiveConnection>(*server.address, std::move(recording), decoder_,
                                           static_cast<LiveListener&>(*this), sinks, frames);
  connect(live_.get(), &LiveConnection::StateChanged, this, [this] {
    // The moments a connection is made or lost; the running count is not logged.
    if (live_->Connected()) {
      row_.Log(FromBytes("connected to " + live_->Server().text), false);
    } else {
      // The flag marks trouble: true for a lost or refused connection, false for a plain
      // "connecting to".
      row_.Log(live_->WaitText(), !live_->WaitText().startsWith("connecting to"));
    }
    ShowStatus();
  });
  connect(live_.get(), &LiveConnection::Failed, this, [this](const QString& reason) {
    const QString path = recording_;
    End();
    row_.SayProblem(FromPath(WriteFailureText(ToPath(path), ToPath(reason))));
  });
  hooks_.running(true);
  // Last, because Start emits StateChanged before it returns, and the handlers above must be in
  // place to log the first attempt.
  live_->Start();
}

void LiveController::Disconnect() {
  if (!live_) return;
  // Copied first, since End destroys the connection they come from.
  const std::string server = live_->Server().text;
  const std::uint64_t beacons = live_->Beacons();
  // After a failed recording End has already put the problem in the row, and the status below
  // would replace it.
  if (!End()) return;
  row_.SetStatus(FromBytes("disconnected from " + server + ", " + std::to_string(beacons) +
                           (beacons == 1 ? " beacon" : " beacons")));
}

// True when the recording ended without a failure, and also when no session was running.
bool LiveController::End() {
  if (!live_) return true;
  // The connection stops and goes first, so that nothing feeds the sinks while they are torn down
  // below.
  const WriteFailure failure = live_->Stop();
  live_->disconnect(this);
  live_.reset();
  archiveTick_.stop();
  if (archiving_) archiving_->Finish();
  archiving_.reset();
  publishTick_.stop();
  // Before publisher_, to which this sink holds a reference; forwarding_ goes before forwarder_
  // for the same reason.
  publishing_.reset();
  publisher_.reset();  // the spool synced; what waits goes next session
  if (forwarder_) {
    forwarder_->Stop();  // what waits goes next session
    row_.Log(FromBytes(SidsEndText(forwarder_->Current())), false);
    forwarding_.reset();
    forwarder_.reset();
  }
  hooks_.running(false);
  refresh_.stop();
  // Called directly, as the timer just stopped may have had records waiting to be shown. With
  // live_ already null it leaves the status line alone.
  Refresh();
  if (failure) row_.SayProblem(FromPath(WriteFailureText(ToPath(recording_), *failure)));
  return !failure;
}

void LiveController::RecordAdded(const BeaconRecord& record) {
  lastBeaconTime_ = record.RxTime;
  if (hooks_.recordAdded) {
    if (QString alarm = hooks_.recordAdded(decoder_.RecordCount()); !alarm.isEmpty()) {
      row_.Log(alarm, true);
      // Stays in the status line until another alarm replaces it or a new session starts.
      lastAlarm_ = std::move(alarm);
    }
  }
  Schedule();
}

void LiveController::BeaconDropped() {
  // Only the first drop is logged; later ones just raise the count in the status line.
  if (decoder_.DroppedBeacons() == 1) {
    row_.Log(FromBytes(DroppedBeaconsText(1, decoder_.MaxRecords(), kRaiseLimit)), true);
  }
  Schedule();
}

void LiveController::Schedule() {
  // A running timer is not restarted, so a steady stream cannot put the redraw off: 50 records
  // within 100 ms give one Refresh.
  if (!refresh_.isActive()) refresh_.start();
}

void LiveController::Refresh() {
  // The selector follows new records while it stands on the last one.
  const RecordSelector& selector = view_.Selector();
  // Decided before FollowTable takes in the new records. Standing on 7 of 7 when three more
  // arrive, the view moves to 10; standing on 5, it stays there. A maximum of 0 is an empty view,
  // which follows too.
  const bool follow = selector.Maximum() == 0 || selector.Position() == selector.Maximum();
  view_.FollowTable(decoder_);
  if (follow) view_.MoveTo(decoder_.RecordCount(), decoder_);
  hooks_.showTable();
  ShowStatus();
}

void LiveController::ShowStatus() {
  if (!live_) return;
  // Without a connection the wait text stands alone, and the counts and problems return once
  // connected.
  if (!live_->Connected()) {
    row_.ShowProgress(live_->WaitText());
    return;
  }
  std::string status = LiveStatusText(live_->Server().text, live_->Beacons(), lastBeaconTime_);
  if (decoder_.DroppedBeacons() > 0) {
    status +=
        "; " + DroppedBeaconsText(decoder_.DroppedBeacons(), decoder_.MaxRecords(), kRaiseLimit);
  }
  if (!archiveProblem_.empty()) status += "; " + archiveProblem_;
  if (publisher_) {
    status += "; published " + std::to_string(publisher_->Published()) + ", waiting " +
              std::to_string(publisher_->Waiting());
  }
  if (!publishProblem_.empty()) status += "; " + publishProblem_;
  if (forwarder_) {
    const SidsForwarder::Counts counts = forwarder_->Current();
    status += "; forwarded " + std::to_string(counts.delivered) + ", waiting " +
              std::to_string(counts.waiting);
  }
  row_.ShowProgress(lastAlarm_.isEmpty() ? FromBytes(status)
                                         : FromBytes(status) + "; " + lastAlarm_);
}

// Forwards frames to SIDS if the settings allow it. Each early return logs the reason and leaves
// forwarder_ null, and the session runs on without forwarding.
void LiveController::StartForwarding(const QString& recording, std::vector<FrameSink*>& frames) {
  const WindowSettings& s = settings_.Get();
  SidsSettings sids;
  sids.url = s.sidsUrl;
  sids.callsign = s.station;
  sids.version = "vormak-decoder " VORMAK_VERSION;
  // All missing settings are collected first, so that one log line names them together.
  QStringList missing;
  if (!IsWebUrl(s.sidsUrl)) missing << "SIDS_URL (an http:// or https:// URL)";
  if (s.station.empty()) missing << "STATION (the callsign)";
  const std::optional<double> lat = ParseDecimal(s.stationLat, 90);
  const std::optional<double> lon = ParseDecimal(s.stationLon, 180);
  if (!lat) missing << "STATION_LAT (degrees, north positive)";
  if (!lon) missing << "STATION_LON (degrees, east positive)";
  const std::optional<std::int64_t> norad = ParseNoradId(s.noradId);
  if (!norad) missing << "NORAD_ID (the catalogue number)";
  if (!missing.isEmpty()) {
    row_.Log("Not forwarded to SIDS: conf.ini needs " + missing.join(", "), true);
    return;
  }
  // The three values are present here: an absent one would have put an entry in missing.
  sids.latitude = *lat;
  sids.longitude = *lon;
  sids.norad = *norad;
  const std::string path = DefaultSidsSpoolPath(
      recording.isEmpty() ? std::nullopt : std::optional<std::string>(ToPath(recording)));
  std::string failure;
  std::unique_ptr<PublishSpool> spool = PublishSpool::Open(path, std::uint64_t{1} << 30, failure);
  if (!spool) {
    row_.Log(FromPath("Not forwarded to SIDS: " + path + ": " + failure), true);
    return;
  }
  // The forwarder speaks from its own thread: its words reach the log
  // through the event loop.
  forwarder_ = std::make_unique<SidsForwarder>(
      std::move(sids), std::move(spool), [this](const std::string& text) {
        // The text is copied into the queued call, which runs after this callback has returned.
        // With this object as context, Qt drops calls still waiting when the controller is
        // destroyed.
        QMetaObject::invokeMethod(
            this, [this, text] { row_.Log(FromBytes(text), true); }, Qt::QueuedConnection);
      });
  forwarding_ = std::make_unique<SidsSink>(*forwarder_, settings_.Mission());
  frames.push_back(forwarding_.get());
}

void LiveController::StartPublishing(const std::string& server, const QString& recording,
                                     std::vector<BeaconSink*>& sinks) {
  publishProblem_.clear();
  const std::string& url = settings_.Get().publishUrl;
  // No URL means publishing is off, which is no problem and is not logged.
  if (url.empty()) return;
  const PublishUrlResult target = ParsePublishUrl(url);
  if (!target.target) {
    // Kept as well as logged, so the status line repeats it for the whole session.
    publishProblem_ = "PUBLISH_URL in conf.ini: " + target.error;
    row_.Log(FromPath(publishProblem_), true);
    return;
  }
  const std::optional<std::string> beside =
      recording.isEmpty() ? std::nullopt : std::optional<std::string>(ToPath(recording));
  const std::string path = DefaultSpoolPath(beside, std::nullopt);
  std::string failure;
  std::unique_ptr<PublishSpool> spool = PublishSpool::Open(path, std::uint64_t{1} << 30, failure);
  if (!spool) {
    publishProblem_ = path + ": " + failure;
    row_.Log(FromPath(publishProblem_), true);
    return;
  }
  // The publisher speaks from its own thread: its words reach the status
  // line through the event loop.
  publisher_ =
      std::make_unique<Publisher>(*target.target, false, std::move(spool),
                                  MakeCurlClient(*target.target, CredentialsFromEnvironment()),
                                  [this](const std::string& text) {
                                    QMetaObject::invokeMethod(
                                        this,
                                        [this, text] {
                                          // A text that begins with "publishing to" means it works
                                          // again and clears the problem; any other text is shown
                                          // as one.
                                          const bool back = text.starts_with("publishing to");
                                          publishProblem_ = back ? std::string() : text;
                                          row_.Log(FromPath(text), !back);
                                          ShowStatus();
                                        },
                                        Qt::QueuedConnection);
                                  });
  publishing_ = std::make_unique<LivePublishing>(*publisher_, settings_.Station(), server,
                                                 settings_.Mission(), derived_);
  // Reached only with a working spool, so the sink and the timer that syncs the publisher exist
  // only while publisher_ does.
  sinks.push_back(publishing_.get());
  publishTick_.start();
}

}  // namespace vormak
