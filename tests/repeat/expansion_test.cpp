// ExpandRepeatRule on real files in a fresh directory: new and existing
// records, running twice, a blank text, empty ranges, day 0, the in-use warning
// shown with no lock held, [R]etry at every failing step, [A]bort, the progress
// line, and two processes expanding into the same file at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "console/key_codes.h"
#include "store/fault_seam.h"
#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/markers.h"
#include "tests/repeat/repeat_fixture.h"
#include "tests/support/store_access.h"
#include "text/trim.h"

namespace veltrano {
namespace {

using namespace testing;

// Runs repeat rules over date ranges against a real day file and reads the records back to see
// what was stored. A test usually stores some days first, then expands a rule through the fixture,
// with scripted keys answering any prompt. Hooks that run just before a key is delivered look at
// the screen, the file and the lock while the expansion is waiting, or arm a file fault at that
// moment. The last test forks instead, so that two processes compete for the same file.
class ExpansionTest : public RepeatTest {
 protected:
  // The retry test leaves its loop with a fault still armed, which would otherwise hit file
  // operations after the test.
  ~ExpansionTest() override { ClearFileFaults(); }

  // True when no other open file description holds vl.dat's lock.
  bool LockFree() {
    const auto saved = LockTimeout();
    // A short timeout lets the probe give up quickly when the lock is held; the saved value is put
    // back below because the expansion under test uses the same setting.
    SetLockTimeout(std::chrono::milliseconds(50));
    bool free = true;
    try {
      // With create=false the probe never makes the file itself. Opening without a result still
      // counts as free; only an IoError means the lock could not be had.
      auto file = LockedFile::Open(state.data.directory(), kDayFileName, LockKind::Exclusive, /*create=*/false);
      if (file) file->Close();
    } catch (const IoError&) {
      free = false;
    }
    SetLockTimeout(saved);
    return free;
  }
};

TEST_F(ExpansionTest, NewDaysAreAppendedAndOccupiedSlotsKeepTheirText) {
  StoreDay("12-12-1994", 3, "DENTIST");
  StoreDay("12-06-1994", 3, "TUESDAY THING");
  EXPECT_EQ(Expand(kEveryMonday, 3, "STAFF MEETING", "12-05-1994", "12-19-1994").end,
            ExpansionEnd::Completed);

  EXPECT_EQ(StoredSlot("12-12-1994", 3), Padded("STAFF MEETING|DENTIST"));
  EXPECT_EQ(StoredSlot("12-06-1994", 3), Padded("TUESDAY THING"));
  // The new days follow the old records, in the order visited, holding only the new line.
  const std::string bytes = ReadFileBytes(state.data.DayFilePath());
  // Two stored days plus the 5th and the 19th; the 12th is updated in place and the 6th, a
  // Tuesday, is not selected.
  ASSERT_EQ(bytes.size(), 4u * kRecordSize);
  for (const auto& [record, date] : {std::pair{3, "12-05-1994"}, std::pair{4, "12-19-1994"}}) {
    SCOPED_TRACE(date);
    DayRecord expected = DayRecord::Blank();
    expected.SetDay(ParseDate(date));
    expected.At(3).Assign("STAFF MEETING");
    // Record numbers start at 1, so record 3 begins at byte 2 * kRecordSize. Comparing the whole
    // record also shows that its other slots are blank.
    EXPECT_EQ(bytes.substr((record - 1) * kRecordSize, kRecordSize),
              std::string(reinterpret_cast<const char*>(&expected), kRecordSize));
  }
}

TEST_F(ExpansionTest, RunningTwicePutsTheTextInFrontOfOtherTextOnly) {
  StoreDay("12-12-1994", 3, "DENTIST");
  // The second run finds just "LUNCH" on the 5th and leaves it alone, but on the 12th it finds
  // "LUNCH|DENTIST" and puts the text in front once more.
  for (int run = 1; run <= 2; ++run) Expand(kEveryMonday, 3, "LUNCH", "12-05-1994", "12-12-1994");
  EXPECT_EQ(StoredSlot("12-05-1994", 3), Padded("LUNCH"));
  EXPECT_EQ(StoredSlot("12-12-1994", 3), Padded("LUNCH|LUNCH|DENTIST"));
  EXPECT_EQ(CountDayRecords(state.data), 2);
}

TEST_F(ExpansionTest, ABlankTextLeavesEmptySlotsBlankAndPutsABarBeforeText) {
  StoreDay("12-12-1994", 3, "DENTIST");
  Expand(kEveryMonday, 3, "", "12-05-1994", "12-12-1994");
  EXPECT_EQ(StoredSlot("12-05-1994", 3), Padded(""));
  EXPECT_EQ(StoredSlot("12-12-1994", 3), Padded("|DENTIST"));
}

TEST_F(ExpansionTest, AnEndBeforeTheStartWritesNothing) {
  EXPECT_EQ(Expand(kEveryMonday, 3, "LUNCH", "12-19-1994", "12-05-1994").end, ExpansionEnd::Completed);
  EXPECT_FALSE(std::filesystem::exists(state.data.DayFilePath()));
  StoreDay("12-12-1994", 3, "DENTIST");
  const std::string before = ReadFileBytes(state.data.DayFilePath());
  Expand(kEveryMonday, 3, "LUNCH", "12-19-1994", "12-05-1994");
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()), before);
}

TEST_F(ExpansionTest, DayZeroIsSkipped) {
  // 12-31-1979, day 0, is a Monday between two others.
  Expand(kEveryMonday, 1, "LUNCH", "12-24-1979", "01-07-1980");
  const auto slots = StoredSlots(1);
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_TRUE(slots.count("12-24-1979"));
  EXPECT_TRUE(slots.count("01-07-1980"));
}

TEST_F(ExpansionTest, InUseWarningWaitsWithNoLockHeldThenTheDayIsWritten) {
  StoreDay("12-05-1994", 3, "DENTIST");
  StoreDay("12-19-1994", 3, "BARBER");
  // Held as other copies' editors hold them.
  MarkerState first, second, blankDay;
  CreateMarker(state.data, first, ParseDate("12-05-1994"));
  CreateMarker(state.data, second, ParseDate("12-19-1994"));
  CreateMarker(state.data, blankDay, ParseDate("12-12-1994"));  // no record: another copy's blank day
  int warnings = 0;
  // The hook runs while the expansion waits for the key, so the stored text it reads is what was
  // there before that day's write.
  BeforeKey('x', [&] {
    ++warnings;
    EXPECT_TRUE(LockFree()) << "the key is awaited outside the lock";
    EXPECT_EQ(TextAt(2, 1, 72),
              " 200  File In Use - Appointment May Be Overwritten - Any Key To Continue");
    const std::string date = warnings == 1 ? "12-05-1994" : "12-19-1994";
    EXPECT_EQ(StoredSlot(date, 3).substr(0, 6), warnings == 1 ? "DENTIS" : "BARBER")
        << "the warning comes before the write";
  });
  terminal.Pause(1).Key('x').Pause(1).Key('x');
  const ExpansionResult result = Expand(kEveryMonday, 3, "LUNCH", "12-05-1994", "12-19-1994");
  EXPECT_EQ(result.end, ExpansionEnd::Completed);
  EXPECT_EQ(result.daysWritten, 3) << "the days written alone after a warning count too";
  EXPECT_EQ(warnings, 2) << "once for each marked day with a record";
  EXPECT_TRUE(terminal.ScriptDone());
  EXPECT_EQ(StoredSlot("12-05-1994", 3), Padded("LUNCH|DENTIST"));
  EXPECT_EQ(StoredSlot("12-12-1994", 3), Padded("LUNCH"));
  EXPECT_EQ(StoredSlot("12-19-1994", 3), Padded("LUNCH|BARBER"));
}

// Whichever file operation fails, [R]etry finishes the day with the text in it once.
TEST_F(ExpansionTest, RetryAtEveryFailingStepWritesTheTextOnce) {
  int failures = 0;
  std::string errorLine;
  BeforeKey('r', [&] { errorLine = TextAt(2, 1, 16); });
  // Pass n makes the nth file operation fail. Once n exceeds the number of operations in a run,
  // the fault is never reached and stays armed, which ends the loop.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    // Each pass starts from the same file, or the text of earlier passes would pile up in the
    // slot. The day is stored before the fault is armed, so its operations are not counted.
    std::filesystem::remove(state.data.DayFilePath());
    StoreDay("12-05-1994", 3, "DENTIST");
    FailNthFileOperation(n, EAGAIN);
    terminal.Pause(1).Key('r');
    Expand(kEveryMonday, 3, "LUNCH", "12-05-1994", "12-05-1994");
    if (FileFaultArmed()) break;  // every operation of the day has failed once
    ++failures;
    EXPECT_TRUE(terminal.ScriptDone());
    EXPECT_EQ(errorLine, " 70  File Locked");
    EXPECT_NE(TextAt(2, 1, 16), errorLine) << "the screen put back after [R]etry";
    EXPECT_EQ(StoredSlot("12-05-1994", 3), Padded("LUNCH|DENTIST"));
    EXPECT_EQ(CountDayRecords(state.data), 1);
  }
  EXPECT_GT(failures, 4) << "the marker test, the lock, the read, the write and the sync";
}

TEST_F(ExpansionTest, AbortEndsTheRunAndKeepsTheDaysWritten) {
  StoreDay("12-12-1994", 3, "DENTIST");
  MarkerState otherCopy;
  CreateMarker(state.data, otherCopy, ParseDate("12-12-1994"));
  // While the warning waits, the drive starts refusing: the write of the 12th fails.
  BeforeKey('x', [] { FailNthFileOperation(1, EAGAIN); });
  terminal.Pause(1).Key('x').Pause(1).Key('a');
  const ExpansionResult result = Expand(kEveryMonday, 3, "LUNCH", "12-05-1994", "12-19-1994");
  EXPECT_EQ(result.end, ExpansionEnd::Aborted);
  EXPECT_EQ(result.daysWritten, 1) << "the 5th, written before the warning";
  EXPECT_EQ(StoredSlot("12-05-1994", 3), Padded("LUNCH"));
  EXPECT_EQ(StoredSlot("12-12-1994", 3), Padded("DENTIST"));
  // The 19th was still to come, so a missing record shows that the run stopped instead of skipping
  // the failed day.
  EXPECT_EQ(StoredSlot("12-19-1994", 3), "(no record)");
}

TEST_F(ExpansionTest, ProgressShowsEachDayButRefreshesSeldom) {
  Expand(kEvery31th, 1, "X", "01-01-1990", "12-30-1999");
  EXPECT_EQ(TextAt(15, 35, 10), "12-30-1999");
  EXPECT_EQ(console.screen.At(15, 35).attr, 0x4E);
  // Refreshes are limited by time, so their number varies with the speed of the run; the bound is
  // loose but well below one per day.
  EXPECT_LT(terminal.ShowCount(), 1000) << "3,651 days visited";
  // Ten years hold 70 such days, and the range stops one day before 12-31-1999.
  EXPECT_EQ(CountDayRecords(state.data), 69) << "seven 31sts a year, the last one past the range";
}

// Two copies expanding overlapping rules into the same file at the same time.
TEST_F(ExpansionTest, TwoProcessesAtOnceLoseNothing) {
  struct Run {
    const char* text;
    const char* first;
    const char* last;
  };
  // The ranges share July to December 1995, where both texts must end up in the same records.
  const Run runs[] = {{"ALPHA", "01-01-1995", "12-31-1995"}, {"BRAVO", "07-01-1995", "06-30-1996"}};
  std::vector<pid_t> children;
  for (const Run& run : runs) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Failure is assumed until the expansion completes, so an exception caught below also
      // reaches the parent as a nonzero status.
      int status = 1;
      try {
        ScriptedTerminal quiet;
        Console childConsole(quiet);
        const bool done = ExpandRepeatRule(childConsole, RuleForFrequency(kEveryMonday), 3,
                                           Padded(run.text), ParseDate(run.first),
                                           ParseDate(run.last), state.data).end == ExpansionEnd::Completed;
        status = done ? 0 : 1;
      } catch (...) {
      }
      // Leaves without unwinding into gtest, so the child runs neither the fixture's destructors
      // nor the remaining tests.
      _exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto slots = StoredSlots(3);  // fails on a day with two records
  const RepeatRule monday = RuleForFrequency(kEveryMonday);
  std::set<std::string> expectedDays;
  for (const Run& run : runs) {
    for (int day = ParseDate(run.first); day <= ParseDate(run.last); ++day) {
      if (!RuleSelectsDay(monday, day)) continue;
      const std::string date = FormatDate(day);
      // A set, since the Mondays in the shared months come up in both runs but must have one
      // record each.
      expectedDays.insert(date);
      ASSERT_TRUE(slots.count(date)) << date;
      EXPECT_NE(slots.at(date).find(run.text), std::string::npos) << date << ": " << slots.at(date);
    }
  }
  EXPECT_EQ(slots.size(), expectedDays.size());
  // The first Monday in both ranges. Whichever process writes second puts its text in front, so
  // either order is right, but a lost update would leave one text alone.
  const std::string both(TrimBlanks(slots.at("07-03-1995")));
  EXPECT_TRUE(both == "ALPHA|BRAVO" || both == "BRAVO|ALPHA") << both;
}

}  // namespace
}  // namespace veltrano
