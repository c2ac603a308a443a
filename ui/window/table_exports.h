#pragma once

#include <QString>
#include <functional>
#include <string>

#include "export/atomic_write.h"

namespace vormak {

class BeaconDecoder;
class BottomRow;
class ChannelGrid;
class RecordView;
struct LimitSet;
class DerivedFiles;

// "Write CSV File" and "Write TLM File": where `pathFor` says (beside the
// current input, named after it, or after the archive and range shown);
// the status line says how it went.
class TableExports {
 public:
  // The path for an extension (".csv"); empty: there is no input to go by.
  using PathFor = std::function<std::string(const char* extension)>;
  // With limits set, the report names the shown record's channels out of them.
  // The derived channels, if any, follow the 43 in both.
  TableExports(const BeaconDecoder& decoder, const RecordView& view, const ChannelGrid& grid,
               PathFor pathFor, BottomRow& row, const LimitSet& limits,
               const DerivedFiles& derived);

  void WriteCsvFile();
  void WriteTlmFile();

 private:
  void Write(const char* extension, const std::function<void(const PieceWriter&)>& content);

  const BeaconDecoder& decoder_;
  const RecordView& view_;
  const ChannelGrid& grid_;
  PathFor pathFor_;
  BottomRow& row_;
  const LimitSet& limits_;
  const DerivedFiles& derived_;
};

}  // namespace vormak
