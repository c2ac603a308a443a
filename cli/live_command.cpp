/*
 * Decodes beacons live from a KISS TCP server until a stop signal, a failure or, with --once, the
 * end of one connection. RunLiveSession first builds the recording, archive, publisher, forwarder
 * and outputs, then loops over connecting, reading and waiting. Session::Read passes received
 * bytes to LiveSession, which was given the decoder, the recording, the sinks and the LiveOutput
 * listener; timed work such as archive writes and pass ends is done by ticks between reads. Output
 * and publishing failures are kept as flags that the loops poll. After the loop the parts are
 * finished in turn, and their results settle the exit status.
 */
#include "cli/live_command.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "archive/live_archiving.h"
#include "cli/archive_command.h"
#include "cli/outputs.h"
#include "cli/pass_output.h"
#include "cli/publish_command.h"
#include "cli/satnogs_command.h"
#include "cli/tcp_client.h"
#include "decoding/record_view.h"
#include "export/csv_export.h"
#include "export/kiss_recording.h"
#include "input/live_session.h"
#include "input/open_files.h"
#include "platform/system_locale.h"
#include "publish/beacon_publishing.h"
#include "telemetry/alarm_sink.h"

namespace vormak::cli {
namespace {

using std::chrono::milliseconds;

// Wall-clock time since 1970, used for reception times and for due times alike. It can jump when
// the system clock is set, which is why Session::Wait measures its delay on the steady clock
// instead.
std::uint64_t NowMillis() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

// Follows the newest record, as the window does while the selector stands
// on the last one; with the table as standard output, a row per beacon as
// soon as it arrives.
class LiveOutput : public LiveListener {
 public:
  // `alarms`: where alarm rows go as they happen, if anywhere; `tracker`,
  // the session's sink that follows the limits, if any.
  LiveOutput(const BeaconDecoder& decoder, RecordView& view, bool rows,
             const AlarmSink* tracker = nullptr, std::FILE* alarms = nullptr,
             const ExtraChannels* derived = nullptr, LivePassOutput* passes = nullptr)
      : decoder_(decoder),
        view_(view),
        rows_(rows),
        tracker_(tracker),
        alarms_(alarms),
        derived_(derived),
        passes_(passes) {
    // The headers go out on construction, before any beacon. A failure is only noted in failed_,
    // and RunLiveSession asks for it before it first connects.
    if (rows_) {
      std::string header;
      AppendCsvHeader(header, CatalogueCaptions());
      Emit(header);
    }
    if (alarms_ != nullptr) {
      std::string header;
      AppendAlarmsHeader(header);
      EmitAlarms(header);
    }
  }
  // The tracker's last events are written with this record's time, so the tracker must have
  // handled the record before this is called.
  void RecordAdded(const BeaconRecord& record) override {
    // Records count from 1, so the record count is also the number of the newest record.
    view_.MoveTo(decoder_.RecordCount(), decoder_);
    if (tracker_ != nullptr) {
      for (const AlarmEvent& e : tracker_->LastEvents()) {
        // A raised alarm is passed to the pass list even when no alarm rows are wanted, so this
        // has to stand before the test of alarms_.
        if (passes_ != nullptr && e.raised) passes_->AlarmRaised(e.record);
        if (alarms_ == nullptr) continue;
        row_.clear();
        AppendAlarmRow(row_, e, record.RxTime, view_.DecimalSeparator(), derived_);
        EmitAlarms(row_);
      }
    }
    // The pass code counts in seconds, not milliseconds: 1500 becomes 1.5.
    if (passes_ != nullptr) passes_->RecordAdded(static_cast<double>(NowMillis()) / 1000);
    if (!rows_) return;
    row_.clear();
    AppendCsvRow(row_, record, view_.DecimalSeparator());
    Emit(row_);
  }
  void BeaconDropped() override {
    // Said at the first dropped beacon only; the total is reported when the session ends.
    if (!warnedFull_) {
      std::cerr << "the table is full at " << decoder_.MaxRecords()
                << " records: further beacons are recorded but not decoded\n";
      warnedFull_ = true;
    }
  }
  bool Failed() const { return failed_ || (passes_ != nullptr && passes_->Failed()); }

 private:
  // After the first failure nothing more is written and the message is not repeated. failed_ is
  // shared with EmitAlarms, so a broken alarm file silences the table as well and ends the
  // session.
  void Emit(std::string_view text) {
    if (!failed_ && !WriteStandardOutput(text)) {
      std::cerr << "standard output could not be written\n";
      failed_ = true;
    }
  }
  // A row as soon as it happens.
  void EmitAlarms(std::string_view text) {
    // Alarms on standard output take the same path as the table rows. For a file, the flush after
    // each row is what lets a reader see it at once, and it also brings a full disk to light here
    // and not at closing.
    if (alarms_ == stdout) {
      Emit(text);
    } else if (!failed_ && (std::fwrite(text.data(), 1, text.size(), alarms_) != text.size() ||
                            std::fflush(alarms_) != 0)) {
      std::cerr << "the alarms could not be written\n";
      failed_ = true;
    }
  }

  // The references and pointers are borrowed from RunLiveSession, which declares their targets
  // before this object. A null pointer means that the feature is off.
  const BeaconDecoder& decoder_;
  RecordView& view_;
  bool rows_;
  const AlarmSink* tracker_;
  std::FILE* alarms_;
  const ExtraChannels* derived_;
  LivePassOutput* passes_;
  std::string row_;
  bool failed_ = false;
  bool warnedFull_ = false;
};

// Where rows go as they happen: standard output for "-", else a file;
// none without a path.
class RowsFile {
 public:
  // False, said on standard error, when the file cannot be made.
  bool Open(const std::optional<std::string>& path) {
    // No path is a success that leaves Get() null, and callers take that to mean that no rows are
    // wanted.
    if (!path) return true;
    if (*path == "-") {
      rows_ = stdout;
      return true;
    }
    // Mode "wb" empties a file that already exists, so rows from an earlier session are not kept.
    file_.reset(std::fopen(path->c_str(), "wb"));
    if (!file_) {
      std::cerr << WriteFailureText(*path, std::strerror(errno)) << '\n';
      return false;
    }
    rows_ = file_.get();
    return true;
  }
  std::FILE* Get() const { return rows_; }

 private:
  // Owns only files opened here. Standard output is stored in rows_ alone and so is never closed
  // by this class.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
  std::FILE* rows_ = nullptr;
};

// How reading a connection ended: a stop signal, the server closing it, a
// broken connection, or a recording or standard output that failed.
enum class Ending { Stopped, Closed, Broken, Failed };

// Reads connections and waits between them, doing the same timed work in both, so that syncing,
// archiving and pass ends go on while the server is away. It owns nothing, and a null pointer
// stands for a part that is not in use.
class Session {
 public:
  Session(LiveSession& live, LiveOutput& output, const StopSignals& stop, LiveArchiving* archiving,
          const Publisher* publisher, LivePassOutput* passes)
      : live_(live),
        output_(output),
        stop_(stop),
        archiving_(archiving),
        publisher_(publisher),
        passes_(passes) {}

  // Reads one connection until it ends.
  Ending Read(TcpConnection& connection, std::string& reason) {
    std::array<std::uint8_t, 64 << 10> buffer{};
    for (;;) {
      std::size_t received = 0;
      // The timeout is worked out afresh for each read, as the last one may have changed what is
      // due. With nothing due it is empty.
      const auto event = connection.Read(buffer, received, UntilSync(), stop_, reason);
      switch (event) {
        case TcpConnection::Event::Data:
          // The clock is read once per block, so frames that arrive together share one reception
          // time.
          if (!Keep(live_.Feed({buffer.data(), received}, NowMillis()))) return Ending::Failed;
          if (output_.Failed() || PublishingFailed()) return Ending::Failed;
          Archive();
          break;
        case TcpConnection::Event::TimedOut:
          if (!Keep(live_.Tick(NowMillis())) || PublishingFailed()) return Ending::Failed;
          Archive();
          TickPasses();
          // Asked after TickPasses, because ending a pass can write a row, and output_.Failed()
          // includes the pass list's failures.
          if (output_.Failed()) return Ending::Failed;
          break;
        case TcpConnection::Event::Closed:
          reason = "closed by the server";
          return Ending::Closed;
        case TcpConnection::Event::Failed:
          return Ending::Broken;
        case TcpConnection::Event::Stopped:
          return Ending::Stopped;
      }
    }
  }

  // Waits `seconds` before the next attempt, syncing the recording when due.
  bool Wait(int seconds) {
    // The end is fixed once and the time left is recomputed, so waking early does not lengthen the
    // wait: with 30 seconds to go and a sync due in 2, it sleeps 2, ticks, then goes on for the
    // other 28.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      const std::optional<milliseconds> sync = UntilSync();
      if (!WaitUnlessStopped(sync ? std::min(left, *sync) : left, stop_)) return false;
      if (!Keep(live_.Tick(NowMillis()))) return false;
      Archive();
      TickPasses();
    }
  }

  void ConnectionLost() {
    // Zero means that no frame was cut off when the connection ended, and then nothing is said.
    if (const std::uint64_t cut = live_.ConnectionLost()) std::cerr << CutFrameText(cut) << '\n';
  }

 private:
  // Until the recording is synced or the archive is written, whichever
  // comes first.
  std::optional<milliseconds> UntilSync() const {
    // Takes the earliest of up to four times. With now at 10000, a sync at 14000, an archive write
    // at 12500 and a publisher to look at by 11000, the result is 1000 ms.
    std::optional<std::uint64_t> at = live_.NextSyncAt();
    if (archiving_ != nullptr) {
      if (const std::optional<std::uint64_t> due = archiving_->NextDueAt()) {
        at = at ? std::min(*at, *due) : *due;
      }
    }
    const std::uint64_t now = NowMillis();
    // A publisher that fails ends the session: looked at every second.
    if (publisher_ != nullptr) at = at ? std::min(*at, now + 1000) : now + 1000;
    // A pass ends after ten quiet minutes, just past them.
    if (const std::optional<double> end = passes_ != nullptr ? passes_->DueAt() : std::nullopt) {
      // The cast drops the fraction of a millisecond, and the added 1 puts the wake-up past the
      // end: 1700.25 seconds becomes 1700251. Without it the tick could come a moment too early to
      // end the pass.
      const auto due = static_cast<std::uint64_t>(*end * 1000) + 1;
      at = at ? std::min(*at, due) : due;
    }
    if (!at) return std::nullopt;
    // A time already past gives zero. Subtracting regardless would wrap round, as both numbers are
    // unsigned, and give a huge wait.
    return milliseconds(*at > now ? *at - now : 0);
  }

  void Archive() {
    if (archiving_ != nullptr) archiving_->Tick(NowMillis());
  }

  void TickPasses() {
    if (passes_ != nullptr) passes_->Tick(static_cast<double>(NowMillis()) / 1000);
  }

  // A WriteFailure holds something only when writing failed, so true means carry on.
  bool Keep(const WriteFailure& failure) { return !failure; }
  bool PublishingFailed() const { return publisher_ != nullptr && publisher_->Failed(); }

  LiveSession& live_;
  LiveOutput& output_;
  const StopSignals& stop_;
  LiveArchiving* archiving_;
  const Publisher* publisher_;
  LivePassOutput* passes_;
};

}  // namespace

// options.connect must be set, as it is used unchecked. The order of the locals matters: they are
// destroyed in reverse, so the session and its sinks go before the decoder, publisher and archive
// they refer to.
int RunLiveSession(const Options& options) {
  const std::string& server = options.connect->text;
  std::unique_ptr<RecordingFile> recording;
  if (options.recordingPath) {
    std::string failure;
    recording = RecordingFile::Open(*options.recordingPath, failure);
    if (!recording) {
      std::cerr << WriteFailureText(*options.recordingPath, failure) << '\n';
      return kExitFailure;
    }
  }
  std::unique_ptr<LiveArchiving> archiving;
  if (options.archive) {
    try {
      archiving = std::make_unique<LiveArchiving>(
          *options.archive, Archive::Open(*options.archive, ArchiveAccess::Create),
          options.station.value_or(ThisStation()), server, options.mission,
          [](const std::string& text) { std::cerr << text << '\n'; });
    } catch (const ArchiveError& error) {
      std::cerr << *options.archive << ": " << error.what() << '\n';
      return kExitFailure;
    }
  }
  ExtraChannelSet derived;
  if (int exit = kExitOk; !ReadExtraOptions(options, derived, exit)) return exit;
  std::optional<LimitSet> limits;
  if (!ReadLimitsOption(options, limits, derived.Get())) return kExitFailure;
  std::unique_ptr<Publisher> publisher;
  std::unique_ptr<LivePublishing> publishing;
  if (options.publish) {
    // Only an archive that is a file has a place beside it for the spool; a database address is
    // left out.
    const std::optional<std::string> archiveFile =
        options.archive && !Archive::IsDatabaseUri(*options.archive) ? options.archive
                                                                     : std::nullopt;
    publisher = StartPublishing(options, options.recordingPath, archiveFile);
    if (!publisher) return kExitFailure;
    // Made exactly when the publisher is, which is why the end of the session can use it after
    // testing only the publisher.
    publishing =
        std::make_unique<LivePublishing>(*publisher, options.station.value_or(ThisStation()),
                                         server, options.mission, derived.Get());
  }
  std::unique_ptr<SidsForwarder> forwarder;
  std::optional<SidsSink> forwarding;
  if (options.sidsUrl) {
    // The recording is preferred over the archive file as the place for the SIDS spool; with
    // neither, no place is passed on.
    const std::optional<std::string> beside =
        options.recordingPath                                          ? options.recordingPath
        : options.archive && !Archive::IsDatabaseUri(*options.archive) ? options.archive
                                                                       : std::nullopt;
    forwarder = StartForwarding(options, beside);
    if (!forwarder) return kExitFailure;
    forwarding.emplace(*forwarder, options.mission);
  }
  RowsFile alarmFile, passFile;
  if (!alarmFile.Open(options.alarmsPath) || !passFile.Open(options.passesPath)) {
    return kExitFailure;
  }
  std::FILE* alarms = alarmFile.Get();
  std::FILE* passRows = passFile.Get();
  const StopSignals stop;
  BeaconDecoder decoder;
  decoder.SetMaxRecords(options.maxRecords);
  RecordView view(SystemDecimalSeparator());
  view.ClearTexts();
  std::optional<LivePassOutput> passes;
  // Passes are followed for the list or for the command alone, so passRows may be null here.
  if (passRows != nullptr || !options.afterPass.empty()) {
    passes.emplace(decoder, options, passRows, view.DecimalSeparator(), derived.Get());
  }
  std::optional<AlarmSink> tracker;
  // Limits need following live only when something takes the events: alarm rows or passes. The
  // decoder is still empty, so 0 + 1 makes record 1 the first one.
  if (limits && (alarms != nullptr || passes)) {
    tracker.emplace(*limits, derived.Get(), decoder.RecordCount() + 1);
  }
  LiveOutput output(decoder, view, NoOutputNamed(options), tracker ? &*tracker : nullptr, alarms,
                    derived.Get(), passes ? &*passes : nullptr);
  // These lists hold plain pointers to the locals above, so none of those may be reset or replaced
  // while `live` is in use.
  std::vector<BeaconSink*> sinks;
  if (tracker) sinks.push_back(&*tracker);
  if (archiving) sinks.push_back(archiving.get());
  if (publishing) sinks.push_back(publishing.get());
  std::vector<FrameSink*> frameSinks;
  if (forwarding) frameSinks.push_back(&*forwarding);
  LiveSession live(decoder, recording.get(), output, sinks, frameSinks);
  Session session(live, output, stop, archiving.get(), publisher.get(),
                  passes ? &*passes : nullptr);
  ReconnectBackoff backoff;

  bool ok = !output.Failed();
  while (ok && !stop.Raised() && !(publisher && publisher->Failed())) {
    std::string reason;
    std::optional<TcpConnection> connection =
        TcpConnection::Connect(*options.connect, stop, reason);
    // Looked at before the connection: an attempt cut short by a stop signal is a normal end, not
    // a failure to report or retry.
    if (stop.Raised()) break;
    if (!connection) {
      if (options.once) {
        std::cerr << "cannot connect to " << server << ": " << reason << '\n';
        ok = false;
        break;
      }
      const int delay = backoff.NextDelaySeconds();
      std::cerr << CannotConnectText(server, reason, delay) << '\n';
      if (!session.Wait(delay)) break;
      continue;
    }
    backoff.Connected();
    std::cerr << ConnectedText(server) << '\n';
    const Ending ending = session.Read(*connection, reason);
    // Dropped here, not at the end of the iteration, so that the old connection is not held
    // through the wait below.
    connection.reset();
    session.ConnectionLost();
    if (ending == Ending::Failed) {
      ok = false;
      break;
    }
    if (ending == Ending::Stopped) break;
    // With --once a connection closed by the server is a success, and only a broken one fails the
    // run.
    if (options.once) {
      if (ending == Ending::Broken) {
        std::cerr << "connection to " << server << " lost: " << reason << '\n';
        ok = false;
      }
      break;
    }
    const int delay = backoff.NextDelaySeconds();
    std::cerr << ConnectionLostText(server, reason, delay) << '\n';
    if (!session.Wait(delay)) break;
  }

  // The path is used unchecked because a write failure can come only from a recording, and that
  // exists only when the path was given.
  if (WriteFailure failure = live.End()) {
    std::cerr << WriteFailureText(*options.recordingPath, *failure) << '\n';
    ok = false;
  }
  if (archiving && !archiving->Finish()) ok = false;
  if (publisher) {
    if (publishing->WithoutTime() > 0)
      std::cerr << UnpublishedText(publishing->WithoutTime()) << '\n';
    if (publishing->Foreign().Count() > 0) {
      std::cerr << publishing->Foreign().Text("published") << '\n';
    }
    // One connection: what it brought goes out before the end, unless stopped.
    if (!FinishPublishing(*publisher, stop, options.once && !stop.Raised())) ok = false;
  }
  if (forwarder) {
    // One connection: what it brought is forwarded before the end, unless stopped.
    if (options.once && !stop.Raised()) {
      // Waits two minutes at most, and the stop flag lets a signal end the wait sooner.
      forwarder->WaitUntilDelivered(std::chrono::steady_clock::now() + std::chrono::minutes(2),
                                    stop.RaisedFlag());
    }
    // The forwarder is stopped before the reports, so that the closing text gives its final state.
    forwarder->Stop();
    if (forwarding->Foreign().Count() > 0) {
      std::cerr << forwarding->Foreign().Text("forwarded") << '\n';
    }
    if (forwarding->Failure()) {
      std::cerr << "the SIDS spool cannot be written: " << *forwarding->Failure() << '\n';
      ok = false;
    }
    std::cerr << SidsEndText(forwarder->Current()) << '\n';
  }
  if (decoder.DroppedBeacons() > 0) {
    std::cerr << DroppedBeaconsText(decoder.DroppedBeacons(), decoder.MaxRecords(), kRaiseLimit)
              << '\n';
  }
  const std::string currentInput = options.recordingPath.value_or("");
  if (passes) {
    // Finishing can still write a row, so Failed is asked afterwards.
    passes->Finish();
    if (passes->Failed()) ok = false;
  }
  // WriteOutputs stands to the left of && so that it runs even when something failed earlier; the
  // other way round, a false ok would skip the tables. Alarm and pass rows went out during the
  // session, and the two flags keep them from being written again.
  ok = WriteOutputs(options, decoder, view, currentInput, false,
                    {.limits = limits ? &*limits : nullptr,
                     .derived = derived.Get(),
                     .alarmsWritten = true,
                     .passesWritten = true}) &&
       ok;
  return ok ? kExitOk : kExitFailure;
}

}  // namespace vormak::cli
