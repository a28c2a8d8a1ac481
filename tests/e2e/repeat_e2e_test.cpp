// The real veltrano in a pseudo-terminal, today pinned to Monday 12-05-1994
// with faketime: F8 in the day editor, "Every MON" at 9:00 am from today to
// today + 30, a text typed in small letters, F1; vl.dat then holds the text in
// capitals on exactly the Mondays of that range.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/day_file_bytes.h"

namespace veltrano::e2e {
namespace {

constexpr VTermKey kF1 = FunctionKey(1);
constexpr VTermKey kF8 = FunctionKey(8);

// Each record's day number and the slots that hold anything but blanks.
std::map<int, std::map<int, std::string>> Records(const std::filesystem::path& file) {
  const std::string blank(kSlotWidth, ' ');
  std::map<int, std::map<int, std::string>> records;
  for (const DayRecord& record : testing::StoredRecords(file)) {
    auto& slots = records[record.Day()];
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      const std::string text(record.At(slot).View());
      if (text != blank) slots[slot] = text;
    }
  }
  return records;
}

using RepeatE2eTest = PinnedTodayE2eTest;

TEST_F(RepeatE2eTest, EveryMondayAtNineForThirtyDays) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
  session.Press(kF8);
  ASSERT_TRUE(session.ExpectText("Repeat Scheduling"));
  ASSERT_TRUE(session.ExpectText("1st MON"));

  for (int i = 0; i < 4; ++i) session.Press(VTERM_KEY_DOWN);
  ASSERT_TRUE(session.Expect([&] { return session.Cell(8, 3).bg == 7; }, "\"Every MON\" highlighted"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 55, 63) == "Every MON"; }, "frequency"));
  for (int i = 0; i < 8; ++i) session.Press(VTERM_KEY_DOWN);
  ASSERT_TRUE(session.Expect([&] { return session.Text(12, 2, 11) == "  9:00 am "; }, "9:00 am"));
  ASSERT_TRUE(session.Expect([&] { return session.Cell(12, 3).bg == 7; }, "9:00 am highlighted"));
  session.Press(VTERM_KEY_ENTER);

  ASSERT_TRUE(session.ExpectText("Enter = Use Date"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect([&] { return session.Text(7, 55, 64) == "12-05-1994"; }, "start"));
  session.Type("+");
  ASSERT_TRUE(session.Expect([&] { return session.Text(5, 5, 11) == "January"; }, "30 days on"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect([&] { return session.Text(9, 55, 64) == "01-04-1995"; }, "end"));

  session.Type("weekly review");
  ASSERT_TRUE(session.Expect([&] { return session.Text(19, 7, 19) == "WEEKLY REVIEW"; }, "typed"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect([&] { return session.Text(22, 28, 29) == ">>"; }, "confirmation"));
  session.Press(kF1);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  ASSERT_TRUE(session.Expect([&] { return session.ScreenContains("WEEKLY REVIEW"); },
                             "the main screen read the day afresh"));

  const auto records = Records(DayFile());
  // 12-05, 12-12, 12-19, 12-26 and 01-02: the Mondays up to 01-04-1995.
  const int mondays[] = {5453, 5460, 5467, 5474, 5481};
  EXPECT_EQ(records.size(), std::size(mondays));
  std::string text = "WEEKLY REVIEW";
  text.resize(kSlotWidth, ' ');
  for (const int day : mondays) {
    SCOPED_TRACE(day);
    ASSERT_TRUE(records.count(day));
    EXPECT_EQ(records.at(day), (std::map<int, std::string>{{9, text}}));
  }
  EXPECT_FALSE(std::filesystem::exists(directory_ / kPinnedTodayMarker));

  EXPECT_EQ(QuitWithF10(session), 0);
}

}  // namespace
}  // namespace veltrano::e2e
