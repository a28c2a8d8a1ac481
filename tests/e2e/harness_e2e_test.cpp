// The harness's own promise about a pinned clock: "faketime", <date> runs the
// program itself (not the wrapper, which leaves semaphores behind when it is
// killed) on that date, and a child killed at the end leaves nothing in
// /dev/shm that a later run with the same pid could trip over.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

bool LeftInSharedMemory(pid_t pid) {
  const std::string suffix = '_' + std::to_string(pid);
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string name = entry.path().filename().string();
    if (name.find("faketime") != std::string::npos && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

TEST(HarnessE2eTest, APinnedClockRunsTheProgramItselfAndLeavesNothingBehind) {
  testing::ScratchDirectory directory{"veltrano-harness-e2e"};
  pid_t pid = 0;
  {
    TerminalSession session(VeltranoOnPinnedToday(directory.path()));
    pid = session.Pid();
    ASSERT_TRUE(session.ExpectText("V E L T R A N O"));
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe"),
              std::filesystem::canonical(VELTRANO_BINARY));
    session.Type("x");
    ASSERT_TRUE(session.ExpectText(kPinnedTodayText));
    session.SendSignal(SIGKILL);
    ASSERT_EQ(session.WaitForExit(), 128 + SIGKILL);
  }
  EXPECT_FALSE(LeftInSharedMemory(pid));
}

}  // namespace
}  // namespace veltrano::e2e
