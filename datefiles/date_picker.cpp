// The date picker's loop: paint the pop-up, wait for a key, act on it (one
// table of moves). The mouse is not read: clicks do nothing here.
#include "datefiles/date_picker.h"

#include "console/input.h"
#include "console/key_codes.h"
#include "console/screen_primitives.h"
#include "console/sound.h"
#include "session/calendar_panel.h"
#include "session/date_texts.h"

namespace veltrano {
namespace {

constexpr int kTopRow = 4;
constexpr int kBottomRow = 14;
constexpr int kLeftColumn = 3;
constexpr int kRightColumn = 26;
constexpr int kBackground = 68;  // red on red
constexpr int kPanelText = 75;   // light cyan on red
constexpr int kHelpForeground = 15;
constexpr int kHelpBackground = 4;

constexpr char kArrowUp = 24;
constexpr char kArrowDown = 25;
constexpr char kArrowLeftRight = 29;

struct Move {
  int key;
  int days;
};

// Plain additions to the day number: "+" is 30 days, not a calendar month.
constexpr Move kMoves[] = {
    {kKeyPgUp, -365}, {kKeyPgDn, 365}, {kKeyUp, -7},  {kKeyDown, 7},
    {kKeyLeft, -1},   {kKeyRight, 1},  {'-', -30},    {'+', 30},
};

void WriteHelpRow(Screen& screen, int row, const std::string& text) {
  screen.Locate(row, kLeftColumn);
  screen.SetColour(kHelpForeground, kHelpBackground);
  screen.Print(text);
}

void PaintPicker(Screen& screen, DayNumber picked) {
  FillRect(screen, {kTopRow, kLeftColumn, kBottomRow - 1, kRightColumn}, kBackground, ' ');
  WriteHelpRow(screen, kBottomRow - 1,
               std::string("   ") + kArrowUp + ' ' + kArrowDown + ' ' + kArrowLeftRight +
                   " + -  F10/Exit  ");
  WriteHelpRow(screen, kBottomRow, "    Enter = Use Date    ");
  const CalendarDate date = CalendarDateOf(picked);
  DrawCalendar(screen, date.month, date.day, date.year, kTopRow + 1, kLeftColumn, kBackground,
               kPanelText, 1);
}

const Move* MoveFor(int key) {
  for (const Move& move : kMoves) {
    if (move.key == key) return &move;
  }
  return nullptr;
}

bool InRange(int day) { return day >= FirstFormattableDay && day <= LastFormattableDay; }

}  // namespace

std::string PickDate(Console& console, std::string_view today) {
  int picked = DayShownForToday(today);
  for (;;) {
    PaintPicker(console.screen, static_cast<DayNumber>(picked));
    const int key = WaitKey(console);
    if (key == kKeyEnter) return FormatDate(picked);
    if (key == kKeyEsc || key == kKeyF10) return {};
    const Move* move = MoveFor(key);
    if (move != nullptr && InRange(picked + move->days)) {
      picked += move->days;
    } else {
      PlayErrorBeep(console);
    }
  }
}

}  // namespace veltrano
