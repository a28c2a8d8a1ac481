// A file replaced whole on real files, with a failure at each of its file
// operations in turn: the old file stays as it was and no temporary is left.
#include "store/replacement_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "store/fault_seam.h"
#include "store/io_error.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

// Replaces calendar.ics in a scratch directory by way of a temporary beside it, then judges the
// result by file contents and the number of directory entries. The first test fails one file
// operation after another until a replacement runs through undisturbed. The second plants a
// symbolic link where the temporary goes. TearDown clears the faults, so a test that ends early
// leaves none armed for the next.
class ReplacementFileTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearFileFaults(); }
  std::string In(const std::string& name) const { return (scratch_.path() / name).string(); }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(scratch_.path()), {}));
  }
  void Replace(const Directory& directory) {
    ReplacementFile replacement(directory, "calendar.ics", ".calendar.ics.tmp", 0600);
    replacement.Append("NEW ");
    replacement.Append("CALENDAR");
    replacement.Commit();
  }

  testing::ScratchDirectory scratch_{"veltrano-replace"};
};

TEST_F(ReplacementFileTest, AFailureAtAnyStepLeavesTheOldFileWholeAndNoTemporary) {
  const Directory directory = Directory::Open(scratch_.path().string());
  // The number of operations is not written down here: the loop ends at the first step that lies
  // beyond the last one.
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failing file operation " + std::to_string(step));
    // Both files are laid down afresh before the fault is armed, so the setup does not use up the
    // count.
    testing::WriteFileBytes(In("calendar.ics"), "OLD CALENDAR");
    testing::WriteFileBytes(In(".calendar.ics.tmp"), "a leftover of a killed run");
    FailNthFileOperation(step, EIO);
    bool failed = false;
    try {
      Replace(directory);
    } catch (const IoError&) {
      failed = true;
    }
    // A fault still armed was never reached, so this replacement ran to its end. It has to be read
    // before the faults are cleared.
    const bool fired = !FileFaultArmed();
    ClearFileFaults();
    EXPECT_EQ(failed, fired);
    const std::string now = testing::ReadFileBytes(In("calendar.ics"));
    if (!fired) {
      EXPECT_EQ(now, "NEW CALENDAR");
      EXPECT_EQ(Entries(), 1u);
      break;
    }
    // A failure at the leftover's removal leaves the leftover for later.
    EXPECT_EQ(now, "OLD CALENDAR");
    EXPECT_EQ(Entries(), step == 1 ? 2u : 1u) << "the temporary is removed";
    // Stops the test if faults keep firing, which would otherwise loop forever.
    ASSERT_LT(step, 20);
  }
}

TEST_F(ReplacementFileTest, ALinkAtTheTemporaryNameIsReplacedNotFollowed) {
  testing::WriteFileBytes(In("elsewhere"), "SOMEONE ELSE'S");
  std::filesystem::create_symlink(In("elsewhere"), In(".calendar.ics.tmp"));
  Replace(Directory::Open(scratch_.path().string()));
  EXPECT_EQ(testing::ReadFileBytes(In("elsewhere")), "SOMEONE ELSE'S");
  EXPECT_EQ(testing::ReadFileBytes(In("calendar.ics")), "NEW CALENDAR");
}

}  // namespace
}  // namespace veltrano
