// What this copy keeps of vl.dat's records: a lookup of a record already seen
// and the texts of an unchanged file read nothing, and another process saving
// in place (same size, new times), appending or compacting drops what was kept,
// so the next lookup and the next pass over the texts see its change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "store/compaction.h"
#include "store/kept_days.h"
#include "tests/store/store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano::testing {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;


// Runs `work` in a child process: another copy of the program, with its own
// memory of the file. Waits a little first, so that its write gets time stamps
// of its own (the kernel stamps writes by its clock tick).
void InAnotherProcess(const std::function<void()>& work) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    try {
      work();
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::string SlotOfDay(DayNumber day, SlotIndex slot) {
  DayRecord record;
  return FindDayRecordInto(Data(), day, record) == 0 ? "(none)" : SlotText(record, slot);
}

// The slot texts of every record through VisitKeptTexts, "day:text" each.
std::vector<std::string> KeptTexts() {
  std::vector<std::string> texts;
  VisitKeptTexts(Data(), [&](const KeptDays& kept) {
    kept.ForEachText([&](int, DayNumber day, SlotIndex, std::string_view text) {
      texts.push_back(std::to_string(day) + ":" + std::string(text));
    });
  });
  return texts;
}

class KeptDaysTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    WriteDays(DayFile(), {10, 20, 30});
  }
};

TEST_F(KeptDaysTest, ALookupOrAPassOverAnUnchangedFileReadsNothing) {
  DayRecord record;
  ASSERT_EQ(FindDayRecordInto(Data(), 20, record), 2);  // the first lookup builds the index
  const auto lookup = BytesReadBy([&] { EXPECT_EQ(FindDayRecordInto(Data(), 20, record), 2); });
  const auto pass = BytesReadBy([&] { EXPECT_EQ(KeptTexts().size(), 3u); });
  if (!lookup || !pass) GTEST_SKIP() << "the system does not count bytes read";
  EXPECT_EQ(*lookup, 0u);
  EXPECT_EQ(*pass, 0u);
  EXPECT_EQ(SlotText(record, 1), "day 20");
  EXPECT_EQ(ReadFileBytes(DayFile()).substr(kRecordSize, kRecordSize), RecordBytes(record))
      << "the kept record is the stored one, byte for byte";
}

TEST_F(KeptDaysTest, ThisCopysOwnSavesAreKeptAsWritten) {
  ASSERT_EQ(SlotOfDay(20, 1), "day 20");
  UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(3).Assign("MINE"); });
  UpdateDayRecord(Data(), 40, [](DayRecord& r) { r.At(1).Assign("NEW DAY"); });
  const auto read = BytesReadBy([&] {
    EXPECT_EQ(SlotOfDay(20, 3), "MINE");
    EXPECT_EQ(KeptTexts(), (std::vector<std::string>{"10:day 10", "20:day 20", "20:MINE",
                                                     "30:day 30", "40:NEW DAY"}));
  });
  if (read) {
    EXPECT_EQ(*read, 0u);
  }
}

// Each way another copy changes the file, and what this copy must see next.
TEST_F(KeptDaysTest, AnotherCopysSaveAppendOrCompactionDropsWhatWasKept) {
  const struct {
    const char* what;
    std::function<void()> change;
    const char* slotOf20;
    std::vector<std::string> texts;
  } cases[] = {
      {"a save in place (same size, new times)",
       [] { UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(1).Assign("CHANGED"); }); },
       "CHANGED", {"10:day 10", "20:CHANGED", "30:day 30"}},
      {"an append and a save in place",
       [] {
         UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(1).Assign("CHANGED"); });
         UpdateDayRecord(Data(), 50, [](DayRecord& r) { r.At(1).Assign("FIFTY"); });
       },
       "CHANGED", {"10:day 10", "20:CHANGED", "30:day 30", "50:FIFTY"}},
      {"a compaction", [] { DeleteDayRecord(Data(), 1, 10); }, "day 20",
       {"20:day 20", "30:day 30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDays(DayFile(), {10, 20, 30});
    ASSERT_EQ(SlotOfDay(20, 1), "day 20");
    ASSERT_EQ(KeptTexts().size(), 3u);
    InAnotherProcess(c.change);
    EXPECT_EQ(SlotOfDay(20, 1), c.slotOf20);
    EXPECT_EQ(KeptTexts(), c.texts);
    EXPECT_EQ(SlotOfDay(10, 1), c.texts.front() == "10:day 10" ? "day 10" : "(none)");
  }
}

// This copy's deletion hands the index what it wrote: the lookup, the moves
// and the search that follow read nothing and see the new file; a change by
// another process right after it is seen all the same.
TEST_F(KeptDaysTest, AfterThisCopysDeletionTheNextScreensReadNothingUntilAnotherCopyWrites) {
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> texts;
  } others[] = {
      {"a save in place",
       [] { UpdateDayRecord(Data(), 30, [](DayRecord& r) { r.At(1).Assign("CHANGED"); }); },
       {"20:day 20", "30:CHANGED"}},
      {"an append", [] { UpdateDayRecord(Data(), 50, [](DayRecord& r) { r.At(1).Assign("FIFTY"); }); },
       {"20:day 20", "30:day 30", "50:FIFTY"}},
      {"a compaction", [] { DeleteDayRecord(Data(), 1, 20); }, {"30:day 30"}},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.what);
    WriteDays(DayFile(), {10, 20, 30});
    DayFileMemory(Data()).Forget();  // nothing known before the deletion
    ASSERT_TRUE(DeleteDayRecord(Data(), 1, 10).deleted);
    DayRecord record;
    const auto read = BytesReadBy([&] {
      EXPECT_EQ(FindDayRecordInto(Data(), 20, record), 1);
      EXPECT_EQ(SlotOfDay(30, 1), "day 30");
      EXPECT_EQ(SlotOfDay(10, 1), "(none)");
      EXPECT_EQ(KeptTexts(), (std::vector<std::string>{"20:day 20", "30:day 30"}));
    });
    EXPECT_EQ(RecordBytes(record), ReadFileBytes(DayFile()).substr(0, kRecordSize))
        << "the kept record is the new file's, byte for byte";
    if (read) {
      EXPECT_EQ(*read, 0u);
    }
    InAnotherProcess(other.change);
    EXPECT_EQ(KeptTexts(), other.texts);
    EXPECT_EQ(SlotOfDay(30, 1), other.texts.back() == "50:FIFTY" ? "day 30" : other.texts.back().substr(3));
  }
}

// One scan over all kept bytes: a hit across two texts is none, a slot counts
// once, and a record kept again (its texts at the pool's end) keeps its place.
TEST_F(KeptDaysTest, TextsHoldingAWordComeInRecordAndSlotOrder) {
  KeptDays kept;
  DayRecord first = MakeRecord(1, "AB");
  first.At(2).Assign("CD ABCD AB");
  kept.Keep(1, first);
  kept.Keep(2, MakeRecord(2, "XABX"));
  kept.Keep(3, MakeRecord(3, "NONE"));
  kept.Keep(1, MakeRecord(1, "LATE AB"));  // record 1 again: its old texts are gone
  std::vector<std::string> found;
  kept.ForEachTextHolding("AB", [&](DayNumber day, std::string_view text) {
    found.push_back(std::to_string(day) + ":" + std::string(text));
  });
  EXPECT_EQ(found, (std::vector<std::string>{"1:LATE AB", "2:XABX"}));
  found.clear();
  kept.ForEachTextHolding("BC", [&](DayNumber day, std::string_view text) {
    found.push_back(std::to_string(day) + ":" + std::string(text));
  });
  EXPECT_TRUE(found.empty()) << "only across two texts, or in texts no longer kept";
}

TEST_F(KeptDaysTest, MemoryFollowsTheTextNotTheFile) {
  KeptDays kept;
  for (int r = 1; r <= 1000; ++r) kept.Keep(r, MakeRecord(static_cast<DayNumber>(r), ""));
  const std::size_t blank = kept.MemoryBytes();
  for (int r = 1; r <= 1000; ++r) kept.Keep(r, MakeRecord(static_cast<DayNumber>(r), "LUNCH"));
  EXPECT_LT(blank, 1000u * 16) << "a record without text costs a few bytes, not 4,357";
  EXPECT_LT(kept.MemoryBytes(), blank + 1000u * 64) << "a kept again record leaves no waste behind";
  EXPECT_EQ(SlotText(kept.RecordAt(1000), 1), "LUNCH");
}

}  // namespace
}  // namespace veltrano::testing
