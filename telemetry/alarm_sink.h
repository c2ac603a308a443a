#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoding/extra_channels.h"
#include "input/live_sinks.h"
#include "telemetry/channel_limits.h"

namespace vormak {

// The alarm tracker as one more sink of a live session: it follows every
// beacon as it arrives, numbered as the table numbers its records, and
// keeps the events of the last one until a front end takes them.
class AlarmSink : public BeaconSink {
 public:
  // `nextRecord`: the number the session's first beacon gets. `extra` may
  // be null.
  AlarmSink(const LimitSet& limits, const ExtraChannels* extra, int nextRecord)
      : limits_(limits), extra_(extra), nextRecord_(nextRecord) {
    tracker_.emplace(limits_);
  }

  // The limits were read again: they hold from the next beacon on, every
  // alarm raised anew.
  void Renew() {
    tracker_.reset();
    tracker_.emplace(limits_);
  }

  void BeaconReceived(const BeaconBytes& bytes, std::optional<std::int64_t> millis,
                      std::uint64_t /*nowMillis*/) override {
    events_.clear();
    const int record = nextRecord_++;
    tracker_->Feed(record, bytes, events_);
    if (extra_ == nullptr || extra_->Count() == 0 || !limits_.AnyExtra() ||
        !tracker_->Watches(bytes)) {
      return;
    }
    extraValues_.resize(static_cast<std::size_t>(extra_->Count()));
    extra_->EvaluateBeacon(bytes, millis, extraValues_);
    tracker_->FeedExtra(record, extraValues_, events_);
  }

  // The alarms the last beacon raised and cleared, in channel order.
  std::span<const AlarmEvent> LastEvents() const { return events_; }

 private:
  const LimitSet& limits_;
  const ExtraChannels* extra_;
  std::optional<AlarmTracker> tracker_;
  int nextRecord_;
  std::vector<AlarmEvent> events_;
  std::vector<double> extraValues_;
};

}  // namespace vormak
