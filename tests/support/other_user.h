// Another user's hand in a test: files planted by a forked child that drops
// to `nobody`, as someone sharing a directory with the user would plant them.
// Only root can change user; a test skips (saying why) where it cannot.
// Invariant: the child never returns into the test's own code (it leaves by
// _exit) and is reaped before PlantAs returns.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace veltrano::testing {

inline constexpr uid_t kNobodyUser = 65534;

// Why this process cannot act as another user; empty when it can.
inline std::string WhyNoOtherUser() {
  return ::geteuid() == 0 ? std::string() : "only root can act as another user to plant files";
}

// Runs `plant` in a child as `uid` (group the same number); true when it
// returned true there.
inline bool PlantAs(uid_t uid, const std::function<bool()>& plant) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    bool done = false;
    if (::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0) {
      try {
        done = plant();
      } catch (...) {
      }
    }
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// As WhyNoOtherUser, and also when `uid` cannot write into `directory` (the
// temporary directory may lie under one only root may enter).
inline std::string WhyCannotPlantIn(const std::string& directory, uid_t uid = kNobodyUser) {
  if (std::string why = WhyNoOtherUser(); !why.empty()) return why;
  if (!PlantAs(uid, [&] { return ::access(directory.c_str(), W_OK | X_OK) == 0; })) {
    return "user " + std::to_string(uid) + " cannot write into " + directory;
  }
  return {};
}

// A symbolic link at `at` holding `target`, made by `uid`.
inline bool PlantLinkAs(uid_t uid, const std::string& target, const std::string& at) {
  return PlantAs(uid, [&] { return ::symlink(target.c_str(), at.c_str()) == 0; });
}

}  // namespace veltrano::testing
