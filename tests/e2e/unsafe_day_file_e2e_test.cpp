// The real veltrano when vl.dat turns into something it must not write: a
// directory while a day is open ends the program on its fatal line, and the
// day's marker goes with it; a symbolic link that belongs to another user is
// refused on its fatal line, with the reason below it once the program has
// ended, before anything is written through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/day_file_bytes.h"

namespace veltrano::e2e {
namespace {

constexpr const char* kBadFileMode = "Bad File Mode - Stay on This Screen and Call Technical Support";

class UnsafeDayFileE2eTest : public PinnedTodayE2eTest {
 protected:
  // After the fatal line: any key ends the program, the terminal restored.
  static void EndsOnItsLine(TerminalSession& session, const std::string& line) {
    ASSERT_TRUE(session.Expect([&] { return session.Text(2, 1, static_cast<int>(line.size())) == line; },
                               "\"" + line + "\" on row 2"));
    session.Type("q");
    EXPECT_EQ(session.WaitForExit(), 1);
    EXPECT_FALSE(session.AltScreen());
  }
};

TEST_F(UnsafeDayFileE2eTest, AFatalErrorWhileEditingDeletesTheMarker) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
  ASSERT_TRUE(std::filesystem::exists(directory_ / kPinnedTodayMarker));
  std::filesystem::create_directory(DayFile());
  session.Press(kF10);
  EndsOnItsLine(session, std::string(" 75  ") + kBadFileMode);
  EXPECT_FALSE(std::filesystem::exists(directory_ / kPinnedTodayMarker));
}

TEST_F(UnsafeDayFileE2eTest, ALinkOfAnotherUsersIsRefusedOnItsLine) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
  const std::filesystem::path victim = directory_ / "victim.dat";
  testing::WriteFileBytes(victim, std::string(kRecordSize, ' '));
  std::filesystem::create_symlink("victim.dat", DayFile());
  ASSERT_EQ(lchown(DayFile().c_str(), 65534, 65534), 0);
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitle(session));
  EndsOnItsLine(session, std::string(" 76  ") + kBadFileMode);
  EXPECT_TRUE(session.ScreenContains("vl.dat: a symbolic link that belongs to another user is not followed"));
  EXPECT_EQ(std::filesystem::file_size(victim), static_cast<std::uintmax_t>(kRecordSize));
}

}  // namespace
}  // namespace veltrano::e2e
