// velcal remind as the user service runs it: the real binary, the real clock
// and the kernel's change notices. The time zone is chosen so that the
// test's moment is midday there, whenever the test runs, and the
// appointments are due at once: nothing waits for a real quarter hour.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "store/day_file.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

// A POSIX zone in which it is now between 12:00 and 13:00.
std::string MiddayZone() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  const int hoursEast = 12 - utc.tm_hour;  // -11 .. 12
  return "VEL" + std::to_string(-hoursEast);  // POSIX counts west as positive
}

class RemindE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    savedZone_ = zone ? zone : "";
    hadZone_ = zone != nullptr;
    ::setenv("TZ", MiddayZone().c_str(), 1);
    ::tzset();
  }
  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (hadZone_) ::setenv("TZ", savedZone_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

  // velcal remind in the zone, its output on a pipe, its messages in a file.
  void StartRemind(const std::string& minutesBefore) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string errors = (directory_.path() / "errors").string();
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      ::dup2(pipeEnds[1], 1);
      ::close(pipeEnds[0]);
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // a line, not a notification
      if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(120);
      ::execl(VELCAL_BINARY, "velcal", "--data", directory_.path().c_str(), "remind", "--before",
              minutesBefore.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
  }

  // The next line remind prints, or what kept it from coming.
  std::string NextLine() {
    std::string line;
    for (;;) {
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, 10'000) != 1) return "(nothing after 10 s)";
      char c;
      if (::read(output_, &c, 1) != 1) return "(output closed)";
      if (c == '\n') return line;
      line += c;
    }
  }

  // The slot starting at least one whole minute from now, `quarters` later.
  struct Slot {
    DayNumber day;
    SlotIndex slot;
    std::string line;  // as remind prints it
  };
  Slot Upcoming(int quarters) const {
    const std::time_t now = std::time(nullptr) + 60;
    std::tm local{};
    ::localtime_r(&now, &local);
    const int minute = local.tm_hour * 60 + local.tm_min + 1;
    const int slot = (minute - 7 * 60 + 14) / 15 + 1 + quarters;
    char date[16];
    std::strftime(date, sizeof date, "%m-%d-%Y", &local);
    char line[64];
    const int start = 7 * 60 + (slot - 1) * 15;
    std::snprintf(line, sizeof line, "%04d-%02d-%02d\t%02d:%02d\t", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, start / 60, start % 60);
    return {ParseDate(date), static_cast<SlotIndex>(slot), line};
  }

  void Write(const Slot& slot, const std::string& text) {
    DataDirectory data(directory_.path().string());
    UpdateDayRecord(data, slot.day, [&](DayRecord& record) { record.At(slot.slot).Assign(text); });
  }

  testing::ScratchDirectory directory_{"remind-e2e"};
  pid_t child_ = -1;
  int output_ = -1;
  std::string savedZone_;
  bool hadZone_ = false;
};

TEST_F(RemindE2eTest, AnnouncesWhatIsDueAndWhatAnotherCopyAddsThenRunsUntilStopped) {
  const Slot first = Upcoming(0);
  const Slot second = Upcoming(1);
  Write(first, "FIRST");
  StartRemind("40");
  EXPECT_EQ(NextLine(), first.line + "FIRST");
  Write(second, "ADDED WHILE IT RAN");  // due at once: only the change notice wakes it
  EXPECT_EQ(NextLine(), second.line + "ADDED WHILE IT RAN");
  ::kill(child_, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child_, &status, 0), child_);
  child_ = -1;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "it ran until stopped";
  EXPECT_EQ(NextLine(), "(output closed)") << "each announced once";
  std::ifstream errors(directory_.path() / "errors");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errors), {}), "");
}

}  // namespace
}  // namespace veltrano::e2e
