#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "input/live_session.h"
#include "input/server_address.h"

namespace vormak {

// The window's transport for a live session: Qt's socket brings the bytes
// to the core's session, and reconnects with the back-off after a lost
// connection. Nothing here blocks the window's thread.
class LiveConnection : public QObject {
  Q_OBJECT

 public:
  LiveConnection(ServerAddress server, std::unique_ptr<FrameRecording> recording,
                 BeaconDecoder& decoder, LiveListener& listener,
                 std::vector<BeaconSink*> beacons = {}, const std::vector<FrameSink*>& frames = {},
                 QObject* parent = nullptr);
  ~LiveConnection() override;

  void Start();
  // Ends the session: the connection closed, a frame in progress dropped,
  // the recording synced. Why the recording failed, if it did.
  WriteFailure Stop();

  const ServerAddress& Server() const { return server_; }
  std::uint64_t Beacons() const { return session_.Beacons(); }
  bool Connected() const { return connected_; }
  // "connecting to ...", "cannot connect to ...; trying again in N s",
  // "connection to ... lost: ...; trying again in N s"; empty while connected.
  const QString& WaitText() const { return waitText_; }

 signals:
  void StateChanged();
  // The recording failed: the session has ended.
  void Failed(const QString& reason);

 private:
  void Connect();
  void Read();
  void Lost();
  void Fail(const std::string& reason);

  ServerAddress server_;
  std::unique_ptr<FrameRecording> recording_;
  LiveSession session_;
  QTcpSocket socket_;
  QTimer retry_;
  QTimer sync_;
  ReconnectBackoff backoff_;
  bool connected_ = false;
  bool stopped_ = false;
  QString waitText_;
};

}  // namespace vormak
