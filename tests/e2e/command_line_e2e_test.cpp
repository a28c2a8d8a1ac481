// The programs' command lines from a shell: an option not understood is
// refused with one line and the usage before any screen or file is touched;
// --version prints the project's version; --data=DIR (or --data DIR) works on
// the appointments there and leaves the directory it was started in alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "options/program_version.h"
#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

using CommandLineE2eTest = PinnedTodayE2eTest;

// One program under test: name is the prefix and usage word its own output must carry, binary is
// the path the shell runs.
struct Program {
  const char* name;
  const char* binary;
};

// Tests that loop over this table hold both programs to the same rules, so an entry added here
// must meet all of them.
constexpr Program kPrograms[] = {{"veltrano", VELTRANO_BINARY}, {"velconv", VELCONV_BINARY}};

TEST_F(CommandLineE2eTest, AnOptionNotUnderstoodIsRefusedBeforeAnything) {
  // Four ways to be wrong: a shortened name with a value, a last word that lacks its directory, a
  // value on an option that takes none, and an unknown name.
  const std::vector<std::string> refused = {"--dat=/tmp", "--data", "--help=me", "--printer"};
  for (const Program& program : kPrograms) {
    for (const std::string& argument : refused) {
      // The order of the redirections below matters: 2>&1 first sends standard error to the
      // captured output, then >/dev/null discards standard output alone. Swapped, both would be
      // discarded.
      SCOPED_TRACE(std::string(program.name) + " " + argument);
      // Standard error alone: standard output must stay empty.
      const CommandResult result = RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " +
                                                   ShellQuoted(program.binary) + " " + ShellQuoted(argument) +
                                                   " </dev/null 2>&1 >/dev/null");
      EXPECT_EQ(result.status, 2);
      const std::string firstLine = result.output.substr(0, result.output.find('\n'));
      // rfind with position 0 can match only at the start, so this and the like checks below are
      // prefix tests.
      EXPECT_EQ(firstLine.rfind(std::string(program.name) + ": ", 0), 0u) << result.output;
      // Only the part before '=' must be named: "--dat=/tmp" is looked up as "--dat". Without '=',
      // find gives npos and substr keeps the whole word.
      EXPECT_NE(firstLine.find(argument.substr(0, argument.find('='))), std::string::npos) << result.output;
      EXPECT_NE(result.output.find("\nUsage: " + std::string(program.name)), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "no screen started";
    }
  }
  // Each run started in this directory, so a file made under a relative name by any of them would
  // show up here.
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

// veltrano's dash words: one the last-character rule gives no meaning is
// refused before the screen; -h and -V answer as --help and --version do.
TEST_F(CommandLineE2eTest, VeltranoRefusesADashWordWithoutAMeaning) {
  for (const char* word : {"-x", "-zz", "-dfoo"}) {
    SCOPED_TRACE(word);
    const CommandResult result = RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " +
                                                 ShellQuoted(VELTRANO_BINARY) + " " + word + " </dev/null 2>&1");
    EXPECT_EQ(result.status, 2);
    // With both streams captured together, a match at position 0 also proves that nothing was
    // printed ahead of the refusal.
    EXPECT_EQ(result.output.rfind(std::string("veltrano: unknown option '") + word + "'\nUsage: veltrano", 0), 0u)
        << result.output;
  }
  EXPECT_EQ(RunShellCommand(ShellQuoted(VELTRANO_BINARY) + " -h").output.rfind("Usage: veltrano", 0), 0u);
  EXPECT_EQ(RunShellCommand(ShellQuoted(VELTRANO_BINARY) + " -V").output,
            std::string("veltrano (Veltrano) ") + kProgramVersion + "\n");
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

TEST_F(CommandLineE2eTest, VersionAndHelp) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const CommandResult version = RunShellCommand(ShellQuoted(program.binary) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string(program.name) + " (Veltrano) " + kProgramVersion + "\n");
    const CommandResult help = RunShellCommand(ShellQuoted(program.binary) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: " + std::string(program.name), 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--data=DIR"), std::string::npos) << help.output;
    // An 80-column terminal shows every line whole.
    std::istringstream lines(help.output);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  }
}

TEST_F(CommandLineE2eTest, VeltranoWorksInTheDataDirectoryGiven) {
  const std::filesystem::path book = directory_ / "book";
  const std::filesystem::path started = directory_ / "started-here";
  std::filesystem::create_directories(book);
  std::filesystem::create_directories(started);
  // Day 5453 is 12-05-1994, the pinned today, so the text shows as soon as the main screen opens
  // on that day.
  WriteFileBytes(book / "vl.dat", RecordBytes(MakeRecord(5453, "DENTIST AT NINE")));
  // The two spellings arrive as one word and as two, which is why the argument count is enough to
  // tell the traces apart. The first element spells out its type so that the loop can deduce the
  // list's.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--data=" + book.string()}, {"--data", book.string()}}) {
    SCOPED_TRACE(arguments.size());
    TerminalSession session(VeltranoOnPinnedToday(started, arguments));
    ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
    EXPECT_TRUE(session.ScreenContains("DENTIST AT NINE"));
    ASSERT_NO_FATAL_FAILURE(OpenInEditor(session));
    // The marker of the open day must be in the data directory too, not just the day file; it is
    // checked while the editor is still open.
    EXPECT_TRUE(std::filesystem::exists(book / kPinnedTodayMarker));
    session.Press(VTERM_KEY_ESCAPE);
    EXPECT_EQ(QuitWithF10(session), 0);
  }
  // Checked after both sessions, and before the next command uses the same directory as its
  // starting point.
  EXPECT_TRUE(std::filesystem::is_empty(started));

  // The name is relative to an empty directory, so it cannot exist. The option itself is
  // understood, hence status 1 and a single line instead of status 2 with the usage.
  const CommandResult missing = RunShellCommand("cd " + ShellQuoted(started.string()) + " && " +
                                                ShellQuoted(VELTRANO_BINARY) + " --data=no-such-dir 2>&1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "veltrano: no-such-dir: No such file or directory\n");
}

TEST_F(CommandLineE2eTest, VelconvConvertsInTheDataDirectoryGiven) {
  const std::filesystem::path book = directory_ / "book";
  std::filesystem::create_directories(book);
  std::string old = "OLD LINE";  // 65 lines of 67 bytes, the first one filled
  // Pads the 8 characters with spaces to 65 * 67 = 4355 bytes, leaving the other 64 lines blank.
  old.resize(65 * 67, ' ');
  WriteFileBytes(book / "5453.apt", old);
  const CommandResult result = RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " +
                                               ShellQuoted(VELCONV_BINARY) + " --data " + ShellQuoted(book.string()) +
                                               " </dev/null 2>&1");
  EXPECT_EQ(result.status, 0) << result.output;
  // A conversion consumes its source: the old file is gone and its text is found in vl.dat beside
  // it.
  EXPECT_FALSE(std::filesystem::exists(book / "5453.apt"));
  EXPECT_NE(ReadFileBytes(book / "vl.dat").find("OLD LINE"), std::string::npos);
  // The command started in the parent of book, so a vl.dat here would mean the option was ignored
  // for output.
  EXPECT_FALSE(std::filesystem::exists(directory_ / "vl.dat"));
}

}  // namespace
}  // namespace veltrano::e2e
