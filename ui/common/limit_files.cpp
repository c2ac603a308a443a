/*
 * Keeps the limits merged from the two limits.ini files and checks beacons against them, one
 * record, a whole table or a live session at a time. Save() writes the user's file and then goes
 * through Read(), so what is in memory comes from the files. Read() in turn renews the live sink,
 * if a session runs. For a live session StartLive() comes first, then the beacons pass through
 * LiveSink(), and LiveRecord() words the alarms they raised.
 */
#include "ui/common/limit_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "decoding/number_format.h"
#include "export/atomic_write.h"
#include "ui/common/qt_text.h"
#include "ui/common/shown_value.h"
#include "ui/platform/platform_services.h"

namespace vormak {
namespace {

// A file that is missing or cannot be opened gives the same empty text as an empty one, which lets
// Save() begin a new file.
std::string ReadText(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

}  // namespace

LimitFiles::LimitFiles(QString programFolder, QString settingsFolder)
    : programFile_(programFolder.isEmpty() ? QString() : programFolder + "/limits.ini"),
      userFile_(settingsFolder.isEmpty() ? QString() : settingsFolder + "/limits.ini") {}

QStringList LimitFiles::Read() {
  LimitSet set;
  for (const QString& file : {programFile_, userFile_}) {
    if (file.isEmpty() || !QFileInfo::exists(file)) continue;
    set = WithUserLimits(set, ParseLimits(ReadText(file), ToPath(file), table_.Extra()));
  }
  // The mission comes from SetMission() and not from the files, so it is carried over before the
  // new set replaces the old.
  set.mission = std::move(limits_.mission);
  limits_ = std::move(set);
  // A live tracker follows the channels of the limits it began with.
  if (live_) live_->Renew();
  QStringList problems;
  for (const std::string& p : limits_.problems) problems << FromPath(p);
  return problems;
}

std::array<LimitCheck, kChannelCount> LimitFiles::Checks(const BeaconDecoder& decoder,
                                                         int record) const {
  std::array<LimitCheck, kChannelCount> checks{};
  // Records count from 1. A number outside the table, or a beacon that is not the mission's, gets
  // the default checks, all in limits.
  if (record < 1 || record > decoder.RecordCount()) return checks;
  if (!limits_.mission.Ours(decoder.Bytes(record))) return checks;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    if (limits_[ch]) {
      checks[static_cast<std::size_t>(ch)] =
          CheckLimits(*limits_[ch], ch, decoder.Value(record, ch));
    }
  }
  return checks;
}

QString LimitFiles::OutOfLimitsNote(const std::array<LimitCheck, kChannelCount>& checks, int more) {
  // Starts from the derived channels: with `more` 1 and one check out of limits the note reads "2
  // channels out of limits".
  int out = more;
  for (const LimitCheck& c : checks) out += c.level != LimitLevel::InLimits ? 1 : 0;
  if (out == 0) return {};
  return out == 1 ? QString("1 channel out of limits")
                  : QString("%1 channels out of limits").arg(out);
}

std::vector<AlarmEvent> LimitFiles::Alarms(const BeaconDecoder& decoder) const {
  return AlarmsOfTable(decoder, limits_, table_.Extra());
}

WriteFailure LimitFiles::Save(const std::vector<LimitChange>& changes) {
  if (userFile_.isEmpty()) return "there is no settings folder to keep limits in";
  QDir().mkpath(QFileInfo(userFile_).absolutePath());
  std::string text = ReadText(userFile_);
  for (const LimitChange& change : changes) {
    // Each change edits the text left by the one before, so all of them reach the file in the
    // single write below.
    text = SetLimitsLine(text, change.channel, change.limits, table_.Extra());
  }
  // A set WriteFailure means the write failed; the limits in memory then stay as they were.
  if (WriteFailure failure = WriteFileAtomically(ToPath(userFile_), text)) return failure;
  Read();
  return std::nullopt;
}

void LimitFiles::StartLive(int nextRecord) {
  // Ends the former session's sink even when there are no limits now, so LiveSink() gives null
  // instead of an old one.
  live_.reset();
  if (limits_.Any()) live_.emplace(limits_, table_.Extra(), nextRecord);
}

QString LimitFiles::LiveRecord(const BeaconDecoder& decoder, int record, char decimalSeparator,
                               bool windowActive, Notifier* notifier) {
  QString said;
  if (!live_ || record < 1 || record > decoder.RecordCount()) return said;
  for (const AlarmEvent& e : live_->LastEvents()) {
    // The last events may include alarms that ended or belong to another record; only those raised
    // by this record are told.
    if (!e.raised || e.record != record) continue;
    const QString text =
        QString("ALARM %1: %2 %3, %4 at %5")
            .arg(QString(LevelName(e.level)), FromBytes(std::string(table_.Caption(e.channel))),
                 ValueWithUnit(e.channel, e.value, decimalSeparator, table_),
                 FromBytes(LimitCheckText(CheckLimits(*limits_[e.channel], e.channel, e.value))),
                 FromBytes(decoder.RxTime(record)));
    said = said.isEmpty() ? text : said + "; " + text;
    if (!windowActive && notifier != nullptr) notifier->Notify("VORMAK-1 alarm", text);
  }
  return said;
}

}  // namespace vormak
