// Two real copies of veltrano on one directory, each in its own pseudo-terminal,
// today pinned to 12-05-1994: a copy that opens a day after another copy saved
// it edits the day as saved, whether it opens it with Enter from a main screen
// painted before that save or with [R]etry on "Edit Denied" while the other copy
// was still editing; both copies' lines end up in vl.dat. A copy killed while
// editing does not keep the day refused.
#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/day_file_bytes.h"

namespace veltrano::e2e {
namespace {

class TwoCopiesE2eTest : public PinnedTodayE2eTest {
 protected:
  static ::testing::AssertionResult ShowsLine(TerminalSession& copy, int row, const std::string& text) {
    return copy.Expect([&] { return copy.Text(row, 12, 11 + static_cast<int>(text.size())) == text; },
                       "\"" + text + "\" on row " + std::to_string(row));
  }

  // Types `text` on the line being edited, then saves with F10.
  static void TypeAndSave(TerminalSession& copy, int row, const std::string& typed,
                          const std::string& shown) {
    ASSERT_TRUE(copy.Expect([&] { return copy.Cell(row, 12).bg == kAnsiLightGrey; },
                            "row " + std::to_string(row) + " being edited"));
    copy.Type(typed);
    ASSERT_TRUE(ShowsLine(copy, row, shown));
    copy.Press(kF10);
    ASSERT_TRUE(copy.ExpectText("F10/Quit"));
  }

  // The editor opening on the other copy's saved DOCTOR; LUNCH typed on the next
  // line and saved: the file keeps both.
  void AddLunchBelowTheSavedDoctor(TerminalSession& copy) {
    ASSERT_TRUE(copy.ExpectText("F10/Save"));
    ASSERT_TRUE(ShowsLine(copy, 11, "DOCTOR")) << "the editor opens on the day as saved";
    copy.Press(VTERM_KEY_DOWN);
    TypeAndSave(copy, 12, "lunch", "LUNCH");
    ASSERT_TRUE(ShowsLine(copy, 11, "DOCTOR"));
    EXPECT_EQ(StoredSlot(1), "DOCTOR");
    EXPECT_EQ(StoredSlot(2), "LUNCH");
  }

  static void Quit(TerminalSession& copy) { EXPECT_EQ(QuitWithF10(copy), 0); }

  // Slot `slot` of the only record in vl.dat.
  std::string StoredSlot(int slot) const { return testing::SlotOfOnlyRecord(DayFile(), slot); }
};

TEST_F(TwoCopiesE2eTest, EnterAfterAnotherCopysSaveEditsTheDayAsSaved) {
  TerminalSession first(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(first));  // shows today, still without appointments
  TerminalSession second(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(second));
  TypeAndSave(second, 11, "doctor", "DOCTOR");

  first.Press(VTERM_KEY_ENTER);
  AddLunchBelowTheSavedDoctor(first);
  Quit(first);
  Quit(second);
}

TEST_F(TwoCopiesE2eTest, RetryOnEditDeniedEditsTheDayAsTheOtherCopySavedIt) {
  TerminalSession first(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(first));
  TerminalSession second(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(second));

  first.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(first.ExpectText("Edit Denied - File In Use By Another User [A]bort/[R]etry"));
  TypeAndSave(second, 11, "doctor", "DOCTOR");

  first.Type("r");
  AddLunchBelowTheSavedDoctor(first);
  Quit(first);
  Quit(second);
}

// A copy killed while editing leaves its marker; the next copy to open the day
// takes it over instead of being refused, and deletes it when it leaves.
TEST_F(TwoCopiesE2eTest, AMarkerLeftByAKilledCopyIsTakenOver) {
  TerminalSession killed(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(killed));
  killed.SendSignal(SIGKILL);
  ASSERT_EQ(killed.WaitForExit(), 128 + SIGKILL);
  ASSERT_TRUE(std::filesystem::exists(directory_ / kPinnedTodayMarker));

  TerminalSession next(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(next));
  EXPECT_FALSE(next.ScreenContains("Edit Denied"));
  TypeAndSave(next, 11, "doctor", "DOCTOR");
  EXPECT_FALSE(std::filesystem::exists(directory_ / kPinnedTodayMarker));
  EXPECT_EQ(StoredSlot(1), "DOCTOR");
  Quit(next);
}

}  // namespace
}  // namespace veltrano::e2e
