#pragma once

#include <string>

#include "cli/command_line.h"
#include "decoding/beacon_decoder.h"
#include "decoding/chained_channels.h"
#include "decoding/record_stations.h"
#include "decoding/record_view.h"
#include "derived/derived_channels.h"
#include "export/atomic_write.h"
#include "orbit/orbit_channels.h"
#include "telemetry/channel_limits.h"

namespace vormak::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr const char* kRaiseLimit = "--max-records";

int UsageError(const std::string& message);

// The table, its report or its alarms written somewhere.
bool TableOutputNamed(const Options& options);
// Whether the options name no output (points published are one): the table
// then goes to standard output.
bool NoOutputNamed(const Options& options);

// Writes `bytes` whole to standard output, unbuffered.
bool WriteStandardOutput(std::string_view bytes);

// What the table's outputs take besides the table: limits (the TLM report
// names the shown record's channels out of them and --alarms gets every
// alarm), derived channels, who heard each record (for --passes), and the
// outputs a live session wrote as it went.
struct TableExtras {
  const LimitSet* limits = nullptr;
  const ExtraChannels* derived = nullptr;
  const RecordStations* stations = nullptr;
  bool alarmsWritten = false;
  bool passesWritten = false;
};

// Writes one output, a piece at a time; "-" is standard output. Returns
// false on failure, which it reports.
using Content = std::function<void(const PieceWriter&)>;
bool WriteOutput(const std::string& path, const Content& content);

// Writes the outputs the options name, from the table and the view, beside
// `currentInput` for --write-csv and --write-tlm; with no output named and
// `tableToStdout`, the table to standard output. Reports failures on
// standard error; false when any.
bool WriteOutputs(const Options& options, const BeaconDecoder& decoder, const RecordView& view,
                  const std::string& currentInput, bool tableToStdout,
                  const TableExtras& extras = {});

// The pass list of the whole table as --passes writes it, a piece at a time;
// records without a reception time counted on standard error.
void WritePassList(const BeaconDecoder& decoder, const TableExtras& extras, char decimalSeparator,
                   const PieceWriter& write);

// The derived channels of --derived: none without it; the lines that cannot
// be used named on standard error; false when the file cannot be read.
bool ReadDerivedOption(const Options& options, std::unique_ptr<DerivedChannels>& derived,
                       const ExtraChannels* inputs = nullptr);

// The extra channels of a run as one: the derived ones (--derived), then the
// orbit's (--tle, with the station of --lat, --lon and --alt).
struct ExtraChannelSet {
  std::unique_ptr<DerivedChannels> derived;
  std::optional<Orbit> orbit;
  std::unique_ptr<OrbitChannels> orbitChannels;
  std::unique_ptr<ChainedChannels> chained;
  const ExtraChannels* Get() const;
};
// False, said on stderr, when a file cannot be used; `exit` the status then.
bool ReadExtraOptions(const Options& options, ExtraChannelSet& extra, int& exit);

// The limits of --limits, the derived channels' among them: nothing without
// it; problems on standard error; false when the file cannot be read.
bool ReadLimitsOption(const Options& options, std::optional<LimitSet>& limits,
                      const ExtraChannels* derived = nullptr);

}  // namespace vormak::cli
