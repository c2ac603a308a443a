/*
 * Carries bytes from a TCP socket into the live session and connects again after a loss. Start
 * runs Connect; an error or disconnect goes to Lost, which sets retry_, and its timeout runs
 * Connect once more. A failed write goes through Fail, which stops everything before it emits
 * Failed. Once stopped_ is set, Connect, Read and Lost do nothing.
 */
#include "ui/window/live_connection.h"

#include <QDateTime>

namespace vormak {
namespace {

std::uint64_t NowMillis() {
  return static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

LiveConnection::LiveConnection(ServerAddress server, std::unique_ptr<FrameRecording> recording,
                               BeaconDecoder& decoder, LiveListener& listener,
                               std::vector<BeaconSink*> beacons,
                               const std::vector<FrameSink*>& frames, QObject* parent)
    : QObject(parent),
      server_(std::move(server)),
      recording_(std::move(recording)),
      session_(decoder, recording_.get(), listener, std::move(beacons), frames) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, &LiveConnection::Connect);
  // The session syncs while frames arrive; this covers the quiet after them.
  sync_.setInterval(1000);
  connect(&sync_, &QTimer::timeout, this, [this] {
    if (WriteFailure failure = session_.Tick(NowMillis())) Fail(*failure);
  });
  connect(&socket_, &QTcpSocket::connected, this, [this] {
    connected_ = true;
    backoff_.Connected();
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    waitText_.clear();
    emit StateChanged();
  });
  connect(&socket_, &QTcpSocket::readyRead, this, &LiveConnection::Read);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &LiveConnection::Lost);
  connect(&socket_, &QTcpSocket::disconnected, this, &LiveConnection::Lost);
}

LiveConnection::~LiveConnection() { Stop(); }

void LiveConnection::Start() {
  sync_.start();
  Connect();
}

void LiveConnection::Connect() {
  if (stopped_) return;
  waitText_ = Text("connecting to " + server_.text);
  emit StateChanged();
  socket_.connectToHost(Text(server_.host), static_cast<quint16>(server_.port));
}

void LiveConnection::Read() {
  // Takes at most 65536 bytes a round until the socket is empty: 150000 waiting bytes need three
  // rounds.
  while (!stopped_ && socket_.bytesAvailable() > 0) {
    const QByteArray bytes = socket_.read(64 << 10);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    if (WriteFailure failure =
            session_.Feed({data, static_cast<std::size_t>(bytes.size())}, NowMillis())) {
      Fail(*failure);
      return;
    }
  }
}

void LiveConnection::Lost() {
  if (stopped_ || retry_.isActive()) return;  // an error and the disconnect come together
  Read();                                     // what arrived before the end still counts
  // Tested again because Read may have met a failed write and stopped the session; no retry may be
  // set then.
  if (stopped_) return;
  // Kept before the flag is cleared: it decides between "connection lost" and "cannot connect".
  const bool wasConnected = connected_;
  const std::string reason = socket_.error() == QAbstractSocket::RemoteHostClosedError
                                 ? "closed by the server"
                                 : socket_.errorString().toStdString();
  connected_ = false;
  session_.ConnectionLost();
  const int delay = backoff_.NextDelaySeconds();
  waitText_ = Text(wasConnected ? ConnectionLostText(server_.text, reason, delay)
                                : CannotConnectText(server_.text, reason, delay));
  retry_.start(delay * 1000);
  socket_.abort();  // its signals come back here and find the retry waiting
  emit StateChanged();
}

void LiveConnection::Fail(const std::string& reason) {
  Stop();
  emit Failed(Text(reason));
}

WriteFailure LiveConnection::Stop() {
  // Stop can come more than once, from Fail, from the owner and from the destructor. Later calls
  // only give back the failure that the session keeps.
  if (stopped_) return session_.Failure();
  stopped_ = true;
  retry_.stop();
  sync_.stop();
  // Cut before the abort, so that closing the socket calls no slot here.
  socket_.disconnect(this);
  socket_.abort();
  connected_ = false;
  return session_.End();
}

}  // namespace vormak
