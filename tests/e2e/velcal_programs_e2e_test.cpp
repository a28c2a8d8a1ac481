// velcal and velcal-calendar as users meet them: the commands that show days
// start without loading libical, cairo or pango (the dynamic loader's own
// account of what it loads, LD_DEBUG=libs), the others are handed over to
// velcal-calendar and load them there, and a velcal without velcal-calendar
// says so for those commands and runs the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/shell_command.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kInvitation =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270105T093000\r\n"
    "SUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class VelcalProgramsE2eTest : public ::testing::Test {
 protected:
  VelcalProgramsE2eTest() { testing::WriteFileBytes(scratch_.path() / "one.ics", kInvitation); }
  std::string Velcal(const std::string& velcal, const std::string& arguments) const {
    return ShellQuoted(velcal) + " --data " + ShellQuoted(book().string()) + " " + arguments;
  }
  std::string Invitation() const { return ShellQuoted((scratch_.path() / "one.ics").string()); }
  fs::path book() const { return scratch_.path(); }
  testing::ScratchDirectory scratch_{"velcal-programs"};
};

// The libraries the loader initialized in a run, one path a line.
std::string LoadedBy(const std::string& command) {
  return RunShellCommand("LD_DEBUG=libs " + command + " 2>&1 >/dev/null | sed -n 's/.*calling init: //p'").output;
}

bool LoadsCalendarLibraries(const std::string& loaded) {
  for (const char* library : {"libical", "libcairo", "libpango", "libicu", "libglib"}) {
    if (loaded.find(library) != std::string::npos) return true;
  }
  return false;
}

TEST_F(VelcalProgramsE2eTest, TheCommandsThatShowDaysLoadNoCalendarLibraries) {
  ASSERT_EQ(RunShellCommand(Velcal(VELCAL_BINARY, "import " + Invitation())).status, 0);
  for (const char* command : {"agenda --from 2027-01-05", "next", "search DENTIST", "week 2027-01-05",
                              "month 2027-01-05", "deleted", "add 2027-01-06 10:00 CALL"}) {
    const std::string loaded = LoadedBy(Velcal(VELCAL_BINARY, command));
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << command << " (LD_DEBUG said nothing)";
    EXPECT_FALSE(LoadsCalendarLibraries(loaded)) << command << " loaded:\n" << loaded;
  }
  // Handed over, the same probe sees them: the check above can fail.
  EXPECT_TRUE(LoadsCalendarLibraries(LoadedBy(Velcal(VELCAL_BINARY, "export --ics -"))));
  EXPECT_EQ(RunShellCommand(Velcal(VELCAL_BINARY, "agenda --from 2027-01-05 --days 2")).output,
            "2027-01-05\t09:30\tDENTIST\n2027-01-06\t10:00\tCALL\n");
}

TEST_F(VelcalProgramsE2eTest, WithoutVelcalCalendarItsCommandsSaySoAndTheOthersRun) {
  const fs::path alone = scratch_.path() / "alone" / "bin" / "velcal";
  fs::create_directories(alone.parent_path());
  fs::copy_file(VELCAL_BINARY, alone);
  const CommandResult added = RunShellCommand(Velcal(alone.string(), "add 2027-01-05 9:30 DENTIST"));
  EXPECT_EQ(added.status, 0) << added.output;
  const std::string missing = "velcal: velcal-calendar, which runs import, export, sync and print, is missing";
  for (const std::string& command : {"import " + Invitation(), std::string("export --ics -"),
                                    std::string("sync --vdir ") + ShellQuoted(book().string()),
                                    std::string("print --week --pdf -")}) {
    const CommandResult run = RunShellCommand(Velcal(alone.string(), command) + " 2>&1");
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_EQ(run.output.rfind(missing, 0), 0u) << command << ": " << run.output;
  }
  // A usage error is velcal's own, said before any handing over.
  const CommandResult misused = RunShellCommand(Velcal(alone.string(), "import --week x.ics") + " 2>&1");
  EXPECT_EQ(misused.status, 2);
  EXPECT_NE(misused.output.find("--week is not an option of import"), std::string::npos) << misused.output;
  EXPECT_EQ(RunShellCommand(Velcal(alone.string(), "agenda --from 2027-01-05")).output,
            "2027-01-05\t09:30\tDENTIST\n");
}

}  // namespace
}  // namespace veltrano::e2e
