// The real veltrano in a pseudo-terminal, today pinned to Monday 12-05-1994
// with faketime: F8 in the day editor, "Every MON" at 9:00 am from today to
// today + 30, a text typed in small letters, F1; vl.dat then holds the text in
// capitals on exactly the Mondays of that range.
#include <gtest/gtest.h>

#include <cctype>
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

class RepeatE2eTest : public PinnedTodayE2eTest {
 protected:
  // From the day editor: F8, "Every MON" at 9:00 am from today to today + 30,
  // `text` typed, Enter: the confirmation.
  void ToConfirmation(TerminalSession& session, const std::string& text) {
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

    session.Type(text);
    ASSERT_TRUE(session.ExpectText(Upper(text)));
    session.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(session.Expect([&] { return session.Text(22, 28, 29) == ">>"; }, "confirmation"));
  }

  // F1 or a key after it: the days written stay in the progress box until a
  // key, then the main screen reads the days afresh.
  void PastTheCount(TerminalSession& session, const std::string& count) {
    ASSERT_TRUE(session.ExpectText(count + " Written - Any Key"));
    session.Type("x");
    ASSERT_TRUE(session.ExpectText("F10/Quit"));
  }

  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
};

// 12-05, 12-12, 12-19, 12-26 and 01-02: the Mondays up to 01-04-1995.
constexpr int kMondays[] = {5453, 5460, 5467, 5474, 5481};

TEST_F(RepeatE2eTest, EveryMondayAtNineForThirtyDays) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
  ASSERT_NO_FATAL_FAILURE(ToConfirmation(session, "weekly review"));
  session.Press(kF1);
  ASSERT_NO_FATAL_FAILURE(PastTheCount(session, "5 Days"));
  ASSERT_TRUE(session.Expect([&] { return session.ScreenContains("WEEKLY REVIEW"); },
                             "the main screen read the day afresh"));

  const auto records = Records(DayFile());
  EXPECT_EQ(records.size(), std::size(kMondays));
  std::string text = "WEEKLY REVIEW";
  text.resize(kSlotWidth, ' ');
  for (const int day : kMondays) {
    SCOPED_TRACE(day);
    ASSERT_TRUE(records.count(day));
    EXPECT_EQ(records.at(day), (std::map<int, std::string>{{9, text}}));
  }
  EXPECT_FALSE(std::filesystem::exists(directory_ / kPinnedTodayMarker));

  EXPECT_EQ(QuitWithF10(session), 0);
}

// Two Mondays hold long texts at 9:00 am: F1 says their ends would be cut,
// Esc goes back to the text with nothing written, F1 twice writes anyway.
TEST_F(RepeatE2eTest, F1WarnsOfTextThatWouldBeCutAndTheCountFollows) {
  const std::string longText(50, 'L');
  testing::WriteFileBytes(DayFile(), testing::RecordBytes(testing::MakeRecord(5460, longText, 9)) +
                                         testing::RecordBytes(testing::MakeRecord(5474, longText, 9)));
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
  ASSERT_NO_FATAL_FAILURE(ToConfirmation(session, "weekly staff meeting"));
  session.Press(kF1);
  ASSERT_TRUE(session.ExpectText("Text Would Be Cut on 2 of 5 Days - F1 Writes Anyway, Esc Goes Back"));
  session.Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(session.Expect([&] { return session.Text(22, 28, 29) == "  "; }, "back at the text"));
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("Would Be Cut"); }, "warning gone"));
  EXPECT_TRUE(session.ScreenContains("Repeat Scheduling"));
  EXPECT_EQ(testing::StoredRecords(DayFile()).size(), 2u + 1u) << "only today, saved by F8";

  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect([&] { return session.Text(22, 28, 29) == ">>"; }, "confirmation"));
  session.Press(kF1);
  ASSERT_TRUE(session.ExpectText("Text Would Be Cut on 2 of 5 Days"));
  session.Press(kF1);
  ASSERT_NO_FATAL_FAILURE(PastTheCount(session, "5 Days"));
  const auto records = Records(DayFile());
  EXPECT_EQ(records.at(5460).at(9), ("WEEKLY STAFF MEETING|" + longText).substr(0, kSlotWidth));
  EXPECT_EQ(records.at(5453).at(9).substr(0, 21), "WEEKLY STAFF MEETING ");
  EXPECT_EQ(QuitWithF10(session), 0);
}

}  // namespace
}  // namespace veltrano::e2e
