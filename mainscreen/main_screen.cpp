// The main screen's loop: draw, wait, dispatch. Clicks become keys through one
// table, keys become actions through two (moves and commands). Every command
// ends in one of four ways: wait again (a refused key), repaint the current day,
// restart on today, or quit.
// Invariant: no move takes the current day outside the range the date texts
// can show, no day outside it (or unread) is opened for editing, and no marker
// of this copy is outstanding while the screen waits.
#include "mainscreen/main_screen.h"

#include <algorithm>
#include <string>

#include "console/input.h"
#include "console/key_codes.h"
#include "console/palette.h"
#include "console/screen_images.h"
#include "console/screen_primitives.h"
#include "console/sound.h"
#include "errors/error_screens.h"
#include "session/screen_kit.h"
#include "session/calendar_panel.h"
#include "session/click_areas.h"
#include "session/date_texts.h"
#include "session/glance_bar.h"
#include "session/list_area.h"
#include "store/day_file.h"
#include "store/slot_times.h"

namespace veltrano {

namespace {

enum class Next { WaitAgain, Redisplay, Restart, Quit };

// Beside the legends' clicks, a click on the list opens the day.
constexpr ClickArea kListClick[] = {{11, 23, 12, 78, kKeyEnter}};

struct Move {
  int key;
  int days;
};

constexpr Move kMoves[] = {
    {kKeyRight, 1}, {kKeyLeft, -1},  {kKeyDown, 7},   {kKeyUp, -7},
    {'+', 30},      {'-', -30},      {kKeyPgDn, 365}, {kKeyPgUp, -365},
};

struct Session {
  ProgramState& state;
  ErrorHandler handler;
  bool restarting = false;  // the paint under way is a restart's (today's)
  // The day on screen was not read: its lines are unknown, so it is neither
  // edited (a save would replace them) nor printed.
  bool dayUnread = false;
};

Next Refuse(Session& session) {
  PlayErrorBeep(session.state.console);
  return Next::WaitAgain;
}

void PrepareRestart(ProgramState& state) {
  Screen& screen = state.console.screen;
  screen.SetColour(7, 0);
  screen.Clear();
  const std::string today = state.systemDate ? state.systemDate() : MachineDateText();
  state.todayText = DateText(today);
  MouseReset(state.console);
  state.currentDay = DayShownForToday(today);
  state.calendar = CalendarSettings{};
}

void SetAppointmentDate(ProgramState& state) {
  const CalendarDate date = CalendarDateOf(state.currentDay);
  state.month = date.month;
  state.day = date.day;
  state.year = date.year;
  state.apptText = DateText(FormatDate(state.currentDay));
}

void PaintFrame(ProgramState& state) {
  Screen& screen = state.console.screen;
  ShowScreen(state.console, images::MainScreen, PresentationFor(state.displayMode));
  screen.SetColour(kLineForeground, kLineBackground);
  for (int k = 1; k <= kListRows; ++k) {
    screen.Locate(kFirstListRow + k - 1, kLabelColumn);
    screen.Print(SlotTimeLabel(k));
  }
  SetAppointmentDate(state);
  PaintDateTexts(state);
  screen.Locate(1, 1);
}

void ShowFirstLines(Screen& screen, const DayRecord& record) {
  screen.SetColour(kLineForeground, kLineBackground);
  for (int k = 1; k <= kListRows; ++k) {
    screen.Locate(kFirstListRow + k - 1, kSlotColumn);
    screen.Print(record.At(k).View());
  }
  screen.Locate(1, 1);
}

void LoadDay(Session& session) {
  ProgramState& state = session.state;
  Screen& screen = state.console.screen;
  FillRect(screen, {kFirstListRow, kSlotColumn, kLastListRow, kLastSlotColumn},
           MakeAttribute(0, 0), ' ');
  state.dayBuffer = DayRecord::Blank();
  state.recordNumber = 0;
  session.dayUnread = false;
  try {
    state.recordNumber = session.handler.Run([&] {
      const FoundRecord found = FindDayRecord(state.data, state.currentDay);
      state.dayBuffer = found.record;
      return found.number;
    });
  } catch (const AbortRequested&) {
    // [A]bort during a restart's own lookup: restarting again would repeat the
    // very read that failed, so today is shown unread, and a file that fails
    // every read still leaves the screen (and F10) reachable.
    if (!session.restarting) throw;
    state.dayBuffer = DayRecord::Blank();
    session.dayUnread = true;
    return;
  }
  if (state.recordNumber == 0) {
    state.dayBuffer = DayRecord::Blank();
    return;
  }
  ShowFirstLines(screen, state.dayBuffer);
  DrawGlanceBar(screen, state.dayBuffer);
}

void Paint(Session& session) {
  PaintFrame(session.state);
  LoadDay(session);
  PaintCurrentMonth(session.state);
}

int WaitCommand(Console& console) {
  const EscQuitsWhileUnseen escQuits(console);  // nothing typed here can be lost
  MouseShow(console);
  WaitMouseRelease(console);
  const KeyOrClick pressed = WaitKeyOrClick(console);
  MouseHide(console);
  return MainScreenClickKey(pressed.code, pressed.row, pressed.col);
}

Next MoveBy(Session& session, int days) {
  const int target = session.state.currentDay + days;
  if (target < FirstFormattableDay || target > LastFormattableDay) return Refuse(session);
  session.state.currentDay = static_cast<DayNumber>(target);
  return Next::Redisplay;
}

// A command without a function refuses; otherwise it gets the fields it works with.
template <typename Fields>
Next HandOver(Session& session, const std::function<void(Fields)>& command, Fields fields,
              Next afterwards) {
  if (!command) return Refuse(session);
  command(fields);
  return afterwards;
}

Next PrintDay(Session& session) {
  if (session.dayUnread) return Refuse(session);
  return HandOver(session, session.state.sub.printDay, PrintFieldsOf(session.state),
                  Next::Restart);
}

Next SearchDays(Session& session) {
  return HandOver(session, session.state.sub.search, SearchFieldsOf(session.state),
                  Next::Redisplay);
}

Next DeleteDays(Session& session) {
  return HandOver(session, session.state.sub.deleteDays, DeletionFieldsOf(session.state),
                  Next::Restart);
}

Next Calculate(Session& session) {
  return RunCalculatorOverScreen(session.state) ? Next::Redisplay : Refuse(session);
}

// Day 0 cannot be stored (its day word marks an emptied record), and a day the
// date texts cannot show (a machine clock outside their range) would be saved
// under a number no date names, so neither is opened for editing.
bool CanBeEdited(DayNumber day) { return IsBookDay(day); }

Next EditDay(Session& session) {
  ProgramState& state = session.state;
  if (!state.sub.editDay || !CanBeEdited(state.currentDay) || session.dayUnread) {
    return Refuse(session);
  }
  session.handler.Run([&] { CreateMarker(state.data, state.marker, state.currentDay); });
  state.sub.editDay(state);
  session.handler.Run([&] { DeleteOwnMarker(state.marker); });
  return Next::Redisplay;
}

// [A]bort on a marker that cannot be deleted still quits: going back to the
// main screen would only lead to the same failure at the next F10.
Next Quit(Session& session) {
  ProgramState& state = session.state;
  try {
    session.handler.Run([&] { DeleteOwnMarker(state.marker); });
  } catch (const AbortRequested&) {
  }
  state.console.screen.SetColour(7, 0);
  state.console.screen.Clear();
  state.console.Refresh();
  return Next::Quit;
}

struct Command {
  int key;
  Next (*run)(Session&);
};

constexpr Command kCommands[] = {
    {kKeyF1, PrintDay},    {kKeyF2, SearchDays}, {kKeyF3, Calculate}, {kKeyF4, DeleteDays},
    {kKeyEnter, EditDay},  {kKeyF10, Quit},      {kKeyEsc, Quit},
};

Next Dispatch(Session& session, int key) {
  for (const Move& move : kMoves) {
    if (move.key == key) return MoveBy(session, move.days);
  }
  for (const Command& command : kCommands) {
    if (command.key == key) return command.run(session);
  }
  return Refuse(session);
}

void RunMainScreen(ProgramState& state, Next next) {
  Session session{state, ErrorHandler(state.console, HandlerPolicy::Main, &state.marker)};
  while (next != Next::Quit) {
    try {
      session.restarting = next == Next::Restart;
      if (session.restarting) PrepareRestart(state);
      if (next != Next::WaitAgain) Paint(session);
      next = Dispatch(session, WaitCommand(state.console));
    } catch (const AbortRequested& abort) {
      // An [A]bort from anywhere below, the day editor included, lands here.
      ReleaseOwnMarker(state.marker);
      next = abort.policy == HandlerPolicy::Main && !abort.keepsCurrentDay ? Next::Restart
                                                                            : Next::Redisplay;
    }
  }
}

}  // namespace

int MainScreenClickKey(int key, int row, int col) {
  return KeyForClick({legends::kMain, kListClick}, key, row, col);
}

void RestartMainScreen(ProgramState& state) { RunMainScreen(state, Next::Restart); }

void RedisplayMainScreen(ProgramState& state) { RunMainScreen(state, Next::Redisplay); }

}  // namespace veltrano
