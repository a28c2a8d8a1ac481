// Finding velcal-calendar from velcal's own path: the installed place first,
// then beside velcal (a build tree), and nothing another user could have put
// there, nor anything but a regular file.
#include "velcal/calendar_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/day_file_bytes.h"
#include "tests/support/other_user.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::velcal {
namespace {

namespace fs = std::filesystem;

// Each test lays out a scratch tree with both places the program may be in, plants stubs there and
// compares what Found() returns. No velcal file is made; the search gets its path alone.
class CalendarProgramTest : public ::testing::Test {
 protected:
  CalendarProgramTest() {
    fs::create_directories(bin());
    fs::create_directories(installed());
  }
  fs::path bin() const { return scratch_.path() / "bin"; }
  // The directory constant is joined to velcal's own, and any ".." is folded away as text, so the
  // path reads exactly as the messages print it.
  fs::path installed() const { return (bin() / kCalendarProgramDirectory).lexically_normal(); }
  std::string velcal() const { return (bin() / "velcal").string(); }
  static void Program(const fs::path& path) {
    testing::WriteFileBytes(path, "#!/bin/true\n");
    // The mode replaces whatever the umask left: 0755, with no write bit for group or others, so a
    // case that expects a refusal has to add its own fault.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  // FindCalendarProgram's message, or "found PATH".
  std::string Found() const {
    try {
      return "found " + FindCalendarProgram(velcal()).path;
    } catch (const CommandError& error) {
      // EXPECT and not ASSERT, since ASSERT returns without a value and this method returns a
      // string.
      EXPECT_EQ(error.status, kExitError);
      return error.what();
    }
  }
  testing::ScratchDirectory scratch_{"calendar-program"};
};

TEST_F(CalendarProgramTest, TheInstalledPlaceComesFirstThenTheBuildTreeSibling) {
  Program(bin() / kCalendarProgram);
  EXPECT_EQ(Found(), "found " + (bin() / kCalendarProgram).string());
  // The sibling stays where it is, so this shows precedence and not just a second lookup.
  Program(installed() / kCalendarProgram);
  EXPECT_EQ(Found(), "found " + (installed() / kCalendarProgram).string());
}

TEST_F(CalendarProgramTest, MissingItNamesItAndBothPlaces) {
  EXPECT_EQ(Found(), std::string("velcal-calendar, which runs import, export, sync and print, is missing: neither ") +
                         (installed() / kCalendarProgram).string() + " nor " +
                         (bin() / kCalendarProgram).string() + " exists");
}

TEST_F(CalendarProgramTest, WhatAnotherUserCouldHavePlantedIsNotRun) {
  const fs::path program = installed() / kCalendarProgram;
  // Each case has one fault. The link's target, for instance, is a regular file with a good mode,
  // so the refusal must come from the link itself.
  const struct {
    const char* name;
    std::function<void()> plant;
    const char* said;
  } cases[] = {
      {"a symbolic link", [&] { Program(bin() / "elsewhere"); fs::create_symlink(bin() / "elsewhere", program); },
       "not a regular file"},
      {"a directory", [&] { fs::create_directory(program); }, "not a regular file"},
      {"a program every user may write",
       [&] { Program(program); fs::permissions(program, fs::perms::others_write, fs::perm_options::add); },
       "writable by every user"},
      {"in a directory every user may write",
       [&] { Program(program); fs::permissions(installed(), fs::perms::all); }, "its directory is writable by every user"},
  };
  for (const auto& c : cases) {
    // Clears what the case before planted, be it a link, a directory or a file; for a link, the
    // link goes and not its target.
    fs::remove_all(program);
    // Undoes an open directory mode, which would otherwise give a later case a second reason for
    // refusal.
    fs::permissions(installed(), fs::perms::owner_all);
    Program(bin() / kCalendarProgram);  // a good one beside velcal is no way around the refusal
    c.plant();
    EXPECT_EQ(Found(), program.string() + ": not run: " + c.said) << c.name;
  }
}

TEST_F(CalendarProgramTest, AnotherUsersProgramIsNotRun) {
  if (const std::string why = testing::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  Program(bin() / kCalendarProgram);
  // Nothing is in the installed place here, so the search reaches the sibling.
  ASSERT_EQ(::chown((bin() / kCalendarProgram).c_str(), testing::kNobodyUser, testing::kNobodyUser), 0);
  EXPECT_EQ(Found(), (bin() / kCalendarProgram).string() + ": not run: owned by another user");
  // The file goes back to root, the user this test runs as, so that the directory's owner is the
  // one fault left.
  ASSERT_EQ(::chown((bin() / kCalendarProgram).c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(bin().c_str(), testing::kNobodyUser, testing::kNobodyUser), 0);
  EXPECT_EQ(Found(), (bin() / kCalendarProgram).string() + ": not run: its directory is owned by another user");
}

}  // namespace
}  // namespace veltrano::velcal
