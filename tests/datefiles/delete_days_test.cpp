// The deletion screen on the scripted backend: its texts and list, which day
// Enter, a double click and a single click act on, Esc and F10, an empty or
// missing file, a list made stale by another process, and a day open in
// another copy ([R]etry and [A]bort), what a deletion keeps, and what the list
// and the way back to the main screen read of vl.dat.
#include "datefiles/delete_days.h"


#include <filesystem>

#include "console/input.h"
#include "console/key_codes.h"
#include "console/screen_primitives.h"
#include "store/compaction.h"
#include "store/day_file.h"
#include "store/deleted_days.h"
#include "store/kept_days.h"
#include "tests/support/child_work.h"
#include "tests/support/day_file_bytes.h"
#include "tests/mainscreen/main_screen_fixture.h"
#include "tests/store/store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano::testing {
namespace {

constexpr int kNormal = 31;
constexpr int kHighlight = 121;

class DeleteDaysTest : public MainScreenTest {
 protected:
  DeleteDaysTest() {
    MouseReset(console);
    // Something of the caller's on the screen, to be put back.
    console.screen.Locate(12, 40);
    console.screen.Print("caller's screen");
  }

  void WriteDays(const std::vector<DayNumber>& days) {
    for (DayNumber day : days) AppendRawRecord(state.data.DayFilePath(), day, {{1, "day " + std::to_string(day)}});
  }

  std::vector<DayNumber> Days() {
    std::vector<DayNumber> days;
    ListStoredDays(state.data, days);
    return days;
  }

  // Runs the screen with the main handler; true when it returned (F10).
  bool Run() {
    return RunUntilIdle([](ProgramState& s) { RunDeleteDays(DeletionFieldsOf(s)); });
  }

  // A click on list row `entry`, long enough after anything before it to be a single one.
  void ClickEntry(int entry) { terminal.Pause(20).Click(2 + entry, 5); }
  void DoubleClickEntry(int entry) {
    terminal.Pause(20).Click(2 + entry, 5).Pause(1).Click(2 + entry, 5);
  }
};

TEST_F(DeleteDaysTest, ShowsTheBoxTextsAndEveryRecordInFileOrder) {
  WriteDays({5473, 0, 31369, 61});
  std::string listShown;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.key != kKeyF10) return;
    const Screen& shown = terminal.Shown();
    for (int row = 3; row <= 7; ++row) listShown += shown.Text(row, 3, 10) + "|";
    EXPECT_EQ(shown.Text(1, 3, 10), "Date Files");
    EXPECT_EQ(shown.Text(1, 32, 16), "Delete Record(s)");
    EXPECT_EQ(shown.Text(5, 20, 47), "Press Enter or Double Click on Highlighted Date");
    EXPECT_EQ(shown.Text(6, 20, 14), "to Delete File");
    EXPECT_EQ(shown.Text(8, 20, 31), "Press F10 to Return to Veltrano");
    EXPECT_EQ(shown.At(1, 3).attr, MakeAttribute(14, 0));
    EXPECT_EQ(shown.At(2, 2).ch, 201);  // double-line corner
    EXPECT_EQ(shown.At(23, 13).ch, 188);
    EXPECT_EQ(shown.At(2, 2).attr, 9);
    EXPECT_EQ(shown.At(3, 3).attr, kHighlight);
    EXPECT_EQ(shown.At(4, 3).attr, kNormal);
    EXPECT_EQ(shown.Text(12, 40, 15), std::string(15, ' '));
  };
  Press(kKeyF10);
  ASSERT_TRUE(Run());
  EXPECT_EQ(listShown, "12-25-1994|12-31-1979|%%%%%%%%%%|03-01-1980|          |");
  EXPECT_EQ(TextAt(12, 40, 15), "caller's screen");
  EXPECT_EQ(Days(), (std::vector<DayNumber>{5473, 0, 31369, 61}));
}

// The list comes from what this copy keeps of the file: on an unchanged file
// and after this copy's own deletion it reads nothing; a record another
// process appends is listed all the same.
TEST_F(DeleteDaysTest, TheListReadsNothingUntilTheFileChanges) {
  WriteDays({5473, 0, 31369, 61});
  ASSERT_EQ(Days(), (std::vector<DayNumber>{5473, 0, 31369, 61}));
  std::vector<DayNumber> unchanged;
  const auto again = BytesReadBy([&] { unchanged = Days(); });
  ASSERT_TRUE(DeleteDayRecord(state.data, 1, 5473).deleted);
  std::vector<DayNumber> afterDeletion;
  const auto listed = BytesReadBy([&] { afterDeletion = Days(); });
  EXPECT_EQ(unchanged, (std::vector<DayNumber>{5473, 0, 31369, 61}));
  EXPECT_EQ(afterDeletion, (std::vector<DayNumber>{31369, 61}));
  if (again && listed) {
    EXPECT_EQ(*again, 0u);
    EXPECT_EQ(*listed, 0u);
  }
  WriteDays({77});
  EXPECT_EQ(Days(), (std::vector<DayNumber>{31369, 61, 77}));
}

// Entering the screen, deleting, and back on the main screen a lookup and a
// pass over the texts: the deletion's own pass is the one read of vl.dat.
TEST_F(DeleteDaysTest, ADeletionReadsTheFileOnceAllTheWayBackToTheMainScreen) {
  std::vector<DayNumber> days;
  for (DayNumber day = 101; day <= 150; ++day) days.push_back(day);
  WriteDays(days);
  DayRecord record;
  ASSERT_EQ(FindDayRecordInto(state.data, 120, record), 20);  // the main screen's index
  Press(kKeyEnter);
  Press(kKeyF10);
  std::size_t texts = 0;
  const auto read = BytesReadBy([&] {
    ASSERT_TRUE(Run());
    EXPECT_EQ(FindDayRecordInto(state.data, 120, record), 19);
    VisitKeptTexts(state.data, [&](const KeptDays& kept) {
      kept.ForEachText([&](int, DayNumber, SlotIndex, std::string_view) { ++texts; });
    });
  });
  EXPECT_EQ(SlotText(record, 1), "day 120");
  EXPECT_EQ(texts, 49u);
  if (read) {
    const std::uint64_t file = days.size() * kRecordSize;
    EXPECT_GE(*read, file);
    EXPECT_LT(*read, file + file / 4) << "vl.dat read more than once";
  }
}

TEST_F(DeleteDaysTest, EnterDeletesTheHighlightedDayAndTheHighlightGoesBackToTheFirst) {
  WriteDays({101, 102, 103, 104, 105, 106, 107, 108, 109, 110});
  Press(kKeyDown);
  Press(kKeyDown);
  Press(kKeyEnter);
  Press(kKeyDown);  // from entry 1 again: entry 2 is 102
  Press(kKeyEnter);
  Press(kKeyF10);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Days(), (std::vector<DayNumber>{101, 104, 105, 106, 107, 108, 109, 110}));
}

TEST_F(DeleteDaysTest, ADoubleClickDeletesASingleClickOnlyMovesAndEscRereads) {
  WriteDays({101, 102, 103, 104});
  ClickEntry(3);
  Press(kKeyEsc);          // back to entry 1, still on this screen
  Press(kKeyEnter);        // deletes 101, not 103
  DoubleClickEntry(2);     // now 103
  ClickEntry(1);
  std::string highlighted;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.key != kKeyF10) return;
    highlighted = terminal.Shown().Text(3, 3, 10);
    EXPECT_EQ(terminal.Shown().At(3, 3).attr, kHighlight);
  };
  Press(kKeyF10);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Days(), (std::vector<DayNumber>{102, 104}));
  EXPECT_EQ(highlighted, FormatDate(102));
}

TEST_F(DeleteDaysTest, DeletingTheLastDayReturnsAtOnceLeavingAnEmptyFile) {
  WriteDays({61});
  Press(kKeyEnter);
  ASSERT_TRUE(Run());  // no F10 needed: the list is empty
  EXPECT_EQ(std::filesystem::file_size(state.data.DayFilePath()), 0u);
  EXPECT_EQ(TextAt(12, 40, 15), "caller's screen");
}

TEST_F(DeleteDaysTest, AMissingFileReturnsAtOnceAndStaysMissing) {
  ASSERT_TRUE(Run());
  EXPECT_FALSE(std::filesystem::exists(state.data.DayFilePath()));
  EXPECT_EQ(TextAt(12, 40, 15), "caller's screen");
}

// Another process (a forked child) appends a day and compacts between the
// listing and the Enter: the highlighted record number now names another day.
TEST_F(DeleteDaysTest, AStaleListDeletesTheDayShownAndNoOther) {
  WriteDays({101, 102, 103, 104});
  bool changed = false;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.key != kKeyEnter || changed) return;
    changed = true;
    EXPECT_TRUE(SucceedsInChild([&] {
      UpdateDayRecord(state.data, 200, [](DayRecord&) {});
      return DeleteDayRecord(state.data, 1, 101).deleted;
    }));
  };
  Press(kKeyDown);
  Press(kKeyDown);  // 103, record 3 when listed; record 2 after the child's compaction
  Press(kKeyEnter);
  Press(kKeyF10);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Days(), (std::vector<DayNumber>{102, 104, 200}));
}

constexpr const char* kEditDenied =
    " 200  Edit Denied - File In Use By Another User [A]bort/[R]etry";

TEST_F(DeleteDaysTest, ADayOpenInAnotherCopyIsRefusedAndRetryDeletesOnceItsMarkerIsGone) {
  WriteDays({101, 102});
  MarkerState otherCopy;  // held as another copy's editor holds it
  CreateMarker(state.data, otherCopy, 101);
  std::vector<std::string> linesWhenAnswered;
  int retries = 0;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.key != 'r') return;
    linesWhenAnswered.push_back(terminal.Shown().Text(2, 1, 63));
    EXPECT_EQ(Days(), (std::vector<DayNumber>{101, 102}));  // nothing deleted while refused
    if (++retries == 2) DeleteOwnMarker(otherCopy);
  };
  Press(kKeyEnter);
  Press('r');  // the marker is still there: refused again
  Press('r');  // now it is gone
  Press(kKeyF10);
  ASSERT_TRUE(Run());
  EXPECT_EQ(linesWhenAnswered, (std::vector<std::string>{kEditDenied, kEditDenied}));
  EXPECT_EQ(Days(), (std::vector<DayNumber>{102}));
}

TEST_F(DeleteDaysTest, AbortOnADayInUseLeavesTheFileAndTheOtherCopysMarkerAlone) {
  WriteDays({101, 102});
  MarkerState otherCopy;
  CreateMarker(state.data, otherCopy, 102);
  Press(kKeyDown);
  Press(kKeyEnter);
  Press('a');
  EXPECT_THROW(RunDeleteDays(DeletionFieldsOf(state)), AbortRequested);
  EXPECT_EQ(Days(), (std::vector<DayNumber>{101, 102}));
  EXPECT_TRUE(std::filesystem::exists(state.data.PathOf(MarkerName(102))));
  EXPECT_EQ(console.pointerHides, 1);  // the pointer hidden again
}

TEST_F(DeleteDaysTest, AMarkerWhoseOwnerIsGoneDoesNotBlockTheDeletion) {
  WriteDays({101, 102});
  TouchFile(state.data.PathOf(MarkerName(101)));  // left by a copy that was killed: nobody holds its lock
  Press(kKeyEnter);
  Press(kKeyF10);
  ASSERT_TRUE(Run());
  EXPECT_EQ(Days(), (std::vector<DayNumber>{102}));
}

// A record with day word 0 (damage, or another tool) is dropped by the
// compaction; it goes to the deleted days with the chosen one, and the list
// shown next is the compacted file.
TEST_F(DeleteDaysTest, ADeletionKeepsTheDayAndEveryDroppedWordZeroRecordInTheDeletedDays) {
  WriteDays({0, 101, 102});
  std::string listAfter;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.key == kKeyF10) listAfter = terminal.Shown().Text(3, 3, 10) + "|" + terminal.Shown().Text(4, 3, 10);
  };
  Press(kKeyDown);
  Press(kKeyEnter);  // 101
  Press(kKeyF10);
  ASSERT_TRUE(Run());
  EXPECT_EQ(listAfter, FormatDate(102) + "|" + std::string(10, ' '));
  const std::vector<DeletedDay> kept = ListDeletedDays(state.data);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].kind, DeletionKind::EmptiedRecord);
  EXPECT_EQ(SlotText(kept[0].record, 1), "day 0");
  EXPECT_EQ(kept[1].Day(), 101);
  EXPECT_EQ(SlotText(kept[1].record, 1), "day 101");
}

}  // namespace
}  // namespace veltrano::testing
