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
#include "tests/support/found_record.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

using testing::DaysInFile;
using testing::ErrorNumberOf;
using testing::MakeRecord;
using testing::ReadFileBytes;
using testing::RecordBytes;
using testing::WriteDays;
using testing::WriteFileBytes;


class DayFileTest : public testing::StoreTest {};

std::string SlotText(const DayRecord& record, SlotIndex k) { return std::string(record.At(k).View()); }

TEST_F(DayFileTest, CountsWholeRecordsAndRoundsAPartialOne) {
  EXPECT_EQ(CountDayRecords(Data()), 0);
  EXPECT_FALSE(std::filesystem::exists(DayFile())) << "counting must not create the file";
  const struct {
    std::size_t length;
    int count;
  } cases[] = {{0, 0}, {3 * 4357, 3}, {3 * 4357 + 2178, 3}, {3 * 4357 + 2179, 4}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    WriteFileBytes(DayFile(), std::string(c.length, ' '));
    EXPECT_EQ(CountDayRecords(Data()), c.count);
  }
}

TEST_F(DayFileTest, FindGivesTheFirstRecordOfADay) {
  WriteDays(DayFile(), {61, 5473, 5473});
  DayRecord record;
  EXPECT_EQ(FindDayRecordInto(Data(), 5473, record), 2);
  EXPECT_EQ(record.Day(), 5473);
  EXPECT_EQ(FindDayRecordInto(Data(), 61, record), 1);
  EXPECT_EQ(SlotText(record, 1).substr(0, 6), "day 61");
}

TEST_F(DayFileTest, FindOfAMissingDayGivesZeroAndABlankRecord) {
  WriteDays(DayFile(), {61, 5473});
  DayRecord record = MakeRecord(61, "stale");
  EXPECT_EQ(FindDayRecordInto(Data(), 100, record), 0);
  EXPECT_EQ(RecordBytes(record), RecordBytes(DayRecord::Blank()));
}

TEST_F(DayFileTest, FindOnAnAbsentFileDoesNotCreateIt) {
  DayRecord record;
  EXPECT_EQ(FindDayRecordInto(Data(), 5473, record), 0);
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
}

// Records are read in blocks: days in the first, a later and the very last record.
TEST_F(DayFileTest, FindScansAcrossBlocks) {
  std::vector<DayNumber> days;
  for (int i = 1; i <= 200; ++i) days.push_back(static_cast<DayNumber>(1000 + i));
  WriteDays(DayFile(), days);
  DayRecord record;
  for (int r : {1, 64, 65, 129, 200}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(FindDayRecordInto(Data(), static_cast<DayNumber>(1000 + r), record), r);
    EXPECT_EQ(SlotText(record, 1).substr(0, 8), "day " + std::to_string(1000 + r));
  }
}

TEST_F(DayFileTest, UpdateRewritesTheFirstRecordOnlyAndLeavesTheRest) {
  WriteDays(DayFile(), {61, 5473, 5473});
  const std::string before = ReadFileBytes(DayFile());
  const int written = UpdateDayRecord(Data(), 5473, [](DayRecord& r) { r.At(3).Assign("Lunch"); });
  EXPECT_EQ(written, 2);
  const std::string after = ReadFileBytes(DayFile());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 4357), before.substr(0, 4357));
  EXPECT_EQ(after.substr(2 * 4357), before.substr(2 * 4357));
  const DayRecord second = ReadDayRecord(Data(), 2);
  EXPECT_EQ(SlotText(second, 3), "Lunch" + std::string(62, ' '));
  EXPECT_EQ(SlotText(second, 1).substr(0, 8), "day 5473") << "the change starts from the stored record";
}

TEST_F(DayFileTest, UpdateOfANewDayAppendsExactlyOneRecord) {
  std::vector<DayNumber> days;
  for (int i = 1; i <= 10; ++i) days.push_back(static_cast<DayNumber>(i));
  WriteDays(DayFile(), days);
  const std::string before = ReadFileBytes(DayFile());
  EXPECT_EQ(UpdateDayRecord(Data(), 5473, [](DayRecord& r) { r.At(1).Assign("Lunch"); }), 11);
  const std::string after = ReadFileBytes(DayFile());
  ASSERT_EQ(after.size(), before.size() + 4357);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(static_cast<unsigned char>(after[before.size()]), 0x61);
  EXPECT_EQ(static_cast<unsigned char>(after[before.size() + 1]), 0x15);
  EXPECT_EQ(after.substr(before.size() + 2, 67), "Lunch" + std::string(62, ' '));
}

TEST_F(DayFileTest, UpdateCreatesTheFileAndStoresABlankDayToo) {
  EXPECT_EQ(UpdateDayRecord(Data(), -120, [](DayRecord&) {}), 1);
  const std::string bytes = ReadFileBytes(DayFile());
  ASSERT_EQ(bytes.size(), 4357u);
  DayRecord expected = DayRecord::Blank();
  expected.SetDay(-120);
  EXPECT_EQ(bytes, RecordBytes(expected));
}

TEST_F(DayFileTest, WriteByRecordNumberReplacesOrAppends) {
  WriteDays(DayFile(), {1, 2, 3});
  WriteDayRecord(Data(), 2, MakeRecord(20, "twenty"));
  WriteDayRecord(Data(), 4, MakeRecord(40, "forty"));
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{1, 20, 3, 40}));
  EXPECT_EQ(SlotText(ReadDayRecord(Data(), 2), 1).substr(0, 6), "twenty");
}

TEST_F(DayFileTest, RecordNumbersOutsideTheFileAreRefused) {
  WriteDays(DayFile(), {1, 2, 3});
  const std::string before = ReadFileBytes(DayFile());
  const auto record = MakeRecord(9, "nine");
  EXPECT_EQ(ErrorNumberOf([&] { WriteDayRecord(Data(), 5, record); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { WriteDayRecord(Data(), 0, record); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { ReadDayRecord(Data(), 4); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([&] { ReadDayRecord(Data(), 0); }), kErrorBadRecordNumber);
  std::filesystem::create_directory(PathIn("empty"));
  DataDirectory empty(PathIn("empty"));
  EXPECT_EQ(ErrorNumberOf([&] { ReadDayRecord(empty, 1); }), kErrorBadRecordNumber);
  EXPECT_EQ(ReadFileBytes(DayFile()), before);
}

TEST_F(DayFileTest, DayZeroIsRefusedAndNothingIsTouched) {
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(Data(), 0, [](DayRecord&) {}); }), kErrorBadRecordNumber);
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
  WriteDays(DayFile(), {1});
  const std::string before = ReadFileBytes(DayFile());
  EXPECT_EQ(ErrorNumberOf([] { WriteDayRecord(Data(), 1, DayRecord::Blank()); }), kErrorBadRecordNumber);
  EXPECT_EQ(ErrorNumberOf([] { WriteDayRecord(Data(), 2, DayRecord::Blank()); }), kErrorBadRecordNumber);
  EXPECT_EQ(ReadFileBytes(DayFile()), before);
  // A record emptied for deletion (word 0) is not day 0's record.
  WriteDays(DayFile(), {1, 0});
  DayRecord record;
  EXPECT_EQ(FindDayRecordInto(Data(), 0, record), 0);
}

// Two whole records followed by a fragment that holds more than half a record:
// it counts, reads as its bytes and then blanks, and writing it or past it
// moves nothing.
class DamagedFileTest : public DayFileTest {
 protected:
  void SetUp() override {
    DayFileTest::SetUp();
    WriteDays(DayFile(), {10, 20, 30});
    whole_ = ReadFileBytes(DayFile());
    WriteFileBytes(DayFile(), whole_.substr(0, 2 * 4357 + kFragment));
  }
  static constexpr std::size_t kFragment = 3000;
  std::string whole_;
};

TEST_F(DamagedFileTest, PartialLastRecordReadsAsBlanksPastTheEnd) {
  EXPECT_EQ(CountDayRecords(Data()), 3);
  EXPECT_EQ(RecordBytes(ReadDayRecord(Data(), 1)), whole_.substr(0, 4357));
  EXPECT_EQ(RecordBytes(ReadDayRecord(Data(), 2)), whole_.substr(4357, 4357));
  const std::string partial = RecordBytes(ReadDayRecord(Data(), 3));
  EXPECT_EQ(partial.substr(0, kFragment), whole_.substr(2 * 4357, kFragment));
  EXPECT_EQ(partial.substr(kFragment), std::string(4357 - kFragment, ' '));
  DayRecord record;
  EXPECT_EQ(FindDayRecordInto(Data(), 30, record), 3);
}

TEST_F(DamagedFileTest, SavingThePartialRecordCompletesItInPlace) {
  EXPECT_EQ(UpdateDayRecord(Data(), 30, [](DayRecord& r) { r.At(65).Assign("late"); }), 3);
  const std::string after = ReadFileBytes(DayFile());
  ASSERT_EQ(after.size(), 3 * 4357u);
  EXPECT_EQ(after.substr(0, 2 * 4357), whole_.substr(0, 2 * 4357));
  EXPECT_EQ(after.substr(2 * 4357 + 2, 8), "day 30  ");
  EXPECT_EQ(after.substr(2 * 4357 + 4290, 4), "late");
}

TEST_F(DamagedFileTest, AppendingPastThePartialRecordFillsItWithBlanks) {
  EXPECT_EQ(UpdateDayRecord(Data(), 40, [](DayRecord&) {}), 4);
  const std::string after = ReadFileBytes(DayFile());
  ASSERT_EQ(after.size(), 4 * 4357u);
  EXPECT_EQ(after.substr(0, 2 * 4357 + kFragment), whole_.substr(0, 2 * 4357 + kFragment));
  EXPECT_EQ(after.substr(2 * 4357 + kFragment, 4357 - kFragment), std::string(4357 - kFragment, ' '));
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{10, 20, 30, 40}));
}

TEST_F(DayFileTest, AFragmentOfLessThanHalfARecordIsReplacedByTheNextAppend) {
  WriteDays(DayFile(), {10, 20});
  const std::string whole = ReadFileBytes(DayFile());
  WriteFileBytes(DayFile(), whole + std::string(100, 'z'));
  EXPECT_EQ(CountDayRecords(Data()), 2);
  EXPECT_EQ(UpdateDayRecord(Data(), 30, [](DayRecord&) {}), 3);
  const std::string after = ReadFileBytes(DayFile());
  ASSERT_EQ(after.size(), 3 * 4357u);
  EXPECT_EQ(after.substr(0, whole.size()), whole);
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{10, 20, 30}));
}

TEST_F(DayFileTest, ALockHeldElsewhereTimesOutWithError70) {
  WriteDays(DayFile(), {1});
  SetLockTimeout(std::chrono::milliseconds(100));
  // A lock owned by another open of the file conflicts like another copy's.
  auto holder = LockedFile::Open(Data().directory(), kDayFileName, LockKind::Exclusive, false);
  ASSERT_TRUE(holder);
  DayRecord record;
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(Data(), 2, [](DayRecord&) {}); }), kErrorLocked);
  EXPECT_EQ(ErrorNumberOf([&] { FindDayRecordInto(Data(), 1, record); }), kErrorLocked);
  EXPECT_EQ(ErrorNumberOf([] { CountDayRecords(Data()); }), kErrorLocked);
  holder->Close();
  EXPECT_EQ(UpdateDayRecord(Data(), 2, [](DayRecord&) {}), 2);
}

TEST_F(DayFileTest, ReadersShareTheLock) {
  WriteDays(DayFile(), {1, 2});
  SetLockTimeout(std::chrono::milliseconds(100));
  auto reader = LockedFile::Open(Data().directory(), kDayFileName, LockKind::Shared, false);
  ASSERT_TRUE(reader);
  DayRecord record;
  EXPECT_EQ(FindDayRecordInto(Data(), 2, record), 2);
  EXPECT_EQ(ErrorNumberOf([] { WriteDayRecord(Data(), 3, MakeRecord(3, "")); }), kErrorLocked);
}

// Drives with mandatory byte-range locks refuse I/O on locked bytes, so the
// operation lock must leave every byte a vl.dat can hold unlocked.
TEST_F(DayFileTest, TheOperationLockCoversNoDataBytes) {
  WriteDays(DayFile(), {1, 2});
  auto writer = LockedFile::Open(Data().directory(), kDayFileName, LockKind::Exclusive, false);
  ASSERT_TRUE(writer);
  const int other = ::open(DayFile().c_str(), O_RDWR);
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
  WriteDays(DayFile(), {1, 2});
  const std::string before = ReadFileBytes(DayFile());
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failing operation " + std::to_string(step));
    WriteFileBytes(DayFile(), before);
    FailNthFileOperation(step, EIO);
    const int number = ErrorNumberOf([] { UpdateDayRecord(Data(), 3, [](DayRecord&) {}); });
    if (FileFaultArmed()) {  // the save needed fewer operations: all have been failed once
      EXPECT_EQ(number, 0);
      EXPECT_GT(step, 4);
      break;
    }
    EXPECT_EQ(number, 57);
    const std::string after = ReadFileBytes(DayFile());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_TRUE(after.size() == before.size() || after.size() == before.size() + 4357);
  }
  ClearFileFaults();
}

TEST_F(DayFileTest, AFullDiskIsError61AndARetrySucceeds) {
  WriteDays(DayFile(), {1});
  const std::string before = ReadFileBytes(DayFile());
  FailNthFileOperation(1, ENOSPC);
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(Data(), 2, [](DayRecord&) {}); }), 61);
  EXPECT_EQ(ReadFileBytes(DayFile()), before);
  EXPECT_EQ(UpdateDayRecord(Data(), 2, [](DayRecord&) {}), 2);
}

// A disk that fills part way through an append: the real write puts some of the
// record's bytes down and then fails. The file size limit of a child process
// makes the kernel do exactly that. The fragment must not stay behind, or the
// next lookup would take it for a record of that day.
TEST_F(DayFileTest, AnAppendThatFillsTheDiskPartWayLeavesNoFragment) {
  WriteDays(DayFile(), {1, 2});
  const std::string before = ReadFileBytes(DayFile());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(before.size() + 3000), static_cast<rlim_t>(before.size() + 3000)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int number = ErrorNumberOf([] { UpdateDayRecord(Data(), 3, [](DayRecord&) {}); });
    ::_exit(number);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 61);
  EXPECT_EQ(ReadFileBytes(DayFile()).size(), before.size());
  EXPECT_TRUE(ReadFileBytes(DayFile()) == before);
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{1, 2}));
}

}  // namespace
}  // namespace veltrano
