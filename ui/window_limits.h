#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "decoding/channel_limits.h"
#include "input/file_source.h"

namespace vormak {

// The window's limits: limits.ini beside the program and the user's own
// (whose channels replace the other's), checked against the shown record,
// the table's alarms, and the user's file rewritten a channel at a time.
class WindowLimits {
 public:
  WindowLimits(QString programFolder, QString settingsFolder);

  // Reads both files again; the lines that could not be read.
  QStringList Read();
  const LimitSet& Limits() const { return limits_; }
  bool Any() const { return limits_.Any(); }

  // A record's channels against their limits; all in limits for none.
  std::array<LimitCheck, kChannelCount> Checks(const BeaconDecoder& decoder, int record) const;
  // "2 channels out of limits"; empty when none is, or without limits.
  static QString OutOfLimitsNote(const std::array<LimitCheck, kChannelCount>& checks);
  std::vector<AlarmEvent> Alarms(const BeaconDecoder& decoder) const;

  // Sets a channel's line in the user's limits.ini and reads the limits again.
  WriteFailure Save(int channel, const std::optional<ChannelLimits>& limits);
  const QString& UserFile() const { return userFile_; }

 private:
  QString programFile_;
  QString userFile_;
  LimitSet limits_;
};

}  // namespace vormak
