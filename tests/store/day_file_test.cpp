// Tests of the day-record file on real files in a fresh directory: counting,
// reading, writing, finding the first record of a day, the locked update that
// every save goes through, damaged files, day 0, lock timeouts and failures at
// every file operation of a save.
#include "store/day_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <filesystem>

#include "store/io_error.h"
#include "store_fixture.h"

namespace veltrano {
namespace {

using testing::DaysInFile;
using testing::ErrorNumberOf;
using testing::MakeRecord;
using testing::ReadFileBytes;
using testing::RecordBytes;
using testing::WriteDays;
using testing::WriteFileBytes;

const std::string kFile = "vl.dat";

class DayFileTest : public testing::StoreTest {};

std::string SlotText(const DayRecord& record, SlotIndex k) { return std::string(record.At(k).View()); }

TEST_F(DayFileTest, CountsWholeRecordsAndRoundsAPartialOne) {
  EXPECT_EQ(CountDayRecords(kFile), 0);
  EXPECT_FALSE(std::filesystem::exists(kFile)) << "counting must not create the file";
  const struct {
    std::size_t length;
    int count;
  } cases[] = {{0, 0}, {3 * 4357, 3}, {3 * 4357 + 2178, 3}, {3 * 4357 + 2179, 4}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    WriteFileBytes(kFile, std::string(c.length, ' '));
    EXPECT_EQ(CountDayRecords(kFile), c.count);
  }
}

TEST_F(DayFileTest, FindGivesTheFirstRecordOfADay) {
  WriteDays(kFile, {61, 5473, 5473});
  DayRecord record;
  EXPECT_EQ(FindDayRecord(kFile, 5473, record), 2);
  EXPECT_EQ(record.Day(), 5473);
  EXPECT_EQ(FindDayRecord(kFile, 61, record), 1);
  EXPECT_EQ(SlotText(record, 1).substr(0, 6), "day 61");
}

TEST_F(DayFileTest, FindOfAMissingDayGivesZeroAndABlankRecord) {
  WriteDays(kFile, {61, 5473});
  DayRecord record = MakeRecord(61, "stale");
  EXPECT_EQ(FindDayRecord(kFile, 100, record), 0);
  EXPECT_EQ(RecordBytes(record), RecordBytes(DayRecord::Blank()));
}

TEST_F(DayFileTest, FindOnAnAbsentFileDoesNotCreateIt) {
  DayRecord record;
  EXPECT_EQ(FindDayRecord(kFile, 5473, record), 0);
  EXPECT_FALSE(std::filesystem::exists(kFile));
}

// Records are read in blocks: days in the first, a later and the very last record.
TEST_F(DayFileTest, FindScansAcrossBlocks) {
  std::vector<DayNumber> days;
  for (int i = 1; i <= 200; ++i) days.push_back(static_cast<DayNumber>(1000 + i));
  WriteDays(kFile, days);
  DayRecord record;
  for (int r : {1, 64, 65, 129, 200}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(FindDayRecord(kFile, static_cast<DayNumber>(1000 + r), record), r);
    EXPECT_EQ(SlotText(record, 1).substr(0, 8), "day " + std::to_string(1000 + r));
  }
}

TEST_F(DayFileTest, UpdateRewritesTheFirstRecordOnlyAndLeavesTheRest) {
  WriteDays(kFile, {61, 5473, 5473});
  const std::string before = ReadFileBytes(kFile);
  const int written = UpdateDayRecord(kFile, 5473, [](DayRecord& r) { r.At(3).Assign("Lunch"); });
  EXPECT_EQ(written, 2);
  const std::string after = ReadFileBytes(kFile);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 4357), before.substr(0, 4357));
  EXPECT_EQ(after.substr(2 * 4357), before.substr(2 * 4357));
  const DayRecord second = ReadDayRecord(kFile, 2);
  EXPECT_EQ(SlotText(second, 3), "Lunch" + std::string(62, ' '));
  EXPECT_EQ(SlotText(second, 1).substr(0, 8), "day 5473") << "the change starts from the stored record";
}

TEST_F(DayFileTest, UpdateOfANewDayAppendsExactlyOneRecord) {
  std::vector<DayNumber> days;
  for (int i = 1; i <= 10; ++i) days.push_back(static_cast<DayNumber>(i));
  WriteDays(kFile, days);
  const std::string before = ReadFileBytes(kFile);
  EXPECT_EQ(UpdateDayRecord(kFile, 5473, [](DayRecord& r) { r.At(1).Assign("Lunch"); }), 11);
  const std::string after = ReadFileBytes(kFile);
  ASSERT_EQ(after.size(), before.size() + 4357);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(static_cast<unsigned char>(after[before.size()]), 0x61);
  EXPECT_EQ(static_cast<unsigned char>(after[before.size() + 1]), 0x15);
  EXPECT_EQ(after.substr(before.size() + 2, 67), "Lunch" + std::string(62, ' '));
}

TEST_F(DayFileTest, UpdateCreatesTheFileAndStoresABlankDayToo) {
  EXPECT_EQ(UpdateDayRecord(kFile, -120, [](DayRecord&) {}), 1);
  const std::string bytes = ReadFileBytes(kFile);
  ASSERT_EQ(bytes.size(), 4357u);
  DayRecord expected = DayRecord::Blank();
  expected.SetDay(-120);
  EXPECT_EQ(bytes, RecordBytes(expected));
}

TEST_F(DayFileTest, WriteByRecordNumberReplacesOrAppends) {
  WriteDays(kFile, {1, 2, 3});
  WriteDayRecord(kFile, 2, MakeRecord(20, "twenty"));
  WriteDayRecord(kFile, 4, MakeRecord(40, "forty"));
  EXPECT_EQ(DaysInFile(kFile), (std::vector<DayNumber>{1, 20, 3, 40}));
  EXPECT_EQ(SlotText(ReadDayRecord(kFile, 2), 1).substr(0, 6), "twenty");
}

TEST_F(DayFileTest, RecordNumbersOutsideTheFileAreRefused) {
  WriteDays(kFile, {1, 2, 3});
  const std::string before = ReadFileBytes(kFile);
  const auto record = MakeRecord(9, "nine");
  EXPECT_EQ(ErrorNumberOf([&] { WriteDayRecord(kFile, 5, record); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { WriteDayRecord(kFile, 0, record); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { ReadDayRecord(kFile, 4); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { ReadDayRecord(kFile, 0); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { ReadDayRecord("absent.dat", 1); }), kErrorBadRecordNumber);
  EXPECT_EQ(ReadFileBytes(kFile), before);
}

TEST_F(DayFileTest, DayZeroIsRefusedAndNothingIsTouched) {
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(kFile, 0, [](DayRecord&) {}); }), kErrorBadRecordNumber);
  EXPECT_FALSE(std::filesystem::exists(kFile));
  WriteDays(kFile, {1});
  const std::string before = ReadFileBytes(kFile);
  EXPECT_EQ(ErrorNumberOf([] { WriteDayRecord(kFile, 1, DayRecord::Blank()); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([] { WriteDayRecord(kFile, 2, DayRecord::Blank()); }), kErrorBadRecordNumber);
  EXPECT_EQ(ReadFileBytes(kFile), before);
  // A record emptied for deletion (word 0) is not day 0's record.
  WriteDays(kFile, {1, 0});
  DayRecord record;
  EXPECT_EQ(FindDayRecord(kFile, 0, record), 0);
}

// Two whole records followed by a fragment that holds more than half a record:
// it counts, reads as its bytes and then blanks, and writing it or past it
// moves nothing.
class DamagedFileTest : public DayFileTest {
 protected:
  void SetUp() override {
    DayFileTest::SetUp();
    WriteDays(kFile, {10, 20, 30});
    whole_ = ReadFileBytes(kFile);
    WriteFileBytes(kFile, whole_.substr(0, 2 * 4357 + kFragment));
  }
  static constexpr std::size_t kFragment = 3000;
  std::string whole_;
};

TEST_F(DamagedFileTest, PartialLastRecordReadsAsBlanksPastTheEnd) {
  EXPECT_EQ(CountDayRecords(kFile), 3);
  EXPECT_EQ(RecordBytes(ReadDayRecord(kFile, 1)), whole_.substr(0, 4357));
  EXPECT_EQ(RecordBytes(ReadDayRecord(kFile, 2)), whole_.substr(4357, 4357));
  const std::string partial = RecordBytes(ReadDayRecord(kFile, 3));
  EXPECT_EQ(partial.substr(0, kFragment), whole_.substr(2 * 4357, kFragment));
  EXPECT_EQ(partial.substr(kFragment), std::string(4357 - kFragment, ' '));
  DayRecord record;
  EXPECT_EQ(FindDayRecord(kFile, 30, record), 3);
}

TEST_F(DamagedFileTest, SavingThePartialRecordCompletesItInPlace) {
  EXPECT_EQ(UpdateDayRecord(kFile, 30, [](DayRecord& r) { r.At(65).Assign("late"); }), 3);
  const std::string after = ReadFileBytes(kFile);
  ASSERT_EQ(after.size(), 3 * 4357u);
  EXPECT_EQ(after.substr(0, 2 * 4357), whole_.substr(0, 2 * 4357));
  EXPECT_EQ(after.substr(2 * 4357 + 2, 8), "day 30  ");
  EXPECT_EQ(after.substr(2 * 4357 + 4290, 4), "late");
}

TEST_F(DamagedFileTest, AppendingPastThePartialRecordFillsItWithBlanks) {
  EXPECT_EQ(UpdateDayRecord(kFile, 40, [](DayRecord&) {}), 4);
  const std::string after = ReadFileBytes(kFile);
  ASSERT_EQ(after.size(), 4 * 4357u);
  EXPECT_EQ(after.substr(0, 2 * 4357 + kFragment), whole_.substr(0, 2 * 4357 + kFragment));
  EXPECT_EQ(after.substr(2 * 4357 + kFragment, 4357 - kFragment), std::string(4357 - kFragment, ' '));
  EXPECT_EQ(DaysInFile(kFile), (std::vector<DayNumber>{10, 20, 30, 40}));
}

TEST_F(DayFileTest, AFragmentOfLessThanHalfARecordIsReplacedByTheNextAppend) {
  WriteDays(kFile, {10, 20});
  const std::string whole = ReadFileBytes(kFile);
  WriteFileBytes(kFile, whole + std::string(100, 'z'));
  EXPECT_EQ(CountDayRecords(kFile), 2);
  EXPECT_EQ(UpdateDayRecord(kFile, 30, [](DayRecord&) {}), 3);
  const std::string after = ReadFileBytes(kFile);
  ASSERT_EQ(after.size(), 3 * 4357u);
  EXPECT_EQ(after.substr(0, whole.size()), whole);
  EXPECT_EQ(DaysInFile(kFile), (std::vector<DayNumber>{10, 20, 30}));
}

TEST_F(DayFileTest, ALockHeldElsewhereTimesOutWithError70) {
  WriteDays(kFile, {1});
  SetLockTimeout(std::chrono::milliseconds(100));
  // A lock owned by another open of the file conflicts like another copy's.
  auto holder = LockedFile::Open(kFile, LockKind::Exclusive, false);
  ASSERT_TRUE(holder);
  DayRecord record;
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(kFile, 2, [](DayRecord&) {}); }), kErrorLocked);
  EXPECT_EQ(ErrorNumberOf([&] { FindDayRecord(kFile, 1, record); }), kErrorLocked);
  EXPECT_EQ(ErrorNumberOf([] { CountDayRecords(kFile); }), kErrorLocked);
  holder->Close();
  EXPECT_EQ(UpdateDayRecord(kFile, 2, [](DayRecord&) {}), 2);
}

TEST_F(DayFileTest, ReadersShareTheLock) {
  WriteDays(kFile, {1, 2});
  SetLockTimeout(std::chrono::milliseconds(100));
  auto reader = LockedFile::Open(kFile, LockKind::Shared, false);
  ASSERT_TRUE(reader);
  DayRecord record;
  EXPECT_EQ(FindDayRecord(kFile, 2, record), 2);
  EXPECT_EQ(ErrorNumberOf([] { WriteDayRecord(kFile, 3, MakeRecord(3, "")); }), kErrorLocked);
}

// Drives with mandatory byte-range locks refuse I/O on locked bytes, so the
// operation lock must leave every byte a vl.dat can hold unlocked.
TEST_F(DayFileTest, TheOperationLockCoversNoDataBytes) {
  WriteDays(kFile, {1, 2});
  auto writer = LockedFile::Open(kFile, LockKind::Exclusive, false);
  ASSERT_TRUE(writer);
  const int other = ::open(kFile.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = kLockByte;
  ASSERT_EQ(::fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_UNLCK) << "the data bytes are locked";
  probe.l_type = F_WRLCK;
  probe.l_start = kLockByte;
  probe.l_len = 1;
  ASSERT_EQ(::fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_WRLCK) << "the probe must see the operation lock itself";
  ::close(other);
}

// Whichever file operation of a save fails, the failure is reported with its
// number and the records already in the file are untouched. A failure before
// the write leaves the file as it was; one after it (sync, close) may leave the
// new record, but always whole.
TEST_F(DayFileTest, AFailureAtAnyStepOfASaveIsReportedAndLeavesWholeRecords) {
  WriteDays(kFile, {1, 2});
  const std::string before = ReadFileBytes(kFile);
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failing operation " + std::to_string(step));
    WriteFileBytes(kFile, before);
    FailNthFileOperation(step, EIO);
    const int number = ErrorNumberOf([] { UpdateDayRecord(kFile, 3, [](DayRecord&) {}); });
    if (FileFaultArmed()) {  // the save needed fewer operations: all have been failed once
      EXPECT_EQ(number, 0);
      EXPECT_GT(step, 4);
      break;
    }
    EXPECT_EQ(number, 57);
    const std::string after = ReadFileBytes(kFile);
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_TRUE(after.size() == before.size() || after.size() == before.size() + 4357);
  }
  ClearFileFaults();
}

TEST_F(DayFileTest, AFullDiskIsError61AndARetrySucceeds) {
  WriteDays(kFile, {1});
  const std::string before = ReadFileBytes(kFile);
  FailNthFileOperation(1, ENOSPC);
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(kFile, 2, [](DayRecord&) {}); }), 61);
  EXPECT_EQ(ReadFileBytes(kFile), before);
  EXPECT_EQ(UpdateDayRecord(kFile, 2, [](DayRecord&) {}), 2);
}

// A disk that fills part way through an append: the real write puts some of the
// record's bytes down and then fails. The file size limit of a child process
// makes the kernel do exactly that. The fragment must not stay behind, or the
// next lookup would take it for a record of that day.
TEST_F(DayFileTest, AnAppendThatFillsTheDiskPartWayLeavesNoFragment) {
  WriteDays(kFile, {1, 2});
  const std::string before = ReadFileBytes(kFile);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(before.size() + 3000), static_cast<rlim_t>(before.size() + 3000)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int number = ErrorNumberOf([] { UpdateDayRecord(kFile, 3, [](DayRecord&) {}); });
    ::_exit(number);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 61);
  EXPECT_EQ(ReadFileBytes(kFile).size(), before.size());
  EXPECT_TRUE(ReadFileBytes(kFile) == before);
  EXPECT_EQ(DaysInFile(kFile), (std::vector<DayNumber>{1, 2}));
}

}  // namespace
}  // namespace veltrano
