#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "decoding/extra_channels.h"
#include "decoding/record_view.h"
#include "input/live_session.h"
#include "satnogs/sids.h"
#include "ui/platform/platform_services.h"

namespace vormak {

class BottomRow;
class LiveArchiving;
class LivePublishing;
class Publisher;
class LiveConnection;
class UserSettings;

// A live session in the window: connecting and disconnecting, the table
// that fills while beacons come, and the status line that says how it goes.
// View, chart and status line catch up at most every 100 ms.
class LiveController : public QObject, private LiveListener {
  Q_OBJECT

 public:
  struct Hooks {
    // Empties the table as an open command does, the recording the input.
    std::function<void(const QString& recording)> startTable;
    // The view and chart again, after new records.
    std::function<void()> showTable;
    // A session began or ended.
    std::function<void(bool running)> running;
    // A record came into the table; an alarm it raised, said in the status
    // line until the next one, or nothing.
    std::function<QString(int record)> recordAdded;
    // What follows the limits as beacons come, set up by startTable; none
    // without limits.
    std::function<BeaconSink*()> alarmSink;
    // What adds the session's beacons to the open archive; none without one.
    std::function<std::unique_ptr<LiveArchiving>(const std::string& server,
                                                 std::function<void(const std::string&)> say)>
        archiveSink;
  };
  LiveController(BeaconDecoder& decoder, RecordView& view, BottomRow& row, UserSettings& settings,
                 QString documentsFolder, Hooks hooks, QObject* parent = nullptr);
  ~LiveController() override;

  // "Connect to KISS Server…": asks for a server and a recording.
  void ChooseAndConnect(ConnectionChooser& chooser, QWidget* parent);
  // Ends any session, empties the table and decodes live from the server.
  void Connect(const ConnectRequest& request);
  void Disconnect();
  // Ends the session, the recording synced; false when the recording failed.
  bool End();
  const LiveConnection* Connection() const { return live_.get(); }
  // The derived channels published points carry, from the next session on.
  void SetDerived(const ExtraChannels* derived) { derived_ = derived; }

  // A new recording, vormak-YYYYMMDD-HHMMSS.kss, in the folder of the last
  // one, else in the documents folder.
  QString ProposedRecording() const;

 private:
  void RecordAdded(const BeaconRecord& record) override;
  void BeaconDropped() override;
  void Schedule();
  void Refresh();
  void ShowStatus();
  // The publisher of PUBLISH_URL for a session, its sink among `sinks`.
  void StartPublishing(const std::string& server, const QString& recording,
                       std::vector<BeaconSink*>& sinks);

  BeaconDecoder& decoder_;
  RecordView& view_;
  BottomRow& row_;
  UserSettings& settings_;
  QString documentsFolder_;
  Hooks hooks_;
  std::unique_ptr<LiveArchiving> archiving_;
  // Forwarding with SIDS, when the session was asked to.
  void StartForwarding(const QString& recording, std::vector<FrameSink*>& frames);
  std::unique_ptr<SidsForwarder> forwarder_;
  std::unique_ptr<SidsSink> forwarding_;
  std::unique_ptr<Publisher> publisher_;
  std::unique_ptr<LivePublishing> publishing_;
  const ExtraChannels* derived_ = nullptr;
  std::string publishProblem_;
  QTimer publishTick_;
  std::unique_ptr<LiveConnection> live_;
  QTimer archiveTick_;
  std::string archiveProblem_;
  QString lastAlarm_;
  QString recording_;
  QTimer refresh_;
  std::string lastBeaconTime_;
};

}  // namespace vormak
