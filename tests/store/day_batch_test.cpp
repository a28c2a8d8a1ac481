// The batch writer on real files: rewritten and new days in one batch, every
// file operation failing in turn (the file as before the batch or with all of
// it, and a retry that applies each change once), a child killed at random
// points of batches of 1,000 days, and another process saving a day while a
// long batch runs.
#include "store/day_batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "store/record_scan.h"
#include "tests/store/store_fixture.h"
#include "tests/support/killed_child.h"
#include "tests/support/found_record.h"

namespace veltrano::testing {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;


// The text in front of the slot's old text, as repeat scheduling merges it: a
// change that leaves a slot holding exactly `text` alone.
DayChange PutInFront(SlotIndex slot, const std::string& text) {
  return [slot, text](DayRecord& record) {
    const std::string old = SlotText(record, slot);
    if (old.empty()) {
      record.At(slot).Assign(text);
    } else if (old != text) {
      record.At(slot).Assign(text + "|" + old);
    }
  };
}

// Slot `slot` of every day with a record (word 0 left out); a day stored twice fails.
std::map<DayNumber, std::string> SlotsByDay(SlotIndex slot) {
  std::map<DayNumber, std::string> texts;
  ScanDayRecords(Data(), [&](int recordNumber, const DayRecord& record) {
    if (record.Day() == 0) return true;
    const bool first = texts.emplace(record.Day(), SlotText(record, slot)).second;
    EXPECT_TRUE(first) << "day " << record.Day() << " stored twice, again at record " << recordNumber;
    return true;
  });
  return texts;
}

class DayBatchTest : public StoreTest {};

TEST_F(DayBatchTest, RewritesAndAppendsInOneBatch) {
  WriteDays(DayFile(), {10, 20, 30});
  DayChanges changes;
  changes.Add(20, PutInFront(1, "LUNCH"));
  changes.Add(40, PutInFront(2, "NEW"));
  changes.Add(20, PutInFront(3, "LATER"));  // the same record again
  changes.Add(50, PutInFront(2, "ALSO NEW"));
  UpdateDayRecords(Data(), changes);
  EXPECT_TRUE(changes.Done());
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{10, 20, 30, 40, 50}));
  DayRecord record;
  ASSERT_EQ(FindDayRecordInto(Data(), 20, record), 2);
  EXPECT_EQ(SlotText(record, 1), "LUNCH|day 20");
  EXPECT_EQ(SlotText(record, 3), "LATER");
  ASSERT_EQ(FindDayRecordInto(Data(), 50, record), 5);
  EXPECT_EQ(SlotText(record, 2), "ALSO NEW");
  EXPECT_EQ(SlotText(record, 1), "");
}

TEST_F(DayBatchTest, DayZeroIsRefusedBeforeAnythingIsWritten) {
  WriteDays(DayFile(), {10});
  const std::string before = ReadFileBytes(DayFile());
  DayChanges changes;
  changes.Add(10, PutInFront(1, "X"));
  changes.Add(0, PutInFront(1, "X"));
  EXPECT_EQ(ErrorNumberOf([&] { UpdateDayRecords(Data(), changes); }), kErrorBadRecordNumber);
  EXPECT_EQ(ReadFileBytes(DayFile()), before);
}

// Whichever operation fails, vl.dat holds what it held or the whole batch, and
// the retry with the same changes ends with each text in once.
TEST_F(DayBatchTest, EveryFailingOperationLeavesTheFileWholeAndARetryAppliesEachChangeOnce) {
  WriteDays(DayFile(), {10, 20, 30});
  const std::string before = ReadFileBytes(DayFile());
  const auto batch = [] {
    DayChanges changes;
    changes.Add(20, PutInFront(1, "LUNCH"));  // "LUNCH|day 20": twice would show
    changes.Add(40, PutInFront(1, "NEW"));
    changes.Add(10, PutInFront(2, "EMPTY SLOT"));
    changes.Add(41, PutInFront(1, "NEW"));
    return changes;
  };
  DayChanges complete = batch();
  UpdateDayRecords(Data(), complete);
  const std::string after = ReadFileBytes(DayFile());

  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("operation " + std::to_string(n));
    WriteFileBytes(DayFile(), before);
    DayChanges changes = batch();
    FailNthFileOperation(n, EIO);
    const int error = ErrorNumberOf([&] { UpdateDayRecords(Data(), changes); });
    if (FileFaultArmed()) break;  // the batch has fewer operations than n
    ClearFileFaults();
    ASSERT_NE(error, 0);
    ++failures;
    const std::string now = ReadFileBytes(DayFile());
    EXPECT_TRUE(now == before || now == after) << "a part of the batch in the file";
    UpdateDayRecords(Data(), changes);
    EXPECT_EQ(ReadFileBytes(DayFile()), after);
  }
  EXPECT_GT(failures, 8) << "open, lock, stats, reads, writes, sync, close";
}

// A child writing batches of 1,000 days (new ones and ones with a record) is
// killed at random moments: every day in the file is whole, none is stored
// twice, and running the batches again completes them with each text once.
TEST_F(DayBatchTest, AChildKilledAtRandomPointsOfBatchesLeavesEveryDayWholeAndNoneTwice) {
  std::vector<DayNumber> odd;
  for (DayNumber day = 1; day < 2000; day += 2) odd.push_back(day);
  WriteDays(DayFile(), odd);
  const std::string initial = ReadFileBytes(DayFile());
  const auto runBatches = [] {
    for (int first = 1; first <= 2000; first += 1000) {
      DayChanges changes;
      for (int day = first; day < first + 1000; ++day) {
        changes.Add(static_cast<DayNumber>(day), PutInFront(2, "TEXT " + std::to_string(day)));
      }
      UpdateDayRecords(Data(), changes);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  runBatches();
  const auto once =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  std::mt19937 random(20261226);
  std::uniform_int_distribution<long> delay(0, once.count() + 500);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFileBytes(DayFile(), initial);
    RunKilledAfter(std::chrono::microseconds(delay(random)), runBatches);

    for (const auto& [day, text] : SlotsByDay(2)) {
      const std::string whole = "TEXT " + std::to_string(day);
      ASSERT_TRUE(text.empty() || text == whole) << "day " << day << " holds \"" << text << '"';
    }
    runBatches();
    const auto texts = SlotsByDay(2);
    ASSERT_EQ(texts.size(), 2000u);
    for (const auto& [day, text] : texts) ASSERT_EQ(text, "TEXT " + std::to_string(day));
  }
}

// While one process writes a batch far longer than the lock timeout, another
// saves a day: the save gets the lock in time and lands, and so does the batch.
TEST_F(DayBatchTest, AnotherProcessSavingDuringALongBatchGetsItsTurn) {
  SetLockTimeout(std::chrono::milliseconds(400));
  WriteDays(DayFile(), {1, 2, 3});
  constexpr int kDays = 1500;  // at 1 ms each: about four lock timeouts
  int underWay[2];  // the writer's word that it holds the lock, in its first change
  ASSERT_EQ(::pipe(underWay), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(underWay[0]);
    try {
      DayChanges changes;
      for (int day = 100; day < 100 + kDays; ++day) {
        changes.Add(static_cast<DayNumber>(day), [&underWay](DayRecord& record) {
          if (underWay[1] >= 0 && ::write(underWay[1], "w", 1) == 1) {
            ::close(underWay[1]);
            underWay[1] = -1;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          record.At(1).Assign("BATCH");
        });
      }
      UpdateDayRecords(Data(), changes);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(underWay[1]);
  char word = 0;
  const bool started = ::read(underWay[0], &word, 1) == 1;
  ::close(underWay[0]);
  ASSERT_TRUE(started) << "the batch never began";
  int saved = -1;
  const auto asked = std::chrono::steady_clock::now();
  const int error = ErrorNumberOf(
      [&] { saved = UpdateDayRecord(Data(), 2, [](DayRecord& r) { r.At(5).Assign("SAVED"); }); });
  const auto waited = std::chrono::steady_clock::now() - asked;
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_EQ(error, 0) << "the save waited out the lock timeout";
  EXPECT_EQ(saved, 2);
  EXPECT_LT(waited, LockTimeout());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto texts = SlotsByDay(1);
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(3 + kDays));
  EXPECT_EQ(texts.at(100 + kDays - 1), "BATCH");
  EXPECT_EQ(SlotsByDay(5).at(2), "SAVED");
}

}  // namespace
}  // namespace veltrano::testing
