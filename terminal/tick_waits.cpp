// The tick clock from steady_clock; the wait on poll, the self-pipe drained
// after every wake so that the next wait blocks again.
#include "terminal/tick_waits.h"

#include <poll.h>
#include <unistd.h>

#include <array>

#include "console/terminal.h"
#include "terminal/signal_pipe.h"

namespace veltrano {

std::uint32_t TickClock::Ticks() const {
  const std::chrono::duration<double> elapsed = Clock::now() - start_;
  // The cast drops the fraction, so only whole ticks count: 0.1 s is 1.82 ticks and gives 1.
  return static_cast<std::uint32_t>(elapsed.count() * kTicksPerSecond);
}

TickClock::Deadline TickClock::After(int ticks) {
  if (ticks < 0) return std::nullopt;
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(ticks / kTicksPerSecond));
}

int TickClock::MillisecondsUntil(const Deadline& deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounded up, since a remainder of 0.4 ms cut to 0 would make poll return at once and the caller
  // spin until the deadline.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

WaitEnd WaitForWake(int timeoutMs, bool wantInput) {
  std::array<pollfd, 2> fds{{{WakeDescriptor(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
  // With a count of 1, pending typing cannot end the wait; a poll interrupted by a signal returns
  // -1 and counts as Woken.
  const int ready = poll(fds.data(), wantInput ? 2 : 1, timeoutMs);
  // Drained before the caller reads the flags, so a signal landing in between leaves its byte for
  // the next wait.
  DrainWakePipe();
  const bool gone = wantInput && ready > 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  return gone ? WaitEnd::TerminalGone : WaitEnd::Woken;
}

}  // namespace veltrano
