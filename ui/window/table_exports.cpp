#include "ui/window/table_exports.h"

#include "export/csv_export.h"
#include "export/tlm_report.h"
#include "ui/common/derived_files.h"
#include "ui/common/qt_text.h"
#include "ui/window/bottom_row.h"
#include "ui/window/channel_grid.h"

namespace vormak {

TableExports::TableExports(const BeaconDecoder& decoder, const RecordView& view,
                           const ChannelGrid& grid, PathFor pathFor, BottomRow& row,
                           const LimitSet& limits, const DerivedFiles& derived)
    : decoder_(decoder),
      view_(view),
      grid_(grid),
      pathFor_(std::move(pathFor)),
      row_(row),
      limits_(limits),
      derived_(derived) {}

void TableExports::Write(const char* extension,
                         const std::function<void(const PieceWriter&)>& content) {
  const std::string path = pathFor_(extension);
  if (path.empty()) {
    row_.SayProblem("no input file");
    return;
  }
  const WriteFailure failure = WriteFileAtomically(path, content);
  if (failure) {
    row_.SayProblem(FromPath(WriteFailureText(path, *failure)));
  } else {
    row_.SetStatus(FromPath(WrittenText(path)));
  }
}

void TableExports::WriteCsvFile() {
  // Streamed: a table of millions of records is never held as one text.
  const ChannelTexts captions = grid_.Captions();
  Write(".csv", [&](const PieceWriter& write) {
    WriteCsvExport(decoder_, captions, view_.DecimalSeparator(), write, derived_.Channels());
  });
}

void TableExports::WriteTlmFile() {
  // Asked before the work below, so that no report is put together when there is nowhere to write
  // it; Write asks for the path again itself.
  if (pathFor_(".tlm").empty()) {
    row_.SayProblem("no input file");
    return;
  }
  const int shown = view_.Selector().Position();
  std::vector<DerivedText> derived;
  std::vector<double> derivedValues;
  // Without records both vectors stay empty, and the report then gets a null pointer in place of
  // derived texts.
  if (derived_.Channels() != nullptr && decoder_.RecordCount() > 0) {
    derivedValues.resize(static_cast<std::size_t>(derived_.Channels()->Count()));
    derived_.Channels()->Evaluate(decoder_, shown, 1, derivedValues);
    derived = DerivedTextsOf(*derived_.Channels(), decoder_, shown, view_.DecimalSeparator());
  }
  // Three cases reach the report: no limits set gives null, limits set but no records gives an
  // empty list, and otherwise the list holds what ChannelsOutOfLimits finds.
  std::optional<std::vector<OutOfLimits>> out;
  if (limits_.Any()) {
    out.emplace();
    if (decoder_.RecordCount() > 0) {
      *out = ChannelsOutOfLimits(limits_, decoder_.Bytes(shown), derivedValues);
    }
  }
  const std::string report =
      TlmReportText(view_, grid_.Captions(), grid_.Units(), out ? &*out : nullptr,
                    derived.empty() ? nullptr : &derived);
  Write(".tlm", [&report](const PieceWriter& write) { write(report); });
}

}  // namespace vormak
