#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "telemetry/channel_limits.h"
#include "telemetry/pass_list.h"

namespace vormak::cli {

// A live session's passes: a row of --passes as each ends, and the
// --after-pass command run for it, waited for in the background.
class LivePassOutput {
 public:
  // `rows`: where the rows go (null: none).
  LivePassOutput(const BeaconDecoder& decoder, const Options& options, std::FILE* rows,
                 char decimalSeparator, const ExtraChannels* derived);
  ~LivePassOutput();
  LivePassOutput(const LivePassOutput&) = delete;
  LivePassOutput& operator=(const LivePassOutput&) = delete;

  // The newest record of the table has come at `nowSeconds`.
  void RecordAdded(double nowSeconds);
  // An alarm was raised at `record`.
  void AlarmRaised(int record);
  void Tick(double nowSeconds);
  // The session's end: the pass in progress ends with it, and every command
  // started is waited for.
  void Finish();
  // When Tick is due next (seconds), if a pass is in progress.
  std::optional<double> DueAt() const { return passes_.QuietEndAt(); }
  bool Failed() const { return failed_; }

 private:
  void Ended(const LivePasses::Ended& pass);
  void RunCommand(std::int64_t start, std::int64_t end);

  const BeaconDecoder& decoder_;
  std::FILE* rows_;
  char decimalSeparator_;
  ChannelTable table_;
  std::vector<std::string> command_;
  LivePasses passes_;
  std::vector<int> raisedAt_;  // records of the pass in progress with an alarm raised
  int number_ = 0;
  bool failed_ = false;
  std::vector<std::jthread> commands_;
};

}  // namespace vormak::cli
