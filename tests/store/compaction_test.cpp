// Deleting a day by compaction: the records that survive and their order, a
// stale listing, the check that refuses, leftovers and planted links at
// vl.tmp, every file operation failing in turn, children killed in the middle
// of compactions, and saves racing deletions in other processes.
#include "store/compaction.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <random>
#include <thread>

#include "store/deleted_days.h"
#include "store/io_error.h"
#include "tests/store/store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano::testing {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;


std::vector<DayNumber> Range(int first, int last) {
  std::vector<DayNumber> days(static_cast<std::size_t>(last - first + 1));
  std::iota(days.begin(), days.end(), static_cast<DayNumber>(first));
  return days;
}

// The bytes WriteDays gives for `days`.
std::string BytesOf(const std::vector<DayNumber>& days) {
  std::string bytes;
  for (DayNumber day : days) bytes += RecordBytes(MakeRecord(day, "day " + std::to_string(day)));
  return bytes;
}

using CompactionTest = StoreTest;

// The compaction copies (vl.tmp and vl.tmp.<suffix>) in `folder`.
std::vector<std::string> CopiesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kCompactionFileName)) names.push_back(name);
  }
  return names;
}

struct DeletionCase {
  const char* what;
  std::vector<DayNumber> before;
  int listedRecord;
  DayNumber listedDay;
  std::vector<DayNumber> after;
};

TEST_F(CompactionTest, DropsTheChosenRecordAndEveryEmptiedOneKeepingTheOrder) {
  const DeletionCase cases[] = {
      {"record 3 of 10", Range(101, 110), 3, 103, {101, 102, 104, 105, 106, 107, 108, 109, 110}},
      {"the only record", {5473}, 1, 5473, {}},
      {"emptied records go too", {0, 61, 0, 62, 63}, 4, 62, {61, 63}},
      {"a listed 12-31-1979", {61, 0, 62}, 2, 0, {61, 62}},
      {"the list is stale: the day moved", {201, 202, 205, 203}, 2, 203, {201, 202, 205}},
      {"a day stored twice: the listed one", {7, 8, 7}, 3, 7, {7, 8}},
      {"record past the end", {7, 8, 9}, 5, 8, {7, 9}},
  };
  for (const DeletionCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDays(DayFile(), c.before);
    const DeletionOutcome outcome = DeleteDayRecord(Data(), c.listedRecord, c.listedDay);
    ASSERT_TRUE(outcome.deleted);
    EXPECT_EQ(ReadFileBytes(DayFile()), BytesOf(c.after));
    EXPECT_EQ(outcome.days, c.after) << "the list shown next is not the file";
    EXPECT_TRUE(CopiesIn(directory_).empty());
  }
  // The duplicate case: the first record of day 7 stayed, the listed third went.
  WriteDays(DayFile(), {7, 8});
  WriteFileBytes(DayFile(), ReadFileBytes(DayFile()) + RecordBytes(MakeRecord(7, "second copy")));
  ASSERT_TRUE(DeleteDayRecord(Data(), 3, 7).deleted);
  EXPECT_EQ(ReadFileBytes(DayFile()), BytesOf({7, 8}));
}

// This copy's own index knew the old record numbers: after its compaction
// every day is found at its new one, and the deleted day nowhere.
TEST_F(CompactionTest, ThisCopysIndexFollowsItsOwnCompaction) {
  WriteDays(DayFile(), Range(1, 50));
  DayRecord record = DayRecord::Blank();
  ASSERT_EQ(FindDayRecordInto(Data(), 50, record), 50);
  ASSERT_TRUE(DeleteDayRecord(Data(), 10, 10).deleted);
  EXPECT_EQ(FindDayRecordInto(Data(), 10, record), 0);
  for (int day = 11; day <= 50; ++day) {
    ASSERT_EQ(FindDayRecordInto(Data(), static_cast<DayNumber>(day), record), day - 1);
    EXPECT_EQ(record.Day(), day);
  }
  EXPECT_EQ(UpdateDayRecord(Data(), 10, [](DayRecord&) {}), 50) << "a new day is appended after the last";
}

TEST_F(CompactionTest, ADayNoLongerInTheFileDeletesNothing) {
  WriteDays(DayFile(), {1, 2, 3});
  const auto before = *StatAt(Data().directory(), kDayFileName);
  const DeletionOutcome outcome = DeleteDayRecord(Data(), 2, 99);
  EXPECT_FALSE(outcome.deleted);
  EXPECT_EQ(outcome.days, (std::vector<DayNumber>{1, 2, 3}));
  EXPECT_TRUE(CopiesIn(directory_).empty());
  EXPECT_FALSE(std::filesystem::exists(PathIn(kDeletedDaysFileName)));
  const auto after = *StatAt(Data().directory(), kDayFileName);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFileBytes(DayFile()), BytesOf({1, 2, 3}));
  std::filesystem::create_directory(PathIn("empty"));
  DataDirectory empty(PathIn("empty"));
  EXPECT_FALSE(DeleteDayRecord(empty, 1, 1).deleted);
  EXPECT_FALSE(std::filesystem::exists(empty.DayFilePath()));
}

TEST_F(CompactionTest, ACheckThatRefusesLeavesTheFileAsItWas) {
  WriteDays(DayFile(), {1, 2, 3});
  DayNumber checked = 0;
  const auto refuse = [&](DayNumber day) {
    checked = day;
    throw IoError(kErrorDayInUse, "in use");
  };
  try {
    DeleteDayRecord(Data(), 2, 2, refuse);
    FAIL() << "the refusal did not come through";
  } catch (const IoError& error) {
    EXPECT_EQ(error.number(), kErrorDayInUse);
  }
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(ReadFileBytes(DayFile()), BytesOf({1, 2, 3}));
  EXPECT_TRUE(CopiesIn(directory_).empty());
}

// A deletion's copy has a name of its own, so nothing planted or left at
// another name is in its way; this user's leftovers (a crash's, up to the size
// of vl.dat) go at the next deletion, links and other users' files stay.
TEST_F(CompactionTest, ThisUsersLeftoverCopiesGoAndNothingElseIsTouched) {
  WriteDays(DayFile(), {1, 2, 3});
  WriteFileBytes(PathIn(kCompactionFileName), "left by an earlier version");
  WriteFileBytes(PathIn("vl.tmp.Ab12cD"), "left by a crash");
  WriteFileBytes(PathIn("victim"), "not to be touched");
  ASSERT_EQ(::symlink("victim", PathIn("vl.tmp.planted").c_str()), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    WriteFileBytes(PathIn("vl.tmp.Others"), "another user's");
    ASSERT_EQ(::chown(PathIn("vl.tmp.Others").c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 1).deleted);
  EXPECT_EQ(ReadFileBytes(DayFile()), BytesOf({2, 3}));
  EXPECT_EQ(ReadFileBytes(PathIn("victim")), "not to be touched");
  std::vector<std::string> left = CopiesIn(directory_);
  std::sort(left.begin(), left.end());
  const std::vector<std::string> expected =
      root ? std::vector<std::string>{"vl.tmp.Others", "vl.tmp.planted"} : std::vector<std::string>{"vl.tmp.planted"};
  EXPECT_EQ(left, expected);
}

// Another user swaps the name that was locked for another file while the
// deletion runs (here from the check, which a stale list runs after the
// copy is written): nothing is renamed over it, error 76, the copy goes.
TEST_F(CompactionTest, ANameSwappedForAnotherFileDuringTheDeletionIsNotReplaced) {
  struct Swap {
    const char* what;
    std::string lockedName;  // where the records lie
    bool throughLink;
  };
  std::filesystem::create_directory(PathIn("shared"));
  const Swap swaps[] = {{"vl.dat itself", DayFile(), false},
                        {"the file a link at vl.dat names", PathIn("shared/real.dat"), true}};
  for (const Swap& swap : swaps) {
    SCOPED_TRACE(swap.what);
    std::filesystem::remove(DayFile());
    WriteDays(swap.lockedName, {1, 2, 3});
    if (swap.throughLink) {
      ASSERT_EQ(::symlink("shared/real.dat", DayFile().c_str()), 0);
    }
    const std::string moved = swap.lockedName + ".moved";
    const auto putOtherFileThere = [&](DayNumber) {
      std::filesystem::rename(swap.lockedName, moved);
      WriteFileBytes(swap.lockedName, "planted");
    };
    EXPECT_EQ(ErrorNumberOf([&] { DeleteDayRecord(Data(), 0, 2, putOtherFileThere); }), 76);
    EXPECT_EQ(ReadFileBytes(swap.lockedName), "planted");
    EXPECT_EQ(ReadFileBytes(moved), BytesOf({1, 2, 3}));
    EXPECT_TRUE(CopiesIn(directory_).empty());
    EXPECT_TRUE(CopiesIn(PathIn("shared")).empty());
    std::filesystem::remove(moved);
    std::filesystem::remove(swap.lockedName);
  }
}

TEST_F(CompactionTest, ALinkAtTheDayFileStaysAndTheFileItNamesIsCompacted) {
  std::filesystem::create_directory(PathIn("shared"));
  WriteDays(PathIn("shared/real.dat"), {1, 2, 3});
  ASSERT_EQ(::symlink("shared/real.dat", DayFile().c_str()), 0);
  ASSERT_TRUE(DeleteDayRecord(Data(), 2, 2).deleted);
  EXPECT_TRUE(std::filesystem::is_symlink(DayFile())) << "other copies read through the link";
  EXPECT_EQ(ReadFileBytes(PathIn("shared/real.dat")), BytesOf({1, 3}));
  EXPECT_TRUE(CopiesIn(directory_).empty());
  EXPECT_TRUE(CopiesIn(PathIn("shared")).empty());
}

// Its read and write sharing, never more: a vl.dat that its owner made
// set-id or executable (a group member's, in a shared directory) must not
// come back as such a file of the deleting user's (root's), with bytes that
// group member chose.
TEST_F(CompactionTest, TheNewFileKeepsThePermissionsOfTheOld) {
  for (const mode_t mode : {mode_t{0660}, mode_t{06775}, mode_t{01777}}) {
    SCOPED_TRACE(mode);
    WriteDays(DayFile(), {1, 2});
    ASSERT_EQ(::chmod(DayFile().c_str(), mode), 0);
    ASSERT_TRUE(DeleteDayRecord(Data(), 1, 1).deleted);
    EXPECT_EQ(StatAt(Data().directory(), kDayFileName)->st_mode & 07777, mode & 0666);
  }
}

// The days vl.del holds, oldest first.
std::vector<DayNumber> KeptDays() {
  std::vector<DayNumber> days;
  for (const DeletedDay& entry : ListDeletedDays(Data())) days.push_back(entry.Day());
  return days;
}

// Fails the n-th file operation of one deletion (of day 3, into a fresh
// vl.del) for n = 1, 2, ... until the deletion runs past its last one.
// Returns, for each n, whether it succeeded. This copy's lookups (its index
// known before the deletion) find the days where the file holds them now.
std::vector<bool> SweepFaults(int err, const std::string& oldBytes, const std::string& newBytes) {
  std::vector<bool> succeeded;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("failing file operation " + std::to_string(n));
    WriteFileBytes(DayFile(), oldBytes);
    std::filesystem::remove(PathIn(kDeletedDaysFileName));
    DayRecord record;
    EXPECT_EQ(FindDayRecordInto(Data(), 4, record), 4);
    FailNthFileOperation(n, err);
    bool ok = false;
    try {
      ok = DeleteDayRecord(Data(), 3, 3).deleted;
    } catch (const IoError&) {
    }
    const bool fired = !FileFaultArmed();
    ClearFileFaults();
    if (!fired) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(ReadFileBytes(DayFile()), newBytes);
      EXPECT_EQ(KeptDays(), (std::vector<DayNumber>{3}));
      return succeeded;
    }
    succeeded.push_back(ok);
    const std::string now = ReadFileBytes(DayFile());
    EXPECT_TRUE(now == oldBytes || now == newBytes) << "vl.dat is neither the old nor the new set";
    EXPECT_EQ(FindDayRecordInto(Data(), 4, record), now == oldBytes ? 4 : 3);
    EXPECT_EQ(FindDayRecordInto(Data(), 3, record) != 0, now == oldBytes);
    if (now == oldBytes) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(CopiesIn(Data().path()).empty());
    } else {
      EXPECT_EQ(KeptDays(), (std::vector<DayNumber>{3})) << "the day left vl.dat unkept";
    }
    // Starting over after any failure finishes the job (or finds it done),
    // and the day is kept once.
    try {
      DeleteDayRecord(Data(), 3, 3);
    } catch (const IoError& error) {
      ADD_FAILURE() << "the retry failed: " << error.what();
    }
    EXPECT_EQ(ReadFileBytes(DayFile()), newBytes);
    EXPECT_EQ(KeptDays(), (std::vector<DayNumber>{3}));
  }
}

TEST_F(CompactionTest, EachFailingFileOperationLeavesTheOldOrTheNewFileWhole) {
  const std::vector<DayNumber> days = Range(1, 600);  // more than one block of records
  std::vector<DayNumber> remaining = days;
  remaining.erase(remaining.begin() + 2);
  const std::string oldBytes = BytesOf(days);
  const std::string newBytes = BytesOf(remaining);

  const std::vector<bool> withIoErrors = SweepFaults(EIO, oldBytes, newBytes);
  EXPECT_GE(withIoErrors.size(), 20u);  // lock, create, writes, sync, vl.del's, rename, directory sync ...
  EXPECT_EQ(std::count(withIoErrors.begin(), withIoErrors.end(), true), 0)
      << "a failure was reported as success";

  // EINVAL from a directory sync alone is tolerated (network file systems):
  // the one after vl.del was made, and the one after the rename.
  const std::vector<bool> withEinval = SweepFaults(EINVAL, oldBytes, newBytes);
  ASSERT_EQ(withEinval.size(), withIoErrors.size());
  EXPECT_EQ(std::count(withEinval.begin(), withEinval.end(), true), 2);
}

// Whether vl.del holds exactly the records that the first `deleted` deletions of
// `days` (in order) took out, byte for byte, the oldest past the hundred gone;
// the next day may be there too (kept, but killed before the rename), and the
// oldest kept may be missing (its place was being written over by it).
::testing::AssertionResult KeepsTheDeletedDays(const std::vector<DayNumber>& days, int deleted) {
  const std::vector<DeletedDay> kept = ListDeletedDays(Data());
  std::vector<DayNumber> keptDays;
  for (const DeletedDay& entry : kept) {
    keptDays.push_back(entry.Day());
    if (RecordBytes(entry.record) != RecordBytes(MakeRecord(entry.Day(), "day " + std::to_string(entry.Day())))) {
      return ::testing::AssertionFailure() << "the record of day " << entry.Day() << " is not verbatim";
    }
  }
  const auto want = [&](int from, int to) {
    return std::vector<DayNumber>(days.begin() + std::max(from, 0), days.begin() + std::max(to, 0));
  };
  const int oldest = deleted - kDeletedDaysKept;
  for (const auto& allowed : {want(oldest, deleted), want(oldest + 1, deleted),
                              want(oldest + 1, deleted + 1), want(oldest + 2, deleted + 1)}) {
    if (keptDays == allowed) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << keptDays.size() << " days kept after " << deleted
                                       << " deletions, not the ones deleted";
}

// A child compacting a 2,000-record file over and over (always deleting its
// first record) is killed at a random moment; vl.dat must be whole each time,
// and vl.del must hold every day that left it.
TEST_F(CompactionTest, AChildKilledAtRandomPointsOfCompactionsLeavesAWholeFile) {
  const std::vector<DayNumber> days = Range(1, 2000);
  const std::string bytes = BytesOf(days);
  // How long one compaction takes here, to spread the kills over a few of them.
  WriteFileBytes(DayFile(), bytes);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 1).deleted);
  const auto once = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> delay(0, 4 * once.count() + 1000);
  int interrupted = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFileBytes(DayFile(), bytes);
    std::filesystem::remove(PathIn(kDeletedDaysFileName));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (DayNumber day : days) {
        try {
          DeleteDayRecord(Data(), 1, day);
        } catch (...) {
          ::_exit(3);
        }
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    interrupted += WIFSIGNALED(status) ? 1 : 0;

    // Whole: exactly the original records from some day on, byte for byte.
    const std::string now = ReadFileBytes(DayFile());
    ASSERT_TRUE(std::filesystem::exists(DayFile()));
    ASSERT_EQ(now.size() % kRecordSize, 0u);
    ASSERT_EQ(now, bytes.substr(bytes.size() - now.size())) << "records lost or torn";
    ASSERT_TRUE(KeepsTheDeletedDays(days, static_cast<int>((bytes.size() - now.size()) / kRecordSize)));
    // A copy the kill left behind is cleared by the next compaction.
    const int count = static_cast<int>(now.size() / kRecordSize);
    if (count > 0) {
      const DayNumber first = days[days.size() - static_cast<std::size_t>(count)];
      ASSERT_TRUE(DeleteDayRecord(Data(), 1, first).deleted);
      EXPECT_EQ(ReadFileBytes(DayFile()), now.substr(kRecordSize));
      EXPECT_TRUE(CopiesIn(Data().path()).empty());
    }
  }
  EXPECT_GT(interrupted, 0);
}

// One process saves days (one existing, new ones appended) while another
// deletes other days: every save lands in its own day and nothing else is lost.
TEST_F(CompactionTest, SavesInAnotherProcessRacingDeletionsLandInTheirOwnDays) {
  WriteDays(DayFile(), Range(1, 50));
  constexpr int kSaves = 40;
  const std::vector<int> codes = RunTogether(2, [](int who) {
    for (int i = 0; i < kSaves; ++i) {
      if (who == 0) {
        UpdateDayRecord(Data(), 40, [i](DayRecord& r) { r.At(2).Assign("save " + std::to_string(i)); });
        UpdateDayRecord(Data(), static_cast<DayNumber>(1000 + i), [](DayRecord& r) { r.At(1).Assign("new"); });
      } else if (i < 20) {
        if (!DeleteDayRecord(Data(), 1, static_cast<DayNumber>(i + 1)).deleted) return 4;
      }
    }
    return 0;
  });
  ASSERT_EQ(codes, (std::vector<int>{0, 0}));

  std::vector<DayNumber> stored = DaysInFile(Data());
  std::sort(stored.begin(), stored.end());
  std::vector<DayNumber> expected = Range(21, 50);
  const std::vector<DayNumber> added = Range(1000, 1000 + kSaves - 1);
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(stored, expected);
  DayRecord day40 = DayRecord::Blank();
  ASSERT_NE(FindDayRecordInto(Data(), 40, day40), 0);
  EXPECT_EQ(day40.At(1).View().substr(0, 6), "day 40");
  EXPECT_EQ(day40.At(2).View().substr(0, 7), "save " + std::to_string(kSaves - 1));
}

}  // namespace
}  // namespace veltrano::testing
