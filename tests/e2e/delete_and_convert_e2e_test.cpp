// The real programs: veltrano's F4 deleting the first listed day through a
// real terminal, and velconv converting three old files, on a terminal (its
// progress screen read through libvterm) and without one (plain lines on a pipe).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

// Each test seeds day files in the fixture's own directory, runs a real program there and compares
// the bytes and names left on disk with what the screen or pipe reported. Both conversion tests
// share one writer for the old files and one check of the result, so a terminal run and a piped
// run are held to the same outcome. The program is a separate process, so the files are checked
// only after its screen or its exit shows that the step is done.
constexpr VTermKey kF4 = FunctionKey(4);

using DeleteAndConvertE2eTest = PinnedTodayE2eTest;

TEST_F(DeleteAndConvertE2eTest, F4EnterOnTheFirstDayThenF10DeletesExactlyThatDay) {
  const std::string first = RecordBytes(MakeRecord(5453, "FIRST"));
  const std::string second = RecordBytes(MakeRecord(5454, "SECOND"));
  // Day 61 is 03-01-1980, the earliest date but stored last, so the expected rows appear only if
  // the list keeps file order instead of sorting by date.
  const std::string third = RecordBytes(MakeRecord(61, "THIRD"));
  WriteFileBytes(DayFile(), first + second + third);

  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  ASSERT_TRUE(session.ExpectText("F4/Delete"));
  session.Press(kF4);
  ASSERT_TRUE(session.Expect(
      [&] {
        return session.Text(3, 3, 12) == "12-05-1994" && session.Text(4, 3, 12) == "12-06-1994" &&
               session.Text(5, 3, 12) == "03-01-1980";
      },
      "the three days listed in file order"));
  EXPECT_TRUE(session.ScreenContains("Delete Record(s)"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect([&] { return session.Text(3, 3, 12) == "12-06-1994"; },
                             "the list without the deleted day"));
  session.Press(kF10);
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("Delete Record(s)"); },
                             "back on the main screen"));
  ASSERT_TRUE(session.ExpectText("F4/Delete"));
  // Comparing whole contents shows that the two remaining records kept their bytes and their
  // order, not just that the first is gone.
  EXPECT_EQ(ReadFileBytes(DayFile()), second + third);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "vl.tmp"));
  EXPECT_EQ(QuitWithF10(session), 0);
}

// Three old day files, each 65 records of 67 bytes.
void WriteOldFiles(const std::filesystem::path& directory) {
  for (const char* name : {"3652.apt", "3653.APT", "5453.apt"}) {
    std::string bytes;
    for (int k = 1; k <= 65; ++k) {
      std::string slot = std::string(name) + " line " + std::to_string(k);
      // Padded with spaces and no line break, so each file is exactly 65 * 67 = 4355 bytes.
      slot.resize(67, ' ');
      bytes += slot;
    }
    WriteFileBytes(directory / name, bytes);
  }
}

void ExpectThreeDaysConverted(const std::filesystem::path& directory) {
  const std::string bytes = ReadFileBytes(directory / "vl.dat");
  EXPECT_EQ(bytes.size(), 3u * kRecordSize);
  for (const char* name : {"3652.apt", "3653.APT", "5453.apt"}) {
    EXPECT_FALSE(std::filesystem::exists(directory / name)) << name;
    EXPECT_NE(bytes.find(std::string(name) + " line 65"), std::string::npos) << name;
  }
}

TEST_F(DeleteAndConvertE2eTest, VelconvOnATerminalConvertsThreeOldFiles) {
  WriteOldFiles(directory_);
  TerminalSession session(ProgramIn(directory_, VELCONV_BINARY));
  ASSERT_TRUE(session.ExpectText("Conversion Ended . . ."));
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectThreeDaysConverted(directory_);
}

TEST_F(DeleteAndConvertE2eTest, VelconvWithoutATerminalPrintsPlainLines) {
  WriteOldFiles(directory_);
  // An empty old file is the one that stays behind: it turns the exit status to 1 but must not
  // stop the other three from being converted.
  WriteFileBytes(directory_ / "0.apt", "");
  const auto [status, output] =
      RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " + ShellQuoted(VELCONV_BINARY) +
                      " </dev/null 2>&1");
  EXPECT_EQ(status, 1) << output;  // 0.apt left
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "escape sequences on a pipe";
  // Searching backwards from position 0 can match only at the very start, so nothing may be
  // printed before this line.
  EXPECT_EQ(output.rfind("Conversion Started . . .\n", 0), 0u) << output;
  EXPECT_NE(output.find("Converting File: 3653.APT\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Conversion Ended . . .\n"), std::string::npos) << output;
  EXPECT_NE(output.find("0.apt: not converted"), std::string::npos) << output;
  EXPECT_TRUE(output.ends_with("\n3 days converted, 1 file left in place.\n")) << output;
  ExpectThreeDaysConverted(directory_);
  EXPECT_TRUE(std::filesystem::exists(directory_ / "0.apt"));

  const CommandResult help = RunShellCommand(ShellQuoted(VELCONV_BINARY) + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: velconv"), std::string::npos);
}

}  // namespace
}  // namespace veltrano::e2e
