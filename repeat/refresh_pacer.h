// Paces the terminal refreshes of a long run of screen-model updates: at most
// one refresh per interval (about 30 a second), so a slow link is not kept
// busy by a progress line that changes for every day.
#pragma once

#include <chrono>
#include <functional>

namespace veltrano {

class RefreshPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{33};

  explicit RefreshPacer(std::function<Clock::time_point()> now = Clock::now)
      : now_(std::move(now)) {}

  // True for the first call, then once an interval has passed since the last true.
  bool Due() {
    const Clock::time_point now = now_();
    if (shown_ && now - last_ < kInterval) return false;
    shown_ = true;
    last_ = now;
    return true;
  }

 private:
  std::function<Clock::time_point()> now_;
  bool shown_ = false;
  Clock::time_point last_{};
};

}  // namespace veltrano
