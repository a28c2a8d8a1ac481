// A crash test's child: `work` runs in a forked process that is killed with
// SIGKILL after `delay` (or ends first), so a test can check what a writer
// stopped at a random moment left behind.
// Invariant: the child is reaped before this returns; it never returns into
// the test's own code (it leaves by _exit, kChildThrew when `work` threw).
#pragma once

#include <signal.h>

#include <chrono>
#include <thread>
#include <utility>

#include "tests/support/child_work.h"

namespace veltrano::testing {

// The child's wait status.
template <class Work>
int RunKilledAfter(std::chrono::microseconds delay, Work&& work) {
  const pid_t child = StartChild(std::forward<Work>(work));
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  return WaitStatusOf(child);
}

}  // namespace veltrano::testing
