#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <vector>

#include "input/open_files.h"

namespace vormak {

class BottomRow;
class BusyPointer;

// What went wrong in a load, for the status line: files that could not be
// read, beacons dropped, a read stopped; empty when nothing did.
QString LoadProblems(const LoadResult& result, const BeaconDecoder& decoder);

// Keeps the window informed while the core reads the chosen files into a
// table of their own: the current input, progress in the status line and
// the busy pointer. The window answers every 20 ms meanwhile.
class LoadProgress : public LoadListener {
 public:
  LoadProgress(const BeaconDecoder& decoder, BottomRow& row, BusyPointer& busy,
               QString& currentInput);

  void FileStarting(const std::string& path) override;
  void FileFailed(const std::string& path, const std::string& reason) override;
  void FileDone(const std::string& path) override;
  void BytesRead(std::uint64_t read, std::uint64_t size) override;
  bool StopRequested() override;
  void LineProgress(std::int64_t line) override;
  // The table's records after each file, for the view to follow file by file.
  const std::vector<int>& RecordsAfterFiles() const { return recordsAfterFiles_; }

 private:
  const BeaconDecoder& decoder_;
  BottomRow& row_;
  BusyPointer& busy_;
  QString& currentInput_;
  QElapsedTimer sinceRepaint_;
  QElapsedTimer sinceEvents_;
  bool failed_ = false;
  int recordsBefore_ = 0;
  std::vector<int> recordsAfterFiles_;
  std::uint64_t droppedBefore_ = 0;
};

}  // namespace vormak
