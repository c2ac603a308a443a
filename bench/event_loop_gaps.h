#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace vormak::bench {

// Ticks every millisecond on the window's thread: the largest gap between
// two ticks is the longest the event loop did not answer.
class EventLoopGaps {
 public:
  // `onTick` runs on every tick, after the gap is counted.
  explicit EventLoopGaps(std::function<void()> onTick = {}) : onTick_(std::move(onTick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_ >= 0) largest_ = std::max(largest_, now - last_);
      last_ = now;
      ++ticks_;
      if (onTick_) onTick_();
    });
    clock_.start();
    timer_.start();
  }
  double LargestMs() const { return static_cast<double>(largest_) / 1e6; }
  long long Ticks() const { return ticks_; }
  qint64 NowNanos() const { return clock_.nsecsElapsed(); }

 private:
  std::function<void()> onTick_;
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = -1;
  qint64 largest_ = 0;
  long long ticks_ = 0;
};

}  // namespace vormak::bench
