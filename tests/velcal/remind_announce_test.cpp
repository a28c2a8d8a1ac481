// The reminder's announcers: a user's COMMAND gets the texts as data, never as
// part of the command line; notify-send where a desktop session is; else a line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/stream_text.h"
#include "velcal/remind_announce.h"

namespace veltrano::velcal {
namespace {

DayNumber Day() { return ParseDate("01-01-2027"); }

// A file that does not exist reads as empty text, so a command that never ran shows up as a plain
// mismatch in the comparison.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AnnouncerTest : public ::testing::Test {
 protected:
  // An environment variable set for one test and put back after it.
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv, which may make getenv's pointer invalid. nullopt
    // keeps a variable that was not set apart from one that was set but empty.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::unsetenv(name);
  }
  void TearDown() override {
    // Undone latest first, because a name may be saved more than once: the last test sets PATH
    // twice, and only going backwards ends with the PATH it started from.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
  std::filesystem::path In(const std::string& name) const { return directory_.path() / name; }

  veltrano::testing::ScratchDirectory directory_{"remind-announce"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AnnouncerTest, ACommandGetsDateTimeAndTextAsArgumentsAndVariablesNeverAsCode) {
  const std::string planted = In("planted").string();
  // Holds command substitution in both forms, both kinds of quotes, a semicolon and a trailing
  // backslash. If a shell ever parsed it as code, the planted file would appear.
  const std::string text = "$(touch " + planted + ") `touch " + planted + "` 'QUOTED' \"TOO\" ; touch " +
                           planted + " \\";
  const std::string log = In("log").string();
  std::FILE* err = std::tmpfile();
  auto announcer = MakeAnnouncer(
      "printf '%s\\n' \"$1\" \"$2\" \"$3\" \"$VELTRANO_DATE\" \"$VELTRANO_TIME\" \"$VELTRANO_TEXT\" >> '" +
          log + "'",
      stdout, err);
  announcer->Announce({Day(), 9, text, 0});
  // Both ways of passing the data must give the text back byte for byte; slot 9 is written as
  // 09:00.
  EXPECT_EQ(FileText(log), "2027-01-01\n09:00\n" + text + "\n2027-01-01\n09:00\n" + text + "\n");
  EXPECT_FALSE(std::filesystem::exists(planted));
  EXPECT_EQ(veltrano::testing::DrainedText(err), "");
}

TEST_F(AnnouncerTest, ACommandThatFailsIsSaidAndTheNextStillRuns) {
  std::FILE* err = std::tmpfile();
  auto announcer = MakeAnnouncer("exit 3", stdout, err);
  announcer->Announce({Day(), 9, "X", 0});
  // The same announcer is used again, so the second message shows that a failure does not stop it.
  announcer->Announce({Day(), 10, "Y", 0});
  EXPECT_EQ(veltrano::testing::DrainedText(err),
            "velcal: --exec for 2027-01-01 09:00: exited with status 3\n"
            "velcal: --exec for 2027-01-01 09:15: exited with status 3\n");
}

TEST_F(AnnouncerTest, NotifySendOnlyInADesktopSessionElseALine) {
  const std::filesystem::path bin = In("bin");
  std::filesystem::create_directory(bin);
  const std::filesystem::path fake = bin / "notify-send";
  std::ofstream(fake) << "#!/bin/sh\nfor a; do printf '<%s>' \"$a\"; done >> '" << In("sent").string()
                      << "'\necho >> '" << In("sent").string() << "'\n";
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  Set("PATH", bin.string() + ":/usr/bin:/bin");

  Unset("DBUS_SESSION_BUS_ADDRESS");
  std::FILE* out = std::tmpfile();
  // notify-send can be found here, so the missing session address alone must lead to the line.
  MakeAnnouncer(std::nullopt, out, stderr)->Announce({Day(), 9, "-DENTIST", 0});
  EXPECT_EQ(veltrano::testing::DrainedText(out), "2027-01-01\t09:00\t-DENTIST\n");
  EXPECT_FALSE(std::filesystem::exists(In("sent")));

  Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus");
  out = std::tmpfile();
  MakeAnnouncer(std::nullopt, out, stderr)->Announce({Day(), 9, "-DENTIST", 0});
  EXPECT_EQ(veltrano::testing::DrainedText(out), "");
  // The "--" ends the options, without which "-DENTIST" would be taken for one.
  EXPECT_EQ(FileText(In("sent")), "<--app-name=Veltrano><--><Veltrano 09:00><-DENTIST>\n");

  // The session address is still set, but this directory does not exist, so the announcer must
  // fall back to the line.
  Set("PATH", In("nowhere").string());
  out = std::tmpfile();
  MakeAnnouncer(std::nullopt, out, stderr)->Announce({Day(), 9, "X", 0});
  EXPECT_EQ(veltrano::testing::DrainedText(out), "2027-01-01\t09:00\tX\n") << "no notify-send";
}

}  // namespace
}  // namespace veltrano::velcal
