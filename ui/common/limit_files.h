#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "decoding/channel_table.h"
#include "input/file_source.h"
#include "telemetry/alarm_sink.h"
#include "telemetry/channel_limits.h"

namespace vormak {

class Notifier;

// The limits the window and the commands without one read: limits.ini
// beside the program and the user's own (whose channels replace the
// other's), checked against the shown record, the table's alarms, and the
// user's file rewritten a channel at a time.
class LimitFiles {
 public:
  LimitFiles(QString programFolder, QString settingsFolder);
  virtual ~LimitFiles() = default;

  // Reads both files again; the lines that could not be read.
  QStringList Read();
  // The channels beyond the 43 the limits may name; read again after.
  void SetChannelTable(const ChannelTable& table) { table_ = table; }
  // Whose beacons the limits are checked on.
  void SetMission(MissionBeacons mission) { limits_.mission = std::move(mission); }
  const LimitSet& Limits() const { return limits_; }
  bool Any() const { return limits_.Any(); }

  // A record's channels against their limits; all in limits for none.
  std::array<LimitCheck, kChannelCount> Checks(const BeaconDecoder& decoder, int record) const;
  // "2 channels out of limits"; empty when none is, or without limits.
  // `more`: derived channels out of limits.
  static QString OutOfLimitsNote(const std::array<LimitCheck, kChannelCount>& checks, int more = 0);
  std::vector<AlarmEvent> Alarms(const BeaconDecoder& decoder) const;

  // Sets the channels' lines in the user's limits.ini in one write and
  // reads the limits again.
  WriteFailure Save(const std::vector<LimitChange>& changes);
  const QString& UserFile() const { return userFile_; }

  // A live session: its beacons checked as they come by a sink of the
  // session (none without limits), the first numbered `nextRecord`. An
  // alarm a record raised is returned to be said and, when the window is
  // not the active one, notified once per raising.
  void StartLive(int nextRecord);
  BeaconSink* LiveSink() { return live_ ? &*live_ : nullptr; }
  QString LiveRecord(const BeaconDecoder& decoder, int record, char decimalSeparator,
                     bool windowActive, Notifier* notifier);

 protected:
  QString programFile_;
  QString userFile_;
  LimitSet limits_;
  ChannelTable table_;
  std::optional<AlarmSink> live_;
};

}  // namespace vormak
