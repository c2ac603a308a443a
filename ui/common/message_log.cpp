/*
 * Keeps a bounded list of status texts and a separate count of unread problems, telling listeners
 * of changes by signals. For a problem UnreadChanged comes before Added, when the message is
 * already in the list.
 */
#include "ui/common/message_log.h"

#include <QDateTime>

#include "decoding/reception_time.h"

namespace vormak {

MessageLog::MessageLog(Clock clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

void MessageLog::Add(const QString& text, bool problem) {
  if (text.isEmpty()) return;
  // Only the newest entry is compared: A, A, B, A is kept as A, B, A. A repeated problem does not
  // raise the unread count either.
  if (!messages_.empty() && messages_.back().text == text && messages_.back().problem == problem) {
    return;
  }
  messages_.push_back({clock_(), text, problem});
  if (messages_.size() > kKept) messages_.pop_front();
  if (problem) {
    ++unreadProblems_;
    emit UnreadChanged(unreadProblems_);
  }
  emit Added();
}

void MessageLog::MarkRead() {
  if (unreadProblems_ == 0) return;
  unreadProblems_ = 0;
  emit UnreadChanged(0);
}

QString MessageLog::LineOf(const LoggedMessage& message) {
  // Whole seconds only: 1999 ms is shown as second 1.
  return QString::fromStdString(FormatUnixSecondsUtc(message.millis / 1000)) +
         (message.problem ? "  problem  " : "  note     ") + message.text;
}

QString MessageLog::Text() const {
  QString text;
  for (const LoggedMessage& m : messages_) text += LineOf(m) + "\r\n";
  return text;
}

}  // namespace vormak
