// velconv as the user meets it: on a terminal its progress screen stays after it
// ends (the shell's prompt below it, after the lines velconv adds), with no old
// files the screen is cleared, a window too small for it gets plain lines; and under a file-size limit the write fails with
// a message instead of the process dying, vl.dat whole and the old file kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/veltrano_session.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

constexpr const char* kPrompt = "PROMPT$";

std::string FullOldFile(const std::string& tag) {
  std::string bytes;
  for (int k = 1; k <= 65; ++k) {
    std::string slot = tag + " line " + std::to_string(k);
    slot.resize(67, ' ');
    bytes += slot;
  }
  return bytes;
}

// velconv run by a shell, which prints its prompt once velconv has ended.
// `before` runs first (say, to leave text on the screen).
LaunchOptions VelconvThenPrompt(const std::filesystem::path& directory, const std::string& before = "",
                                const std::string& prefix = "") {
  LaunchOptions options;
  options.argv = {"/bin/sh", "-c",
                  before + prefix + " " + ShellQuoted(VELCONV_BINARY) + "; echo \"status $?\"; printf '" +
                      kPrompt + " '"};
  options.workingDirectory = directory.string();
  return options;
}

void ExpectConverterRows(const TerminalSession& session) {
  EXPECT_EQ(session.Text(1, 1, 38), " Veltrano v 4.00 Converter velconv.EXE");
  EXPECT_EQ(session.Cell(1, 80).bg, kAnsiRed);
  EXPECT_EQ(session.Cell(1, 1).fg, kAnsiBrightWhite);
  EXPECT_EQ(session.Text(3, 2, 25), "Conversion Started . . .");
  EXPECT_EQ(session.Cell(3, 2).fg, kAnsiBlack);
  EXPECT_EQ(session.Cell(3, 2).bg, kAnsiCyan);
  EXPECT_EQ(session.Text(5, 2, 18), "Converting File: ");
  for (int row = 2; row <= 8; ++row) EXPECT_EQ(session.Cell(row, 80).bg, kAnsiCyan) << "row " << row;
  EXPECT_FALSE(session.AltScreen());
}

// Rows 9 and below carry nothing of the converter's screen.
void ExpectPlainFromRow9(const TerminalSession& session) {
  for (int row = 9; row <= session.Rows(); ++row) EXPECT_NE(session.Cell(row, 80).bg, kAnsiCyan) << "row " << row;
}

class VelconvE2eTest : public VeltranoE2eTest {};

TEST_F(VelconvE2eTest, TheScreenStaysWithTheLinesItAddsAndThePromptBelowRow9) {
  WriteFileBytes(directory_ / "3652.apt", FullOldFile("3652"));
  WriteFileBytes(directory_ / "3653.apt", std::string(35, 'x'));
  WriteFileBytes(directory_ / "0.apt", "");
  TerminalSession session(VelconvThenPrompt(directory_));
  ASSERT_TRUE(session.ExpectText(kPrompt));
  ASSERT_NO_FATAL_FAILURE(ExpectConverterRows(session));
  EXPECT_EQ(session.Text(7, 2, 23), "Conversion Ended . . .");
  EXPECT_EQ(session.Text(9), std::string(80, ' '));
  ExpectPlainFromRow9(session);
  // Below row 9: the note on the short file, the file left, the summary, the
  // status, then the prompt.
  EXPECT_TRUE(session.Text(10).starts_with(
      "3653.apt: short file: 0 of the 65 lines and 35 bytes of line 1; the rest blank "))
      << session.ScreenText();
  EXPECT_TRUE(session.Text(11).starts_with("0.apt: not converted, left in place: day 0 "));
  EXPECT_TRUE(session.Text(12).starts_with("2 days converted, 1 file left in place. "));
  EXPECT_EQ(session.Text(13, 1, 8), "status 1");
  EXPECT_EQ(session.Text(14, 1, 7), kPrompt);
  EXPECT_EQ(session.CursorRow(), 14);
  EXPECT_EQ(session.CursorCol(), 9);
}

TEST_F(VelconvE2eTest, WithNoOldFilesTheScreenIsClearedAndThePromptAtTheTop) {
  TerminalSession session(VelconvThenPrompt(directory_, "echo earlier output; "));
  ASSERT_TRUE(session.ExpectText(kPrompt));
  EXPECT_FALSE(session.ScreenContains("earlier output")) << session.ScreenText();
  EXPECT_FALSE(session.ScreenContains("Veltrano")) << session.ScreenText();
  EXPECT_EQ(session.Text(1, 1, 8), "status 0");
  EXPECT_EQ(session.Text(2, 1, 7), kPrompt);
  EXPECT_FALSE(session.AltScreen());
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
}

TEST_F(VelconvE2eTest, AWindowTooSmallForTheScreenGetsThePlainLines) {
  WriteFileBytes(directory_ / "3652.apt", FullOldFile("3652"));
  LaunchOptions options = VelconvThenPrompt(directory_);
  options.rows = 24;
  TerminalSession session(options);
  ASSERT_TRUE(session.ExpectText(kPrompt));
  EXPECT_EQ(session.Text(1, 1, 24), "Conversion Started . . .");
  EXPECT_EQ(session.Text(2, 1, 25), "Converting File: 3652.apt");
  EXPECT_EQ(session.Text(3, 1, 22), "Conversion Ended . . .");
  EXPECT_EQ(session.Text(4, 1, 16), "1 day converted.");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "3652.apt"));
}

// A limit that lets the first append through and cuts the second one short.
std::string FileSizeLimitPrefix(std::size_t bytes) {
  return "prlimit --fsize=" + std::to_string(bytes) + " ";
}

TEST_F(VelconvE2eTest, UnderAFileSizeLimitTheWriteFailsWithTheCauseAndLosesNothing) {
  const std::string before = RecordBytes(MakeRecord(61, "STORED"));
  const std::size_t limit = 2 * kRecordSize + 1000;  // one more record, and part of another
  for (const bool onTerminal : {false, true}) {
    SCOPED_TRACE(onTerminal ? "on a terminal" : "without one");
    WriteFileBytes(DayFile(), before);
    WriteFileBytes(directory_ / "3652.apt", FullOldFile("3652"));
    WriteFileBytes(directory_ / "3653.apt", FullOldFile("3653"));
    std::string shown;
    if (onTerminal) {
      TerminalSession session(VelconvThenPrompt(directory_, "", FileSizeLimitPrefix(limit)));
      ASSERT_TRUE(session.ExpectText(kPrompt));
      ExpectConverterRows(session);
      ExpectPlainFromRow9(session);
      shown = session.Text(10) + session.Text(11);
    } else {
      shown = RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " + FileSizeLimitPrefix(limit) +
                              ShellQuoted(VELCONV_BINARY) + " </dev/null 2>&1; echo \"status $?\"")
                  .output;
    }
    EXPECT_NE(shown.find("velconv: vl.dat: write: File too large"), std::string::npos) << shown;
    EXPECT_NE(shown.find("status 2"), std::string::npos) << shown;
    const std::string after = ReadFileBytes(DayFile());
    ASSERT_EQ(after.size(), 2 * kRecordSize) << "no fragment of the cut-short record";
    EXPECT_EQ(after.substr(0, kRecordSize), before);
    const bool first3652 = after.find("3652 line 65") != std::string::npos;
    EXPECT_NE(after.find(first3652 ? "3652 line 65" : "3653 line 65"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(directory_ / (first3652 ? "3652.apt" : "3653.apt")));
    EXPECT_TRUE(std::filesystem::exists(directory_ / (first3652 ? "3653.apt" : "3652.apt")))
        << "the old file of the day that failed stays";

    // Without the limit a second run converts the rest.
    const CommandResult again =
        RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " + ShellQuoted(VELCONV_BINARY) +
                        " </dev/null 2>&1");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(ReadFileBytes(DayFile()).size(), 3 * kRecordSize);
    std::filesystem::remove(DayFile());
  }
}

}  // namespace
}  // namespace veltrano::e2e
