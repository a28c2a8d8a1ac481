// The month calendar panel, on the program's own calendar (every fourth year a
// leap year); a month past the book's last day is drawn whole all the same.
// Invariant: only the panel's cells change; the cursor ends where it started.
#include "session/calendar_panel.h"

#include <algorithm>
#include <string>

#include "calendar/day_numbers.h"
#include "console/screen_primitives.h"

namespace veltrano {

namespace {

constexpr int kPanelRows = 12;
constexpr int kPanelCols = 24;
constexpr int kNameWidth = 15;

// The save-under copy of the last draw: its rectangle and its cells.
struct SaveUnder {
  bool held = false;
  Rect area{0, 0, 0, 0};
  ScreenSave cells;
};
SaveUnder saveUnder;

std::string Header(int month, int year) {
  std::string name(MonthNameInFull(month));
  name.resize(kNameWidth, ' ');
  const std::string sign = year < 0 ? "-" : " ";
  return " " + name + sign + std::to_string(year < 0 ? -year : year);
}

std::string DayDigits(int day) {
  const std::string digits = std::to_string(day);
  return digits.size() < 2 ? " " + digits : digits;
}

void TakeSaveUnder(const Screen& screen, int topRow, int leftColumn) {
  saveUnder.area = {std::clamp(topRow, 1, Screen::kRows), std::clamp(leftColumn, 1, Screen::kCols),
                    std::min(topRow + kPanelRows - 1, Screen::kRows),
                    std::min(leftColumn + kPanelCols - 1, Screen::kCols)};
  SaveRect(screen, saveUnder.area, saveUnder.cells);
  saveUnder.held = true;
}

void PutSaveUnderBack(Screen& screen) {
  if (!saveUnder.held) return;
  RestoreRect(screen, saveUnder.area, saveUnder.cells);
  saveUnder.cells.clear();
  saveUnder.held = false;
}

void DrawMonth(Screen& screen, int month, int day, int year, int topRow, int leftColumn,
               int padColour, int textColour) {
  const int firstColumn = leftColumn + 1;
  screen.Locate(topRow, firstColumn);
  WriteAtCursor(screen, Header(month, year), textColour);
  screen.Locate(topRow + 1, firstColumn);
  WriteAtCursor(screen, " Su Mo Tu We Th Fr Sa ", textColour);

  const int dayCount = DaysInMonth(year, month);
  int week = WeekdayOf(DayCountOfDate(year, month, 1)) - 1;  // columns before the 1st: 0 Sunday .. 6 Saturday
  int row = topRow + 2;
  screen.Locate(row, firstColumn);
  if (week != 0) {
    WriteAtCursor(screen, std::string(3 * week, ' '), padColour);
    screen.Locate(row, firstColumn + 3 * week);
  }
  const int highlight = CalendarHighlight(textColour);
  for (int d = 1; d <= dayCount; ++d) {
    WriteAtCursor(screen, " ", textColour);
    screen.Locate(row, screen.cursorCol + 1);
    WriteAtCursor(screen, DayDigits(d), d == day ? highlight : textColour);
    screen.Locate(row, screen.cursorCol + 2);
    if (++week % 7 == 0) screen.Locate(++row, firstColumn);
  }
}

}  // namespace

int CalendarHighlight(int textColour) {
  return ((textColour & 15) * 16 + (textColour & 112) / 16) & 127;
}

void DrawCalendar(Screen& screen, int month, int day, int year, int topRow, int leftColumn,
                  int padColour, int textColour, int showFlag) {
  const int cursorRow = screen.cursorRow;
  const int cursorCol = screen.cursorCol;
  if (showFlag == 0) {
    PutSaveUnderBack(screen);
  } else {
    TakeSaveUnder(screen, topRow, leftColumn);
    DrawMonth(screen, month, day, year, topRow, leftColumn, padColour, textColour);
  }
  screen.Locate(cursorRow, cursorCol);
}

}  // namespace veltrano
