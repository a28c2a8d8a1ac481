// Several real processes on one directory at the same moment: concurrent
// saves of new days, a race for one marker, and a compaction that renames a new
// vl.dat over the old one while a save waits for the lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "store/day_file.h"
#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/markers.h"
#include "store/record_io.h"
#include "store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

using testing::DaysInFile;
using testing::RunTogether;
using testing::WriteDays;

constexpr int kProcesses = 16;

class ConcurrencyTest : public testing::StoreTest {
 protected:
  // Generous, so a slow machine shows lost records, not lock timeouts.
  void SetUp() override {
    StoreTest::SetUp();
    SetLockTimeout(std::chrono::seconds(60));
  }
};

TEST_F(ConcurrencyTest, SixteenCopiesSavingNewDaysLoseNothing) {
  constexpr int kDaysEach = 50;
  const auto codes = RunTogether(kProcesses, [](int copy) {
    for (int i = 0; i < kDaysEach; ++i) {
      const auto day = static_cast<DayNumber>(1 + copy * kDaysEach + i);
      UpdateDayRecord(Data(), day, [&](DayRecord& r) { r.At(1).Assign("copy " + std::to_string(copy)); });
    }
    return 0;
  });
  EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
  const std::vector<DayNumber> days = DaysInFile(Data());
  ASSERT_EQ(days.size(), static_cast<std::size_t>(kProcesses * kDaysEach));
  EXPECT_EQ(std::filesystem::file_size(DayFile()), static_cast<std::uintmax_t>(kProcesses * kDaysEach * kRecordSize));
  const std::set<DayNumber> distinct(days.begin(), days.end());
  EXPECT_EQ(distinct.size(), days.size()) << "a day was stored twice";
  EXPECT_EQ(*distinct.begin(), 1);
  EXPECT_EQ(*distinct.rbegin(), kProcesses * kDaysEach);
  for (int r = 1; r <= static_cast<int>(days.size()); r += 97) {
    const DayRecord record = ReadDayRecord(Data(), r);
    const std::string saver = "copy " + std::to_string((record.Day() - 1) / kDaysEach) + " ";
    EXPECT_EQ(record.At(1).View().substr(0, saver.size()), saver) << "record " << r;
  }
}

TEST_F(ConcurrencyTest, SixteenCopiesRacingForOneMarkerHaveOneWinner) {
  enum { kWon = 0, kRefused = 2, kOtherError = 3 };
  testing::ChildBarrier allTried(kProcesses);
  const auto codes = RunTogether(kProcesses, [&](int) {
    MarkerState state;
    int code = kWon;
    try {
      CreateMarker(Data(), state, 5473);
    } catch (const IoError& error) {
      code = error.number() == kErrorDayInUse ? int(kRefused) : int(kOtherError);
    }
    allTried.ArriveAndWait();  // an owner that ended would leave its marker to be taken over
    return code;
  });
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kWon), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kRefused), kProcesses - 1);
  EXPECT_TRUE(MarkerExists(Data(), 5473));
}

// Another copy compacts the file between this copy's lookup and its save: the
// save finds the day afresh and lands in its record, wherever that now is.
TEST_F(ConcurrencyTest, ASaveAfterACompactionLandsInItsOwnDay) {
  WriteDays(DayFile(), {10, 20, 30});
  DayRecord record;
  ASSERT_EQ(FindDayRecordInto(Data(), 30, record), 3);
  const auto codes = RunTogether(1, [](int) {
    std::string compacted = testing::ReadFileBytes(DayFile()).substr(kRecordSize);
    testing::WriteFileBytes(PathIn("vl.tmp"), compacted);
    std::filesystem::rename(PathIn("vl.tmp"), DayFile());
    return 0;
  });
  ASSERT_EQ(codes, std::vector<int>{0});
  EXPECT_EQ(UpdateDayRecord(Data(), 30, [](DayRecord& r) { r.At(2).Assign("moved"); }), 2);
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{20, 30}));
  EXPECT_EQ(std::string(ReadDayRecord(Data(), 2).At(2).View()).substr(0, 5), "moved");
  EXPECT_EQ(std::string(ReadDayRecord(Data(), 1).At(1).View()).substr(0, 6), "day 20");
}

// Whether process `pid` has `name` (by now possibly replaced) open on a
// descriptor other than `inherited`.
bool HasOpen(pid_t pid, const std::filesystem::path& name, int inherited) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (entry.path().filename() == std::to_string(inherited)) continue;
    const auto target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.rfind(name.string(), 0) == 0) return true;
  }
  return false;
}

// A save that opened vl.dat and waits for its lock while a compaction (holding
// the lock) renames a new file over it: once granted, the save notices that the
// name now means another file and saves into that one.
TEST_F(ConcurrencyTest, ASaveWaitingThroughACompactionWritesTheNewFile) {
  WriteDays(DayFile(), {10, 20, 30});
  auto compaction = LockedFile::Open(Data().directory(), kDayFileName, LockKind::Exclusive, false);
  ASSERT_TRUE(compaction);
  const pid_t saver = ::fork();
  if (saver == 0) {
    // The inherited descriptor shares the parent's lock, which another copy
    // would not; its number stays taken so the saver's own open is told apart.
    ::dup2(::open("/dev/null", O_RDONLY), compaction->file().fd());
    int code = 1;
    try {
      code = UpdateDayRecord(Data(), 30, [](DayRecord& r) { r.At(2).Assign("saved"); }) == 2 ? 0 : 2;
    } catch (...) {
    }
    ::_exit(code);
  }
  ASSERT_GT(saver, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const int inherited = compaction->file().fd();
  while (!HasOpen(saver, directory_ / DayFile(), inherited) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(HasOpen(saver, directory_ / DayFile(), inherited)) << "the saver never opened the file";
  testing::WriteFileBytes(PathIn("vl.tmp"), testing::ReadFileBytes(DayFile()).substr(kRecordSize));
  std::filesystem::rename(PathIn("vl.tmp"), DayFile());
  compaction->Close();
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{20, 30}));
  EXPECT_EQ(std::string(ReadDayRecord(Data(), 2).At(2).View()).substr(0, 5), "saved");
}

}  // namespace
}  // namespace veltrano
