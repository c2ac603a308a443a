#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

namespace vormak {

// One text the status line showed, when (UTC milliseconds), and whether it
// told of a problem.
struct LoggedMessage {
  std::int64_t millis = 0;
  QString text;
  bool problem = false;
};

// Every text the status line has shown since start, newest last; the
// oldest go beyond kKept. Problems not yet seen in the list are counted.
class MessageLog : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kKept = 10000;
  using Clock = std::function<std::int64_t()>;
  explicit MessageLog(Clock clock = {}, QObject* parent = nullptr);

  // An empty text, or the text just logged again, adds nothing.
  void Add(const QString& text, bool problem);
  const std::deque<LoggedMessage>& Messages() const { return messages_; }
  int UnreadProblems() const { return unreadProblems_; }
  void MarkRead();

  // "2026-12-14 01:23:45  problem  TEXT" lines, CR LF after each.
  QString Text() const;
  static QString LineOf(const LoggedMessage& message);

 signals:
  void Added();
  void UnreadChanged(int problems);

 private:
  Clock clock_;
  std::deque<LoggedMessage> messages_;
  int unreadProblems_ = 0;
};

}  // namespace vormak
