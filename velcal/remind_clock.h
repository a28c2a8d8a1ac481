// The reminder's clock, behind a seam: the time now, and a sleep until a
// time, a change on a descriptor, or the clock being set. Tests give the loop
// a clock of their own that moves as they say; the program's clock is the
// system's wall clock.
#pragma once

#include <optional>

#include "store/file_ops.h"
#include "velcal/remind_plan.h"

namespace veltrano::velcal {

class RemindClock {
 public:
  virtual ~RemindClock() = default;
  virtual Seconds Now() = 0;
  // Returns when `wakeAt` has come (never, for nothing), `watch` has
  // something to read, or the clock was set; false when the loop should stop.
  virtual bool Sleep(std::optional<Seconds> wakeAt, int watch) = 0;
};

// CLOCK_REALTIME through a timerfd set to the absolute wake time with
// TFD_TIMER_CANCEL_ON_SET: a clock set forward or back, or a resume from
// suspend, ends the sleep at once, and nothing wakes the program in between.
class SystemClock : public RemindClock {
 public:
  SystemClock();  // throws IoError
  Seconds Now() override;
  bool Sleep(std::optional<Seconds> wakeAt, int watch) override;

 private:
  FileHandle timer_;
};

}  // namespace veltrano::velcal
