// The date picker on the scripted backend: its key table from a pinned today,
// the refused moves at both ends of the range, the beep for other keys, the
// mouse doing nothing, and the pop-up's cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "console/key_codes.h"
#include "tests/support/scripted_terminal.h"
#include "datefiles/date_picker.h"

namespace veltrano {
namespace {

// Runs PickDate on a scripted terminal and checks the date text it returns, the tones it sounds
// and the cells it shows. A test queues its whole input before the call, because PickDate comes
// back only with its result; Pick appends its keys to whatever is already queued. One terminal
// serves a whole test, so unread keys and recorded tones carry over from one call to the next.
class DatePickerTest : public ::testing::Test {
 protected:
  DatePickerTest() {
    MouseReset(console);
  }

  // Each key after a tick of pause: the picker's wait drops keys typed ahead.
  std::string Pick(const std::string& today, const std::vector<int>& keys) {
    for (const int key : keys) terminal.Pause(1).Key(key);
    return PickDate(console, today);
  }

  // Must stay declared before console, which is built on it: members are constructed in
  // declaration order.
  ScriptedTerminal terminal;
  Console console{terminal};
};

struct PickCase {
  const char* what;
  const char* today;
  std::vector<int> keys;
  const char* result;
};

// From 01-31-1995, 28 days reach 02-28 and two more 03-02; in 1996 February 29 uses up one of the
// 30, giving 03-01. The arrow case adds 1 + 1 - 1 + 7 + 7 - 7 = 8 days. A move out of range is
// dropped whole, not cut short at the limit: 01-20-1900 less 30 days would be 12-21-1899, so the
// date stays.
TEST_F(DatePickerTest, KeyTable) {
  const PickCase cases[] = {
      {"Enter at once", "03-15-1995", {kKeyEnter}, "03-15-1995"},
      {"+ is 30 days, not a month", "01-31-1995", {'+', kKeyEnter}, "03-02-1995"},
      {"+ in a leap year", "01-31-1996", {'+', kKeyEnter}, "03-01-1996"},
      {"- is 30 days", "03-01-1996", {'-', kKeyEnter}, "01-31-1996"},
      {"PgDn is 365 days", "02-29-1996", {kKeyPgDn, kKeyEnter}, "02-28-1997"},
      {"PgUp is 365 days", "03-15-1995", {kKeyPgUp, kKeyEnter}, "03-15-1994"},
      {"arrows: 1 and 7 days", "03-15-1995",
       {kKeyRight, kKeyRight, kKeyLeft, kKeyDown, kKeyDown, kKeyUp, kKeyEnter}, "03-23-1995"},
      {"Esc", "03-15-1995", {kKeyRight, kKeyEsc}, ""},
      {"F10", "03-15-1995", {kKeyF10}, ""},
      {"first day, Left refused", "01-01-1900", {kKeyLeft, kKeyEnter}, "01-01-1900"},
      {"first days, - refused", "01-20-1900", {'-', kKeyEnter}, "01-20-1900"},
      {"last day, Right refused", "11-17-2065", {kKeyRight, kKeyEnter}, "11-17-2065"},
      {"PgDn onto the last day", "11-17-2064", {kKeyPgDn, kKeyEnter}, "11-17-2065"},
      {"PgDn past the last day refused", "11-20-2064", {kKeyPgDn, kKeyEnter}, "11-20-2064"},
      {"a clock past the range opens on the last day", "01-01-2080", {kKeyEnter}, "11-17-2065"},
      {"a readable date past the last date text", "12-31-2065", {kKeyEnter}, "11-17-2065"},
      {"a clock before the range opens on the first day", "01-01-1850", {kKeyEnter},
       "01-01-1900"},
  };
  for (const PickCase& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(Pick(test.today, test.keys), test.result);
    // A key left over means the picker ended early, and it would be played into the next case.
    EXPECT_TRUE(terminal.ScriptDone());
  }
}

TEST_F(DatePickerTest, OtherKeysAndRefusedMovesBeepAndMoveNothing) {
  for (const auto& [today, key] : std::vector<std::pair<std::string, int>>{
           {"03-15-1995", 'x'}, {"03-15-1995", kKeyF1}, {"01-01-1900", kKeyPgUp}}) {
    SCOPED_TRACE(key);
    terminal.ClearTones();
    terminal.Pause(1).Key(key);
    // Enter comes after the key under test, so getting today back shows that the key neither moved
    // the date nor closed the picker.
    EXPECT_EQ(Pick(today, {kKeyEnter}), today);
    EXPECT_FALSE(terminal.ToneFrequencies().empty()) << "the error beep";
  }
  terminal.ClearTones();
  EXPECT_EQ(Pick("03-15-1995", {kKeyRight, kKeyEnter}), "03-16-1995");
  EXPECT_TRUE(terminal.ToneFrequencies().empty()) << "a move does not beep";
}

TEST_F(DatePickerTest, ClicksDoNothing) {
  // Row 7 lies in the calendar and row 14 is the "Enter = Use Date" line: the clicks neither pick
  // a day nor accept one.
  terminal.Pause(1).Click(7, 10).Pause(1).Click(14, 8, kButtonRight);
  EXPECT_EQ(Pick("03-15-1995", {kKeyEnter}), "03-15-1995");
  EXPECT_TRUE(terminal.ToneFrequencies().empty());
}

TEST_F(DatePickerTest, PopUpShowsThePickedMonthWithTheDayHighlighted) {
  terminal.Pause(1).Key('+').Pause(1).Key(kKeyEnter);
  PickDate(console, "03-15-1995");  // 30 days on: 04-14-1995
  const Screen& screen = terminal.Shown();  // as last shown, before Enter
  EXPECT_EQ(screen.At(4, 3), (Cell{' ', 68}));
  EXPECT_EQ(screen.At(12, 26), (Cell{' ', 68}));
  EXPECT_EQ(screen.Text(5, 4, 21), " April           1995");
  EXPECT_EQ(screen.At(5, 4).attr, 75);
  EXPECT_EQ(screen.Text(6, 4, 22), " Su Mo Tu We Th Fr Sa ");
  // April 1995 starts on a Saturday: the 14th is the Friday of the third row.
  EXPECT_EQ(screen.Text(9, 20, 2), "14");
  // Days are three columns apart and the first week is on row 7, so Friday's digits start at
  // column 5 + 5 * 3 = 20. The attribute is background * 16 + foreground: 3 * 16 + 4 = 52.
  EXPECT_EQ(screen.At(9, 20).attr, 52) << "red on cyan";
  EXPECT_EQ(screen.At(9, 23).attr, 75) << "the 15th";
  EXPECT_EQ(screen.Text(13, 3, 24), std::string("   \x18 \x19 \x1d + -  F10/Exit  "));
  EXPECT_EQ(screen.Text(14, 3, 24), "    Enter = Use Date    ");
  for (const int col : {3, 26}) {
    EXPECT_EQ(screen.At(13, col).attr, 0x4F);
    EXPECT_EQ(screen.At(14, col).attr, 0x4F);
  }
  EXPECT_EQ(screen.At(15, 3), (Cell{})) << "nothing below the pop-up";
}

}  // namespace
}  // namespace veltrano
