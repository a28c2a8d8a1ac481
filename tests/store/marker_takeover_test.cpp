// Markers whose owner is gone, with real processes: a copy killed with SIGKILL
// leaves its marker, which the next copy takes over while a live owner's marker
// still refuses; sixteen copies racing for one abandoned marker get one winner;
// a marker that cannot be locked (or tested), or is no file a copy made, refuses,
// as markers always did; markers and vl.dat are created with 0666 less the umask
// (a marker never writable by all).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "store/day_file.h"
#include "store/fault_seam.h"
#include "store/io_error.h"
#include "store/markers.h"
#include "store_fixture.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

constexpr DayNumber kDay = 5473;
constexpr int kProcesses = 16;

class MarkerTakeoverTest : public testing::StoreTest {
 protected:
  void TearDown() override {
    if (owner_ > 0) EndOwner(SIGKILL);
    StoreTest::TearDown();
  }

  // Another copy, in a process of its own, that creates the day's marker and
  // keeps it (editing) until it is ended.
  void StartOwner() {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    owner_ = ::fork();
    if (owner_ == 0) {
      ::close(ready[0]);
      MarkerState state;
      char created = 'n';
      try {
        CreateMarker(Data(), state, kDay);
        created = 'y';
      } catch (...) {
      }
      (void)!::write(ready[1], &created, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char created = 0;
    ASSERT_EQ(::read(ready[0], &created, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(created, 'y');
  }

  void EndOwner(int signal) {
    ::kill(owner_, signal);
    int status = 0;
    ::waitpid(owner_, &status, 0);
    owner_ = -1;
  }

  // 200 when refused, 0 when this copy now owns the marker, else the error.
  static int Attempt(MarkerState& state) {
    try {
      CreateMarker(Data(), state, kDay);
      return 0;
    } catch (const IoError& error) {
      return error.number();
    }
  }

  pid_t owner_ = -1;
};

TEST_F(MarkerTakeoverTest, AKilledOwnersMarkerIsTakenOverAndALiveOwnersRefuses) {
  EXPECT_FALSE(MarkerInUse(Data(), kDay)) << "no marker at all";
  StartOwner();
  MarkerState mine;
  EXPECT_TRUE(MarkerInUse(Data(), kDay));
  EXPECT_EQ(Attempt(mine), kErrorDayInUse) << "the owner is alive";
  EXPECT_FALSE(mine.own);

  EndOwner(SIGKILL);
  ASSERT_TRUE(MarkerExists(Data(), kDay)) << "a killed copy leaves its marker";
  EXPECT_FALSE(MarkerInUse(Data(), kDay)) << "but nobody edits the day any more";
  EXPECT_EQ(Attempt(mine), 0) << "its owner is gone";
  EXPECT_TRUE(mine.own);
  EXPECT_TRUE(MarkerInUse(Data(), kDay)) << "this copy's own editor counts too";

  MarkerState third;
  EXPECT_EQ(Attempt(third), kErrorDayInUse) << "now this copy holds it";
  DeleteOwnMarker(third);
  EXPECT_TRUE(MarkerExists(Data(), kDay));
  DeleteOwnMarker(mine);
  EXPECT_FALSE(MarkerExists(Data(), kDay));
  EXPECT_EQ(Attempt(third), 0);
  DeleteOwnMarker(third);
}

TEST_F(MarkerTakeoverTest, SixteenCopiesRacingForAnAbandonedMarkerHaveOneWinner) {
  StartOwner();
  EndOwner(SIGKILL);
  ASSERT_TRUE(MarkerExists(Data(), kDay));
  testing::ChildBarrier allTried(kProcesses);
  const auto codes = testing::RunTogether(kProcesses, [&](int) {
    MarkerState state;
    const int code = Attempt(state);
    allTried.ArriveAndWait();  // the winner holds the marker until every rival has tried
    return code == kErrorDayInUse ? 2 : code;
  });
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 2), kProcesses - 1);
  EXPECT_TRUE(MarkerExists(Data(), kDay)) << "the winner ended without deleting it";
}

// A marker this copy cannot open to lock (a link, a directory), or that is no
// marker a copy made (a FIFO someone holds open, another name of a file
// elsewhere), cannot be told abandoned: it refuses and stays as it is, and
// the file elsewhere is never locked.
TEST_F(MarkerTakeoverTest, AMarkerThatCannotBeLockedRefuses) {
  const std::string name = PathIn(MarkerName(kDay));
  const std::string elsewhere = PathIn("elsewhere");
  static int reader = -1;
  const struct {
    const char* what;
    void (*make)(const std::string&);
  } cases[] = {
      {"a link", [](const std::string& n) { std::filesystem::create_symlink("elsewhere", n); }},
      {"a directory", [](const std::string& n) { std::filesystem::create_directory(n); }},
      {"a FIFO with a reader",
       [](const std::string& n) {
         ASSERT_EQ(::mkfifo(n.c_str(), 0666), 0);
         reader = ::open(n.c_str(), O_RDONLY | O_NONBLOCK);
       }},
      {"a hard link",
       [](const std::string& n) {
         const std::string other = std::filesystem::path(n).parent_path() / "elsewhere";
         testing::WriteFileBytes(other, "");
         std::filesystem::create_hard_link(other, n);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(name);
    MarkerState mine;
    EXPECT_EQ(Attempt(mine), kErrorDayInUse);
    EXPECT_FALSE(mine.own);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name)));
    if (std::filesystem::is_symlink(name)) {
      EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "nothing made through the link";
    }
    if (std::filesystem::exists(elsewhere)) {
      const int other = ::open(elsewhere.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      EXPECT_EQ(::fcntl(other, F_GETLK, &lock), 0);
      EXPECT_EQ(lock.l_type, F_UNLCK) << "the file elsewhere was locked";
      ::close(other);
      std::filesystem::remove(elsewhere);
    }
    if (reader >= 0) ::close(std::exchange(reader, -1));
    std::filesystem::remove(name);
  }
}

// On a file system without POSIX record locks the lock call fails (ENOLCK, as
// the fault seam makes it here): the marker is made and kept without a lock,
// and another copy that cannot test it is refused, as markers always were.
TEST_F(MarkerTakeoverTest, WithoutLocksAMarkerRefusesAsItAlwaysDid) {
  MarkerState mine;
  FailNthFileOperation(2, ENOLCK);  // the open, then the lock
  EXPECT_EQ(Attempt(mine), 0);
  EXPECT_TRUE(mine.own);
  MarkerState other;
  FailNthFileOperation(4, ENOLCK);  // the exclusive open, the open of the marker found, its stat, the lock
  EXPECT_EQ(Attempt(other), kErrorDayInUse);
  EXPECT_FALSE(other.own);
  DeleteOwnMarker(mine);
  EXPECT_FALSE(MarkerExists(Data(), kDay));
}

// Every user of a shared directory must be able to write vl.dat and delete
// markers: both are created 0666 less the umask, a marker never writable by all.
TEST_F(MarkerTakeoverTest, MarkersAndTheDayFileAreCreatedWithTheUmasksPermissions) {
  for (const mode_t mask : {mode_t{000}, mode_t{002}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const mode_t previous = ::umask(mask);
    MarkerState mine;
    CreateMarker(Data(), mine, kDay);
    UpdateDayRecord(Data(), kDay, [](DayRecord&) {});
    ::umask(previous);
    const auto modeOf = [](const char* name) {
      struct stat info {};
      ::stat(name, &info);
      return info.st_mode & 0777;
    };
    EXPECT_EQ(modeOf(DayFile().c_str()), 0666 & ~mask);
    // Never writable by all: anyone could hold its lock and keep the day busy.
    EXPECT_EQ(modeOf(PathIn(mine.name).c_str()), 0664 & ~mask);
    DeleteOwnMarker(mine);
    std::filesystem::remove(DayFile());
  }
}

}  // namespace
}  // namespace veltrano
