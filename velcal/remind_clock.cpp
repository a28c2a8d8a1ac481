// The system's wall clock and its one timer.
#include "velcal/remind_clock.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>

#include "store/io_error.h"

namespace veltrano::velcal {
namespace {

// A wake time that never comes, still armed so that a clock set ends the sleep.
constexpr Seconds kNever = std::numeric_limits<std::int32_t>::max() * Seconds{4};

}  // namespace

SystemClock::SystemClock() {
  const int fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "timerfd_create");
  timer_ = FileHandle(fd, "timerfd");
}

Seconds SystemClock::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

bool SystemClock::Sleep(std::optional<Seconds> wakeAt, int watch) {
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(wakeAt.value_or(kNever));
  if (when.it_value.tv_sec <= 0) when.it_value.tv_nsec = 1;  // 0 would disarm it
  if (::timerfd_settime(timer_.fd(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when,
                        nullptr) != 0) {
    ThrowErrno(errno, "timerfd_settime");
  }
  pollfd waits[2] = {{timer_.fd(), POLLIN, 0}, {watch, POLLIN, 0}};
  while (::poll(waits, 2, -1) < 0) {
    if (errno != EINTR) ThrowErrno(errno, "poll");
  }
  // Expired, or ECANCELED for a clock set: either way the round starts again.
  std::uint64_t expirations = 0;
  [[maybe_unused]] const ssize_t got = ::read(timer_.fd(), &expirations, sizeof expirations);
  return true;
}

}  // namespace veltrano::velcal
