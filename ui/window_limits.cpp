/*
 * Merges limits from up to two limits.ini files into one set, which the per-record checks and the
 * alarm list both use. Saving edits the user's file on disk and then reads both files again, so
 * the set in memory comes from the files. Until the first Read the set is default-constructed.
 */
#include "ui/window_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "export/atomic_write.h"
#include "ui/qt_text.h"

namespace vormak {
namespace {

// An empty path or a file that can't be opened gives empty text, so Save can start from nothing.
std::string ReadText(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

}  // namespace

WindowLimits::WindowLimits(QString programFolder, QString settingsFolder)
    : programFile_(programFolder.isEmpty() ? QString() : programFolder + "/limits.ini"),
      userFile_(settingsFolder.isEmpty() ? QString() : settingsFolder + "/limits.ini") {}

QStringList WindowLimits::Read() {
  LimitSet set;
  // The order matters: the user's file is merged second, over the program's.
  for (const QString& file : {programFile_, userFile_}) {
    if (file.isEmpty() || !QFileInfo::exists(file)) continue;
    set = WithUserLimits(set, ParseLimits(ReadText(file), ToPath(file)));
  }
  limits_ = std::move(set);
  QStringList problems;
  for (const std::string& p : limits_.problems) problems << FromPath(p);
  return problems;
}

std::array<LimitCheck, kChannelCount> WindowLimits::Checks(const BeaconDecoder& decoder,
                                                          int record) const {
  std::array<LimitCheck, kChannelCount> checks{};
  // Records count from 1: with 5 records, 1 and 5 pass, while 0 and 6 return the default checks.
  if (record < 1 || record > decoder.RecordCount()) return checks;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    if (limits_[ch]) {
      checks[static_cast<std::size_t>(ch)] = CheckLimits(*limits_[ch], decoder.Value(record, ch));
    }
  }
  return checks;
}

QString WindowLimits::OutOfLimitsNote(const std::array<LimitCheck, kChannelCount>& checks) {
  int out = 0;
  for (const LimitCheck& c : checks) out += c.level != LimitLevel::InLimits ? 1 : 0;
  if (out == 0) return {};
  return out == 1 ? QString("1 channel out of limits") : QString("%1 channels out of limits").arg(out);
}

std::vector<AlarmEvent> WindowLimits::Alarms(const BeaconDecoder& decoder) const {
  return AlarmsOfTable(decoder, limits_);
}

WriteFailure WindowLimits::Save(int channel, const std::optional<ChannelLimits>& limits) {
  if (userFile_.isEmpty()) return "there is no settings folder to keep limits in";
  QDir().mkpath(QFileInfo(userFile_).absolutePath());
  const std::string text = SetLimitsLine(ReadText(userFile_), channel, limits);
  // A failed write returns before Read, leaving limits_ as it was.
  if (WriteFailure failure = WriteFileAtomically(ToPath(userFile_), text)) return failure;
  Read();
  return std::nullopt;
}

}  // namespace vormak
