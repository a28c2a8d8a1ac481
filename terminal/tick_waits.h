// Time in the program's ticks (18.2 a second) and the one way the backend
// waits: blocked in poll on the signal self-pipe and, when input is wanted,
// the terminal, until one of them wakes it or the time is up.
// Invariant: no wait spins; a terminal that has gone away is said so, not
// polled again and again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace veltrano {

class TickClock {
 public:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;

  TickClock() : start_(Clock::now()) {}
  // Ticks since the clock was made.
  std::uint32_t Ticks() const;
  // `ticks` from now; no deadline for a negative count.
  static Deadline After(int ticks);
  // -1 for no deadline; 0 once it has passed.
  static int MillisecondsUntil(const Deadline& deadline);

 private:
  Clock::time_point start_;
};

enum class WaitEnd {
  Woken,         // a signal, input, or the time passed
  TerminalGone,  // its window closed without a hang-up signal reaching us:
                 // "readable" for ever with nothing to read
};
// Blocks until a signal arrives, input (when `wantInput`) or `timeoutMs`
// (-1: no limit) passes.
WaitEnd WaitForWake(int timeoutMs, bool wantInput);

}  // namespace veltrano
