// Every program finds the book by one rule: --data DIR (or -d DIR), else
// VELTRANO_DATA, else the current directory. A table of the ways, run against
// the four: velcal, velconv, veltrano on a real terminal, and scripts/start
// (in a copy of the script whose build steps and veltrano are stand-ins that
// say what they were given). Where there is no book, velcal's reading
// commands say so and create nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kPinnedDay = 5453;  // 12-05-1994, veltrano's pinned today

// One way of naming the book: the arguments, VELTRANO_DATA (empty: unset),
// and which of the three books ("flag", "variable", "here") must be used.
struct Way {
  const char* name;
  bool flag;
  bool shortFlag;
  bool variable;
  const char* expected;
};

constexpr Way kWays[] = {
    {"--data wins over the variable", true, false, true, "flag"},
    {"-d wins over the variable", true, true, true, "flag"},
    {"the variable without a flag", false, false, true, "variable"},
    {"the current directory without either", false, false, false, "here"},
};

class DataDirectoryE2eTest : public PinnedTodayE2eTest {
 protected:
  void SetUp() override {
    ::unsetenv("VELTRANO_DATA");
    for (const char* book : {"flag", "variable", "here"}) {
      fs::create_directories(Book(book));
      WriteFileBytes(Book(book) / "vl.dat",
                     RecordBytes(MakeRecord(kPinnedDay, std::string("BOOK ") + book)));
    }
  }

  // An old day file for velconv in every book, of a day of its own.
  std::string OldDayFiles(int day) const {
    const std::string name = std::to_string(day) + ".apt";
    for (const char* book : {"flag", "variable", "here"}) WriteFileBytes(Book(book) / name, std::string(65 * 67, ' '));
    return name;
  }

  fs::path Book(const std::string& name) const { return directory_ / name; }

  std::vector<std::string> Arguments(const Way& way) const {
    if (!way.flag) return {};
    return {way.shortFlag ? "-d" : "--data", Book("flag").string()};
  }

  // `program` with the way's arguments and `more`, run by sh in the book "here".
  std::string Shell(const Way& way, const std::string& program, const std::string& more = "") const {
    std::string command = "cd " + ShellQuoted(Book("here").string()) + " && env -u VELTRANO_DATA ";
    if (way.variable) command += "VELTRANO_DATA=" + ShellQuoted(Book("variable").string()) + " ";
    command += program;
    for (const std::string& argument : Arguments(way)) command += " " + ShellQuoted(argument);
    return command + " " + more + " </dev/null 2>&1";
  }

  // A copy of scripts/start whose deps, cmake and veltrano only say what they got.
  fs::path StandInStart() const {
    const fs::path root = directory_ / "tree";
    fs::create_directories(root / "scripts");
    fs::create_directories(root / "build/apps");
    fs::create_directories(root / "bin");
    fs::copy_file(fs::path(VELTRANO_SOURCE_DIR) / "scripts/start", root / "scripts/start");
    WriteScript(root / "scripts/deps", "exit 0");
    WriteScript(root / "bin/cmake", "exit 0");
    WriteScript(root / "build/apps/veltrano", "echo \"veltrano got data=$VELTRANO_DATA args=$*\"");
    return root;
  }

  static void WriteScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  }
};

TEST_F(DataDirectoryE2eTest, VelcalVelconvAndVeltranoFollowOneRule) {
  int oldDay = kPinnedDay;
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const std::string expected = std::string("BOOK ") + way.expected;
    const CommandResult agenda = RunShellCommand(Shell(way, ShellQuoted(VELCAL_BINARY), "agenda --from 12-05-1994"));
    EXPECT_EQ(agenda.status, 0) << agenda.output;
    EXPECT_EQ(agenda.output, "1994-12-05\t07:00\t" + expected + "\n");

    const std::string old = OldDayFiles(++oldDay);
    const CommandResult converted = RunShellCommand(Shell(way, ShellQuoted(VELCONV_BINARY)));
    EXPECT_EQ(converted.status, 0) << converted.output;
    for (const char* book : {"flag", "variable", "here"}) {
      EXPECT_EQ(fs::exists(Book(book) / old), std::string(book) != way.expected) << book;
    }

    LaunchOptions options = VeltranoOnPinnedToday(Book("here"), Arguments(way));
    if (way.variable) options.environment.push_back({"VELTRANO_DATA", Book("variable").string()});
    TerminalSession session(options);
    ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
    EXPECT_TRUE(session.ScreenContains(expected)) << session.ScreenText();
    EXPECT_EQ(QuitWithF10(session), 0);
  }
}

TEST_F(DataDirectoryE2eTest, ScriptsStartPassesTheDirectoryAsTheVariable) {
  const fs::path root = StandInStart();
  const std::string start = "PATH=" + ShellQuoted((root / "bin").string()) + ":\"$PATH\" sh " +
                            ShellQuoted((root / "scripts/start").string());
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const std::string expected = Book(way.expected).string();
    const CommandResult started = RunShellCommand(Shell(way, start, "/B"));
    EXPECT_EQ(started.status, 0) << started.output;
    EXPECT_NE(started.output.find("veltrano got data=" + expected + " args=/B\n"), std::string::npos)
        << started.output;
    EXPECT_NE(started.output.find("veltrano: appointments in " + expected + "\n"), std::string::npos)
        << started.output;
    // The line for the shell profile, unless the variable already says it.
    const bool profileLine = started.output.find("export VELTRANO_DATA='" + expected + "'") != std::string::npos;
    EXPECT_EQ(profileLine, std::string(way.expected) != "variable") << started.output;
  }
}

// An empty DIR is refused as the programs refuse it, never taken for none.
TEST_F(DataDirectoryE2eTest, ScriptsStartRefusesAnEmptyDirectory) {
  const fs::path root = StandInStart();
  const std::string start = "VELTRANO_DATA=" + ShellQuoted(Book("variable").string()) + " PATH=" +
                            ShellQuoted((root / "bin").string()) + ":\"$PATH\" sh " +
                            ShellQuoted((root / "scripts/start").string());
  for (const char* arguments : {"--data=", "--data ''", "-d ''", "-d"}) {
    SCOPED_TRACE(arguments);
    const CommandResult started = RunShellCommand(start + " " + arguments + " </dev/null 2>&1");
    EXPECT_EQ(started.status, 2);
    EXPECT_EQ(started.output, "veltrano: --data needs a directory: --data DIR\n");
  }
}

// A relative directory is taken from where the script runs, also when the
// user's CDPATH names another directory holding the same name.
TEST_F(DataDirectoryE2eTest, ScriptsStartTakesARelativeDirectoryFromWhereItRuns) {
  const fs::path root = StandInStart();
  fs::create_directories(directory_ / "decoy" / "book");
  fs::create_directories(Book("here") / "book");
  const CommandResult started = RunShellCommand(
      "cd " + ShellQuoted(Book("here").string()) + " && env -u VELTRANO_DATA CDPATH=" +
      ShellQuoted((directory_ / "decoy").string()) + " PATH=" + ShellQuoted((root / "bin").string()) +
      ":\"$PATH\" sh " + ShellQuoted((root / "scripts/start").string()) + " --data book /B </dev/null 2>&1");
  EXPECT_EQ(started.status, 0) << started.output;
  EXPECT_NE(started.output.find("veltrano got data=" + (Book("here") / "book").string() + " args=/B\n"),
            std::string::npos)
      << started.output;
}

TEST_F(DataDirectoryE2eTest, WithoutABookVelcalSaysSoAndCreatesNothing) {
  const fs::path empty = directory_ / "empty";
  fs::create_directories(empty);
  for (const std::string command : {"agenda", "next", "search X", "deleted", "export --ics days.ics"}) {
    SCOPED_TRACE(command);
    const CommandResult result = RunShellCommand("cd " + ShellQuoted(empty.string()) +
                                                 " && env -u VELTRANO_DATA " + ShellQuoted(VELCAL_BINARY) +
                                                 " " + command + " 2>&1");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "velcal: no appointment book in " + empty.string() +
                                 " (no vl.dat): give --data DIR or set VELTRANO_DATA\n");
  }
  EXPECT_TRUE(fs::is_empty(empty)) << "no vl.id, no calendar";
}

}  // namespace
}  // namespace veltrano::e2e
