// A printer destination that is vl.dat, or another name of it, is never
// written: named so on the command line, veltrano refuses to start and says
// why; become so after it started (a hard link made meanwhile), the print is
// the device fault, and the reason is said below the screen at the end. A
// printer command runs apart from the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

using PrinterDestinationE2eTest = PinnedTodayE2eTest;

TEST_F(PrinterDestinationE2eTest, TheDayFileUnderAnyNameIsRefusedAtStart) {
  const std::string day = RecordBytes(MakeRecord(5453, "DENTIST AT NINE"));
  WriteFileBytes(DayFile(), day);
  const std::filesystem::path elsewhere = directory_ / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  std::filesystem::create_hard_link(DayFile(), elsewhere / "printout.txt");
  for (const std::string& printer : {std::string("vl.dat"), (elsewhere / "printout.txt").string()}) {
    SCOPED_TRACE(printer);
    const CommandResult result = RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " +
                                                 ShellQuoted(VELTRANO_BINARY) + " " +
                                                 ShellQuoted("--printer=" + printer) + " </dev/null 2>&1");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("is vl.dat of the data directory: refused"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "no screen started";
  }
  EXPECT_EQ(ReadFileBytes(DayFile()), day);
}

TEST_F(PrinterDestinationE2eTest, ADestinationThatBecameTheDayFileIsADeviceFault) {
  const std::string day = RecordBytes(MakeRecord(5453, "DENTIST AT NINE"));
  WriteFileBytes(DayFile(), day);
  const std::filesystem::path printout = directory_ / "printout.txt";
  TerminalSession session(Options({"--printer=" + printout.string()}));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  std::filesystem::create_hard_link(DayFile(), printout);
  session.Press(FunctionKey(1));
  ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
  session.Type("F");
  ASSERT_TRUE(session.ExpectText(" 25  Device Fault - Check Printer  [A]bort/[R]etry"));
  session.Type("a");
  ASSERT_TRUE(session.Expect([&] { return OnTheMainScreenOnToday(session) && !session.ScreenContains("Fault"); },
                             "the main screen after [A]bort"));
  EXPECT_EQ(QuitWithF10(session), 0);
  // Said below the restored screen (a long path wraps the line).
  EXPECT_TRUE(session.ScreenContains("refused as a printer")) << session.Text(24) << "\n" << session.Text(25);
  EXPECT_EQ(ReadFileBytes(DayFile()), day);
}

// A printer command runs without the terminal: a spooler that wants to ask
// for a password cannot open it, and nothing it says reaches the screen.
TEST_F(PrinterDestinationE2eTest, APrinterCommandRunsWithoutTheTerminal) {
  const std::filesystem::path printed = directory_ / "printed";
  const std::string command = "|{ if (: </dev/tty) 2>/dev/null; then echo TERMINAL; else echo NONE; fi; "
                              "echo chatter; echo complaint >&2; cat; } > " + ShellQuoted(printed.string());
  TerminalSession session(Options({"--printer=" + command}));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  session.Press(FunctionKey(1));
  ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
  session.Type("A");
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("[F]ull"); }, "printed"));
  EXPECT_EQ(QuitWithF10(session), 0);
  EXPECT_EQ(ReadFileBytes(printed).rfind("NONE\nchatter\nAppointment Schedule for ", 0), 0u) << ReadFileBytes(printed);
  EXPECT_FALSE(session.ScreenContains("complaint"));
}

// A relative destination names a file where veltrano was started, whether it
// came with --printer or from VELTRANO_PRINTER: never one in a shared data
// directory.
TEST_F(PrinterDestinationE2eTest, ARelativeDestinationIsWhereVeltranoStartedFromEitherSource) {
  const std::filesystem::path book = directory_ / "book";
  std::filesystem::create_directory(book);
  WriteFileBytes(book / "vl.dat", RecordBytes(MakeRecord(5453, "DENTIST AT NINE")));
  struct Source {
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* printout;
  };
  const Source sources[] = {
      {{"--data=" + book.string(), "--printer=from-option.txt"}, {}, "from-option.txt"},
      {{"--data=" + book.string()}, {{"VELTRANO_PRINTER", "from-environment.txt"}}, "from-environment.txt"},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.printout);
    LaunchOptions options = Options(source.arguments);
    options.environment = source.environment;
    TerminalSession session(options);
    ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
    session.Press(FunctionKey(1));
    ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
    session.Type("A");
    ASSERT_TRUE(session.Expect([&] { return OnTheMainScreenOnToday(session) && !session.ScreenContains("[F]ull"); },
                               "the main screen after printing"));
    EXPECT_EQ(QuitWithF10(session), 0);
    EXPECT_NE(ReadFileBytes(directory_ / source.printout).find("DENTIST AT NINE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(book / source.printout));
  }
}

}  // namespace
}  // namespace veltrano::e2e
