#include "ui/window/load_progress.h"

#include <QCoreApplication>
#include <QStringList>

#include "ui/common/qt_text.h"
#include "ui/platform/platform_services.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"

namespace vormak {
namespace {

constexpr qint64 kProgressIntervalMs = 50;
constexpr qint64 kAnswerIntervalMs = 20;

}  // namespace

QString LoadProblems(const LoadResult& result, const BeaconDecoder& decoder) {
  QStringList problems;
  for (const LoadFailure& failure : result.failures) problems << FromPath(ReadFailureText(failure));
  if (result.droppedBeacons > 0) {
    problems << FromBytes(
        DroppedBeaconsText(result.droppedBeacons, decoder.MaxRecords(), kRaiseLimit));
  }
  if (result.stopped) {
    problems.prepend(FromPath(StoppedReadingText(result.currentInput, decoder.RecordCount())));
  }
  return problems.join("; ");
}

LoadProgress::LoadProgress(const BeaconDecoder& decoder, BottomRow& row, BusyPointer& busy,
                           QString& currentInput)
    : decoder_(decoder), row_(row), busy_(busy), currentInput_(currentInput) {
  sinceRepaint_.start();
  sinceEvents_.start();
}

void LoadProgress::FileStarting(const std::string& path) {
  failed_ = false;
  recordsBefore_ = decoder_.RecordCount();
  droppedBefore_ = decoder_.DroppedBeacons();
  currentInput_ = FromPath(path);
  row_.ShowProgress(currentInput_);
  QCoreApplication::processEvents();
  busy_.Show();
}

void LoadProgress::FileFailed(const std::string& path, const std::string& reason) {
  failed_ = true;
  row_.SayProblem(FromPath(ReadFailureText({path, reason})));
}

void LoadProgress::FileDone(const std::string& path) {
  busy_.Restore();
  recordsAfterFiles_.push_back(decoder_.RecordCount());
  if (!failed_) row_.SetStatus(FromPath(path));  // the progress gives way
  // An empty table is not to be taken for a beacon of zeros.
  if (!failed_ && decoder_.RecordCount() == recordsBefore_ &&
      decoder_.DroppedBeacons() == droppedBefore_) {
    row_.SetStatus(FromPath(NoBeaconsText(path)));
  }
  QCoreApplication::processEvents();
}

void LoadProgress::BytesRead(std::uint64_t read, std::uint64_t size) {
  // The window answers every 20 ms; the count is written at most every 50.
  if (sinceEvents_.elapsed() < kAnswerIntervalMs) return;
  if (sinceRepaint_.elapsed() >= kProgressIntervalMs) {
    row_.ShowProgress(FromPath(ReadProgressText(ToPath(currentInput_), read, size)));
    sinceRepaint_.restart();
  }
  QCoreApplication::processEvents();  // Esc and Cancel are heard here
  sinceEvents_.restart();
}

bool LoadProgress::StopRequested() { return row_.StopRequested(); }

void LoadProgress::LineProgress(std::int64_t line) {
  // A large export reads at full speed: the counter is repainted at most
  // every 50 ms, not for every line.
  if (sinceRepaint_.elapsed() < kProgressIntervalMs) return;
  row_.ShowLine(line);
  QCoreApplication::processEvents();
  sinceRepaint_.restart();
}

}  // namespace vormak
