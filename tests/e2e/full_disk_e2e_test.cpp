// The real veltrano on a real full disk (a small tmpfs over its directory):
// a save in the day editor fails with no space, the error offers [R]etry, and
// once room is made the retry saves the lines typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/small_tmpfs.h"

namespace veltrano::e2e {
namespace {

class FullDiskE2eTest : public PinnedTodayE2eTest {
 protected:
  testing::SmallTmpfs disk_{directory_, 64};
};

TEST_F(FullDiskE2eTest, ASaveOnAFullDiskIsRetriedOnceThereIsRoom) {
  if (!disk_.Mounted()) GTEST_SKIP() << disk_.Reason();
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
  const std::filesystem::path filler = directory_ / "filler";
  ASSERT_TRUE(disk_.Fill(filler));

  session.Type("lunch with ann");
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 25) == "LUNCH WITH ANN"; }, "typed"));
  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("61  Disk Full - Make Room on the Disk  [A]bort/[R]etry"));
  EXPECT_TRUE(std::filesystem::exists(directory_ / kPinnedTodayMarker)) << "the day stays ours";
  EXPECT_TRUE(testing::StoredRecords(DayFile()).empty());

  std::filesystem::remove(filler);
  session.Type("r");
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 25) == "LUNCH WITH ANN"; },
                             "the main screen shows the saved line"));
  EXPECT_EQ(testing::SlotOfOnlyRecord(DayFile(), 1), "LUNCH WITH ANN");
  EXPECT_FALSE(std::filesystem::exists(directory_ / kPinnedTodayMarker));
  EXPECT_EQ(QuitWithF10(session), 0);
}

}  // namespace
}  // namespace veltrano::e2e
