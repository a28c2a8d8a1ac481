// The velcal binary as a script runs it: an invitation piped into import, and
// a file-size limit that makes the write fail with a message and status 2
// instead of a signal, leaving vl.dat without a partial record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/shell_command.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

const std::string kInvitation =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:x\r\n"
    "DTSTAMP:20261201T000000Z\r\nDTSTART:20270105T093000\r\nSUMMARY:Review\\, room 4\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

class VelcalE2eTest : public ::testing::Test {
 protected:
  std::string Velcal(const std::string& arguments) const {
    return ShellQuoted(VELCAL_BINARY) + " --data " + ShellQuoted(directory_.path().string()) + " " +
           arguments;
  }
  testing::ScratchDirectory directory_{"velcal-e2e"};
};

TEST_F(VelcalE2eTest, AnInvitationPipedIntoImport) {
  const std::filesystem::path invitation = directory_.path() / "invite.ics";
  testing::WriteFileBytes(invitation, kInvitation);
  const CommandResult imported =
      RunShellCommand("cat " + ShellQuoted(invitation.string()) + " | " + Velcal("import -"));
  EXPECT_EQ(imported.status, 0);
  const CommandResult agenda = RunShellCommand(Velcal("agenda --from 01-05-2027"));
  EXPECT_EQ(agenda.status, 0);
  EXPECT_EQ(agenda.output, "2027-01-05\t09:30\tREVIEW, ROOM 4\n");
}

TEST_F(VelcalE2eTest, AFileSizeLimitIsAMessageNotASignal) {
  const std::filesystem::path invitation = directory_.path() / "invite.ics";
  testing::WriteFileBytes(invitation, kInvitation);
  // One block of 512 bytes: less than one record.
  const CommandResult limited =
      RunShellCommand("ulimit -f 1; " + Velcal("import " + ShellQuoted(invitation.string())) + " 2>&1");
  EXPECT_EQ(limited.status, 2) << limited.output;
  EXPECT_NE(limited.output.find("vl.dat"), std::string::npos) << limited.output;
  EXPECT_EQ(std::filesystem::file_size(directory_.path() / "vl.dat") % kRecordSize, 0u);
}

// Input without end is read only up to a bound: under an address-space
// limit far below what reading it all would take, import ends with its
// message, never killed and never out of memory.
TEST_F(VelcalE2eTest, EndlessInputEndsWithAMessageInBoundedMemory) {
  const std::string limit = "prlimit --as=" + std::to_string(300 << 20) + " ";
  const struct {
    std::string command;
    std::string said;
  } cases[] = {
      {limit + Velcal("import /dev/zero"), "/dev/zero: line 1: holds a NUL byte: not an iCalendar text file"},
      {"(echo BEGIN:VCALENDAR; yes X-FILLER:x) | " + limit + Velcal("import -"),
       "-: more than the 64 MB velcal reads as one calendar (nothing imported)"},
  };
  for (const auto& c : cases) {
    const CommandResult run = RunShellCommand(c.command + " 2>&1");
    EXPECT_EQ(run.status, 2) << c.command << ": " << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.command << ": " << run.output;
  }
  const std::filesystem::path big = directory_.path() / "big.ics";
  testing::WriteFileBytes(big, "BEGIN:VCALENDAR\n");
  std::filesystem::resize_file(big, std::uintmax_t{65} << 20);  // refused by its size, unread
  const CommandResult large = RunShellCommand(limit + Velcal("import " + ShellQuoted(big.string())) + " 2>&1");
  EXPECT_EQ(large.status, 2);
  EXPECT_NE(large.output.find("big.ics: 68157440 bytes, larger than the 64 MB"), std::string::npos) << large.output;
}

}  // namespace
}  // namespace veltrano::e2e
