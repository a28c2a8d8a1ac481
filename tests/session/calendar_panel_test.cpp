// The calendar panel: header, initials, week rows, highlight and save-under,
// checked cell by cell and against the program's own calendar for every month.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "calendar/day_numbers.h"
#include "console/screen_primitives.h"
#include "session/calendar_panel.h"
#include "tests/support/screen_rows.h"

namespace veltrano {
namespace {

using veltrano::testing::AttributesOf;
using veltrano::testing::Colours;

// Draws month panels into in-memory screens and compares characters and colours with the expected
// cells. DrawMainPanel paints the panel at its main-screen place, and DigitsOf works out
// separately where a day's digits belong, so the layout is checked by arithmetic of its own. The
// February and every-month tests take first weekdays and month lengths from ParseDate and
// WeekdayOf. The picker and save-under tests call DrawCalendar directly, and the latter needs a
// draw before the call that puts the cells back.
constexpr int kPad = 17;
constexpr int kText = 27;
constexpr int kHighlight = 49;

// The main screen's panel: the caller's blue fill, then the draw.
Screen DrawMainPanel(int month, int day, int year) {
  // The fill covers rows 2 to 9 and columns 2 to 23, while the draw is given left 1, because its
  // text starts one column to the right of that.
  Screen screen;
  FillRect(screen, {2, 2, 9, 23}, kPad, ' ');
  DrawCalendar(screen, month, day, year, 2, 1, kPad, kText, 1);
  return screen;
}

// Where day d's two digits start, for a month whose first is on `firstWeekday`
// (0 Sunday .. 6 Saturday) and a panel whose header is on `top`, text from `left` + 1.
struct Place {
  int row, col;
};
Place DigitsOf(int d, int firstWeekday, int top, int left) {
  // Cells count from the Sunday of the first week, three columns to a day, the first of them
  // blank. For 5 January 1994 (firstWeekday 6, top 2, left 1) the index is 10, so the digits start
  // at row 2 + 2 + 1 = 5, column 1 + 1 + 9 + 1 = 12.
  const int index = firstWeekday + d - 1;
  return {top + 2 + index / 7, left + 1 + 3 * (index % 7) + 1};
}

std::string Date(int month, int day, int year) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
  return text;
}

TEST(CalendarPanel, January1994StartsOnSaturdayAndUsesSixRows) {
  const Screen screen = DrawMainPanel(1, 5, 1994);
  EXPECT_EQ(screen.Text(2, 2, 21), " January         1994");
  EXPECT_EQ(screen.Text(3, 2, 22), " Su Mo Tu We Th Fr Sa ");
  // Six empty weekdays of three cells fill columns 2 to 19, which puts the first under Saturday at
  // column 20.
  EXPECT_EQ(screen.Text(4, 2, 18), std::string(18, ' '));
  EXPECT_EQ(AttributesOf(screen, 4, 2, 18), std::string(18, kPad));
  EXPECT_EQ(screen.Text(4, 20, 3), "  1");
  EXPECT_EQ(screen.At(4, 21).attr, kText);
  EXPECT_EQ(screen.Text(9, 2, 6), " 30 31");  // the sixth week row
  EXPECT_EQ(screen.Text(5, 11, 3), "  5");
  // The blank before the digits is not highlighted.
  EXPECT_EQ(AttributesOf(screen, 5, 11, 3), Colours({kText, kHighlight, kHighlight}));
}

TEST(CalendarPanel, January1995StartsUnderSunday) {
  const Screen screen = DrawMainPanel(1, 1, 1995);
  EXPECT_EQ(screen.Text(2, 2, 21), " January         1995");
  EXPECT_EQ(screen.Text(4, 2, 3), "  1");
  EXPECT_EQ(AttributesOf(screen, 4, 2, 2), Colours({kText, kHighlight}));
  EXPECT_EQ(screen.Text(8, 2, 6), " 29 30");
  EXPECT_EQ(screen.Text(8, 8, 3), " 31");
  EXPECT_EQ(screen.Text(9, 2, 21), std::string(21, ' '));  // five rows only
}

TEST(CalendarPanel, FebruaryLengths) {
  struct Case {
    int year;
    int lastDay;
  };
  // 1900 counts as a leap year here, unlike in the Gregorian calendar, so the panel has to show a
  // 29th.
  for (const Case c : {Case{1900, 29}, Case{1995, 28}, Case{1996, 29}}) {
    SCOPED_TRACE(c.year);
    const Screen screen = DrawMainPanel(2, 1, c.year);
    // WeekdayOf counts from 1 for Sunday, DigitsOf from 0, hence the minus one.
    const int first = WeekdayOf(ParseDate(Date(2, 1, c.year))) - 1;
    const Place last = DigitsOf(c.lastDay, first, 2, 1);
    EXPECT_EQ(screen.Text(last.row, last.col, 2), std::to_string(c.lastDay));
    const Place after = DigitsOf(c.lastDay + 1, first, 2, 1);
    EXPECT_EQ(screen.Text(after.row, after.col, 2), "  ");
  }
}

TEST(CalendarPanel, EveryMonthAgreesWithTheCalendar) {
  for (int year = 1900; year <= 2065; ++year) {
    for (int month = 1; month <= 12; ++month) {
      SCOPED_TRACE(Date(month, 1, year));
      const DayNumber first = ParseDate(Date(month, 1, year));
      // The length is the distance between two firsts. December 2065 has no following month within
      // the range swept, so its end is taken as one past 12-31-2065.
      const int nextFirst =
          month == 12 && year == 2065 ? ParseDate("12-31-2065") + 1
                                      : ParseDate(month == 12 ? Date(1, 1, year + 1)
                                                              : Date(month + 1, 1, year));
      const int length = nextFirst - first;
      const int weekday = WeekdayOf(first) - 1;
      // Day 0 belongs to no month, so nothing is highlighted and only the digits matter.
      const Screen screen = DrawMainPanel(month, 0, year);
      const Place one = DigitsOf(1, weekday, 2, 1);
      // ASSERT stops at the first wrong month, rather than reporting up to 1,992 of them.
      ASSERT_EQ(screen.Text(one.row, one.col, 2), " 1");
      const Place last = DigitsOf(length, weekday, 2, 1);
      ASSERT_EQ(screen.Text(last.row, last.col, 2), std::to_string(length));
      const Place after = DigitsOf(length + 1, weekday, 2, 1);
      if (after.row <= 9) {
        ASSERT_EQ(screen.Text(after.row, after.col, 2), "  ");
      }
    }
  }
}

TEST(CalendarPanel, DayOutsideTheMonthHighlightsNothing) {
  // April has 30 days, so 31 matches no cell, and the draw must not mark a neighbour instead.
  const Screen screen = DrawMainPanel(4, 31, 1995);
  for (int row = 2; row <= 9; ++row) {
    for (int col = 2; col <= 23; ++col) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      EXPECT_NE(screen.At(row, col).attr, kHighlight);
    }
  }
}

TEST(CalendarPanel, HighlightSwapsForegroundAndBackground) {
  // 27 is 0x1B: foreground 11 loses its bright bit and becomes 3, background 1 becomes the
  // foreground, giving 3 x 16 + 1 = 49.
  EXPECT_EQ(CalendarHighlight(27), 49);
  EXPECT_EQ(CalendarHighlight(75), 52);
  EXPECT_EQ(CalendarHighlight(0x9B), 0x31);  // blink and the bright bit are dropped
}

TEST(CalendarPanel, PickerColoursAndPlace) {
  Screen screen;
  DrawCalendar(screen, 12, 25, 1994, 5, 3, 68, 75, 1);
  EXPECT_EQ(screen.Text(5, 4, 21), " December        1994");
  EXPECT_EQ(screen.At(5, 4).attr, 75);
  // 1 December 1994 is a Thursday: 12 pad cells.
  EXPECT_EQ(screen.Text(7, 4, 13), std::string(13, ' '));
  EXPECT_EQ(AttributesOf(screen, 7, 4, 13), std::string(12, 68) + std::string(1, 75));
  // Thursday is 4, so the 25th has index 28: row 5 + 2 + 4 = 11, column 3 + 1 + 0 + 1 = 5.
  const Place christmas = DigitsOf(25, 4, 5, 3);
  EXPECT_EQ(screen.Text(christmas.row, christmas.col, 2), "25");
  EXPECT_EQ(screen.At(christmas.row, christmas.col).attr, 52);
}

TEST(CalendarPanel, CursorStaysAndShowFlagZeroPutsTheCellsBack) {
  Screen screen;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Neighbouring cells in a row or column differ, so cells put back one place off would be
      // noticed.
      screen.At(row, col) = Cell{static_cast<std::uint8_t>('A' + (row + col) % 26), 0x1F};
    }
  }
  const Screen before = screen;
  screen.Locate(20, 40);
  DrawCalendar(screen, 3, 1, 1995, 2, 1, kPad, kText, 1);
  EXPECT_EQ(screen.cursorRow, 20);
  EXPECT_EQ(screen.cursorCol, 40);
  EXPECT_NE(screen.Text(2, 2, 21), before.Text(2, 2, 21));
  // With the show flag 0 the place is passed as zeros, so the cells to restore must be known from
  // the draw before.
  DrawCalendar(screen, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(screen.cursorRow, 20);
  EXPECT_EQ(screen.cursorCol, 40);
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(screen.Text(row, 1, 80), before.Text(row, 1, 80));
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(screen.At(row, col), before.At(row, col));
  }
}

}  // namespace
}  // namespace veltrano
