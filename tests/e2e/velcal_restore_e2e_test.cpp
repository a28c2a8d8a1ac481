// A day deleted with F4 on the real screen comes back through velcal restore
// byte for byte, and velcal lists it as deleted until then.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

using VelcalRestoreE2eTest = PinnedTodayE2eTest;

TEST_F(VelcalRestoreE2eTest, ADayDeletedWithF4IsRestoredByteForByte) {
  DayRecord deleted = MakeRecord(5453, "FIRST \x03");
  deleted.At(65).Assign("LAST LINE");
  const std::string first = RecordBytes(deleted);
  const std::string second = RecordBytes(MakeRecord(5454, "SECOND"));
  WriteFileBytes(DayFile(), first + second);

  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  session.Press(FunctionKey(4));
  ASSERT_TRUE(session.Expect([&] { return session.Text(3, 3, 12) == "12-05-1994"; },
                             "the deletion list"));
  session.Press(VTERM_KEY_ENTER);
  // The second day moving up to row 3 shows that the deletion has gone through.
  ASSERT_TRUE(session.Expect([&] { return session.Text(3, 3, 12) == "12-06-1994"; },
                             "the list without the deleted day"));
  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("F4/Delete"));
  // Only the second record is left, so the bytes compared after the restore cannot be leftovers.
  ASSERT_EQ(ReadFileBytes(DayFile()), second);

  const std::string velcal =
      ShellQuoted(VELCAL_BINARY) + " --data " + ShellQuoted(directory_.string()) + " ";
  const CommandResult listed = RunShellCommand(velcal + "deleted");
  EXPECT_EQ(listed.status, 0);
  // rfind from position 0 matches only at the start, so whatever follows "deleted " is left open.
  EXPECT_EQ(listed.output.rfind("1994-12-05\tdeleted ", 0), 0u) << listed.output;
  const CommandResult restored = RunShellCommand(velcal + "restore 12-05-1994");
  EXPECT_EQ(restored.status, 0);
  // The restored record goes after the remaining one, not back to its old place.
  EXPECT_EQ(ReadFileBytes(DayFile()), second + first);
  // With nothing left to list, the status is 1.
  EXPECT_EQ(RunShellCommand(velcal + "deleted").status, 1);
  EXPECT_EQ(QuitWithF10(session), 0);
}

}  // namespace
}  // namespace veltrano::e2e
