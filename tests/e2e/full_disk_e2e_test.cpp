// The real veltrano on a real full disk (a small tmpfs over its directory):
// a save in the day editor fails with no space, the error offers [R]etry, and
// once room is made the retry saves the lines typed. The tmpfs is mounted by
// this test where it may mount, else by veltrano's own launch in a mount
// namespace of its own (unshare -Urm), and then seen from here through
// /proc/<pid>/root; where neither is allowed the test is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/small_tmpfs.h"

namespace veltrano::e2e {
namespace {

constexpr int kDiskKilobytes = 64;

class FullDiskE2eTest : public PinnedTodayE2eTest {
 protected:
  // How veltrano is started on the small disk; empty (with the reason in
  // `whyNot`) where no tmpfs can be had.
  std::optional<LaunchOptions> OnSmallDisk(std::string& whyNot) {
    if (disk_.Mounted()) return Options();
    const CommandResult probe = RunShellCommand("unshare -Urm true 2>&1");
    if (probe.status != 0) {
      whyNot = disk_.Reason() + "; nor in a namespace of its own (unshare -Urm: " +
               probe.output + ")";
      return std::nullopt;
    }
    ownNamespace_ = true;
    LaunchOptions options = Options();
    const std::string mountThenRun = "mount -t tmpfs -o size=" + std::to_string(kDiskKilobytes) +
                                     "k tmpfs \"$0\" && cd \"$0\" && exec \"$@\"";
    // After "faketime <date>", which the harness turns into a preload.
    options.argv.insert(options.argv.begin() + 2,
                        {"unshare", "-Urm", "sh", "-c", mountThenRun, directory_.string()});
    return options;
  }

  // The directory as veltrano sees it (the tmpfs), from this process.
  std::filesystem::path Seen(const TerminalSession& session) const {
    if (!ownNamespace_) return directory_;
    return std::filesystem::path("/proc") / std::to_string(session.Pid()) / "root" /
           directory_.relative_path();
  }

  testing::SmallTmpfs disk_{directory_, kDiskKilobytes};
  bool ownNamespace_ = false;
};

TEST_F(FullDiskE2eTest, ASaveOnAFullDiskIsRetriedOnceThereIsRoom) {
  std::string whyNot;
  const std::optional<LaunchOptions> options = OnSmallDisk(whyNot);
  if (!options) GTEST_SKIP() << whyNot;
  TerminalSession session(*options);
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
  const std::filesystem::path disk = Seen(session);
  const std::filesystem::path filler = disk / "filler";
  ASSERT_TRUE(testing::FillDisk(filler)) << filler;

  session.Type("lunch with ann");
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 25) == "LUNCH WITH ANN"; }, "typed"));
  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("61  Disk Full - Make Room on the Disk  [A]bort/[R]etry"));
  EXPECT_TRUE(std::filesystem::exists(disk / kPinnedTodayMarker)) << "the day stays ours";
  EXPECT_TRUE(testing::StoredRecords(disk / "vl.dat").empty());

  std::filesystem::remove(filler);
  session.Type("r");
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 25) == "LUNCH WITH ANN"; },
                             "the main screen shows the saved line"));
  EXPECT_EQ(testing::SlotOfOnlyRecord(disk / "vl.dat", 1), "LUNCH WITH ANN");
  EXPECT_FALSE(std::filesystem::exists(disk / kPinnedTodayMarker));
  EXPECT_EQ(QuitWithF10(session), 0);
}

}  // namespace
}  // namespace veltrano::e2e
