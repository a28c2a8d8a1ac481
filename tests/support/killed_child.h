// A crash test's child: `work` runs in a forked process that is killed with
// SIGKILL after `delay` (or ends first), so a test can check what a writer
// stopped at a random moment left behind.
// Invariant: the child is reaped before this returns; it never returns into
// the test's own code (it leaves by _exit, 3 when `work` threw).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace veltrano::testing {

// The child's wait status.
template <class Work>
int RunKilledAfter(std::chrono::microseconds delay, Work&& work) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    try {
      work();
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  return status;
}

}  // namespace veltrano::testing
