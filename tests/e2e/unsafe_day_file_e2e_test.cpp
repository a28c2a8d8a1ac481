// The real veltrano when vl.dat turns into something it must not write: a
// directory while a day is open ends the program on its fatal line, and the
// day's marker goes with it; a symbolic link that belongs to another user is
// refused on its fatal line, with the reason below it once the program has
// ended, before anything is written through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

const VTermKey kF10 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(10));
constexpr const char* kBadFileMode = "Bad File Mode - Stay on This Screen and Call Technical Support";

class UnsafeDayFileE2eTest : public ::testing::Test {
 protected:
  LaunchOptions Options() const { return VeltranoOnPinnedToday(directory_); }

  // After the fatal line: any key ends the program, the terminal restored.
  static void EndsOnItsLine(TerminalSession& session, const std::string& line) {
    ASSERT_TRUE(session.Expect([&] { return session.Text(2, 1, static_cast<int>(line.size())) == line; },
                               "\"" + line + "\" on row 2"));
    session.Type("q");
    EXPECT_EQ(session.WaitForExit(), 1);
    EXPECT_FALSE(session.AltScreen());
  }

  testing::ScratchDirectory scratch_{"veltrano-unsafe-e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
};

TEST_F(UnsafeDayFileE2eTest, AFatalErrorWhileEditingDeletesTheMarker) {
  TerminalSession session(Options());
  OpenTodayInEditor(session);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(std::filesystem::exists(directory_ / kPinnedTodayMarker));
  std::filesystem::create_directory(directory_ / "vl.dat");
  session.Press(kF10);
  EndsOnItsLine(session, std::string(" 75  ") + kBadFileMode);
  EXPECT_FALSE(std::filesystem::exists(directory_ / kPinnedTodayMarker));
}

TEST_F(UnsafeDayFileE2eTest, ALinkOfAnotherUsersIsRefusedOnItsLine) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
  const std::filesystem::path victim = directory_ / "victim.dat";
  { std::ofstream(victim) << std::string(4357, ' '); }
  std::filesystem::create_symlink("victim.dat", directory_ / "vl.dat");
  ASSERT_EQ(lchown((directory_ / "vl.dat").c_str(), 65534, 65534), 0);
  TerminalSession session(Options());
  ASSERT_TRUE(session.ExpectText("V E L T R A N O"));
  session.Type("x");
  EndsOnItsLine(session, std::string(" 76  ") + kBadFileMode);
  EXPECT_TRUE(session.ScreenContains("vl.dat: a symbolic link that belongs to another user is not followed"));
  EXPECT_EQ(std::filesystem::file_size(victim), 4357u);
}

}  // namespace
}  // namespace veltrano::e2e
