#pragma once

#include <QString>
#include <functional>

#include "export/atomic_write.h"

namespace vormak {

class BeaconDecoder;
class BottomRow;
class ChannelGrid;
class RecordView;
struct LimitSet;
class WindowDerived;

// "Write CSV File" and "Write TLM File": beside the current input, named
// after it; the status line says how it went.
class TableExports {
 public:
  // With limits set, the report names the shown record's channels out of them.
  // The derived channels, if any, follow the 43 in both.
  TableExports(const BeaconDecoder& decoder, const RecordView& view, const ChannelGrid& grid,
               const QString& currentInput, BottomRow& row, const LimitSet& limits,
               const WindowDerived& derived);

  void WriteCsvFile();
  void WriteTlmFile();

 private:
  void Write(const char* extension, const std::function<void(const PieceWriter&)>& content);

  const BeaconDecoder& decoder_;
  const RecordView& view_;
  const ChannelGrid& grid_;
  const QString& currentInput_;
  BottomRow& row_;
  const LimitSet& limits_;
  const WindowDerived& derived_;
};

}  // namespace vormak
