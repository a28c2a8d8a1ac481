// Work a test runs in a forked child. Whatever the work does, the child
// leaves by _exit: a throw (a store error, a helper that throws) never unwinds
// into the test's own code, where the child would go on to run the rest of
// the test program a second time beside its parent.
// The child's exit status: what the work returned (true 0, false 1, an int as
// it is, 0 when it returns nothing), or kChildThrew.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <type_traits>
#include <utility>

namespace veltrano::testing {

inline constexpr int kChildThrew = 3;

template <class Work>
pid_t StartChild(Work&& work) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child != 0) return child;
  int status = kChildThrew;
  try {
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
      work();
      status = 0;
    } else if constexpr (std::is_same_v<Result, bool>) {
      status = work() ? 0 : 1;
    } else {
      status = static_cast<int>(work());
    }
  } catch (...) {
    status = kChildThrew;
  }
  ::_exit(status);
}

// The raw wait status of `child`, once it has ended.
inline int WaitStatusOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  return status;
}

// The exit status of `child`, once it has ended; -1 when a signal ended it.
inline int ExitStatusOf(pid_t child) {
  const int status = WaitStatusOf(child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when `work` ran to success in a child: returned true, 0 or nothing.
template <class Work>
bool SucceedsInChild(Work&& work) {
  return ExitStatusOf(StartChild(std::forward<Work>(work))) == 0;
}

}  // namespace veltrano::testing
