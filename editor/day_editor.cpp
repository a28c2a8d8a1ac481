// The day editor's loop: draw the page, edit the current line, map a click to
// a key (one table), act on the key (another table). Pages, click areas and
// commands are tables; the loop reads as show, edit, dispatch.
// Invariants: the editor shows the day as the file held it once this copy held
// its marker; the line being edited is always one of the 13 list rows of the
// page on view; every edit is stored into the day buffer before its exit code
// is acted on; every way out of the editor releases this copy's marker (an
// [A]bort unwinds to the main screen, which releases it there).
#include "editor/day_editor.h"

#include <algorithm>
#include <string>

#include "console/input.h"
#include "console/key_codes.h"
#include "console/palette.h"
#include "console/screen_images.h"
#include "editor/day_commands.h"
#include "errors/error_screens.h"
#include "lineeditor/line_editor.h"
#include "session/click_areas.h"
#include "session/glance_bar.h"
#include "session/list_area.h"
#include "session/screen_kit.h"
#include "store/day_file.h"
#include "store/slot_times.h"
#include "text/trim.h"

namespace veltrano {

namespace {

constexpr int kPageCount = 5;

struct Page {
  SlotIndex firstSlot;
  int rowOffset;  // screen row minus slot index
  SlotIndex LastSlot() const { return firstSlot + (kLastListRow - kFirstListRow); }
};

constexpr Page kPages[kPageCount] = {{1, 10}, {14, -3}, {27, -16}, {40, -29}, {53, -42}};

enum class Next { SameLine, Leave, Reenter };

struct Editor {
  ProgramState& state;
  ErrorHandler handler;
  int page = 1;
  int currentRow = kFirstListRow;
  SlotIndex currentSlot = 1;
  bool bottomRow = false;  // the next page shown puts the cursor on its last line

  const Page& OnView() const { return kPages[page - 1]; }
};

// --- painting -------------------------------------------------------------

// Everything but the list; not redrawn while the day is being edited.
void PaintEditorScreen(ProgramState& state) {
  ShowScreen(state.console, images::EditorScreen, PresentationFor(state.displayMode));
  PaintCurrentMonth(state);
  DrawGlanceBar(state.console.screen, state.dayBuffer);
  PaintDateTexts(state);
}

void ShowPage(Editor& editor, int page) {
  editor.page = page;
  const Page& shown = editor.OnView();
  Screen& screen = editor.state.console.screen;
  screen.SetColour(kLineForeground, kLineBackground);
  for (SlotIndex slot = shown.firstSlot; slot <= shown.LastSlot(); ++slot) {
    const int row = slot + shown.rowOffset;
    screen.Locate(row, kLabelColumn);
    screen.Print(SlotTimeLabel(slot));
    screen.Locate(row, kSlotColumn);
    screen.Print(editor.state.dayBuffer.At(slot).View());
  }
  const bool toBottom = editor.bottomRow && page != kPageCount;
  editor.currentRow = toBottom ? kLastListRow : kFirstListRow;
  editor.bottomRow = false;
}

// --- editing one line -----------------------------------------------------

// A line is edited left-aligned: its leading blanks go, it is padded to 67.
std::string LineText(const Slot& slot) {
  std::string text = TrimBlanksAndNuls(slot.View());
  text.resize(kSlotWidth, ' ');
  return text;
}

LineEditResult EditCurrentLine(Editor& editor) {
  Console& console = editor.state.console;
  MouseShow(console);
  WaitMouseRelease(console);
  const Page& shown = editor.OnView();
  editor.currentSlot =
      std::clamp(editor.currentRow - shown.rowOffset, shown.firstSlot, shown.LastSlot());
  editor.currentRow = editor.currentSlot + shown.rowOffset;
  Slot& slot = editor.state.dayBuffer.At(editor.currentSlot);
  std::string text = LineText(slot);
  const LineEditResult exit = EditLine(
      console, text,
      {.row = editor.currentRow, .col = kSlotColumn, .cursorCol = kSlotColumn, .upperCase = true});
  MouseHide(console);
  slot.Assign(text);
  return exit;
}

// --- clicks ---------------------------------------------------------------

// Any click makes its row the current row (a row outside the list comes to
// the page's first or last line when the line is next edited); the scroll
// marks and command labels then act as their keys from there.
constexpr ClickArea kScrollMarkClicks[] = {
    {11, 11, 79, 79, kKeyPgUp}, {12, 12, 79, 79, kKeyUp},
    {22, 22, 79, 79, kKeyDown}, {23, 23, 79, 79, kKeyPgDn},
};

constexpr int kNoCommand = 0;

bool IsClick(int code) { return code >= kClickLeft && code <= kClickMiddle; }

// The key a click stands for (any button); kNoCommand for a click that only
// moves the cursor to another line.
int ClickToKey(Editor& editor, const LineEditResult& exit) {
  if (!IsClick(exit.key)) return exit.key;
  editor.currentRow = exit.row;
  const int key = KeyForClick({legends::kEditor, kScrollMarkClicks}, exit.key, exit.row, exit.col);
  return key != exit.key ? key : kNoCommand;
}

// --- keys -----------------------------------------------------------------

Next LineUp(Editor& editor) {
  if (editor.currentRow > kFirstListRow) {
    --editor.currentRow;
  } else if (editor.page > 1) {
    editor.bottomRow = true;
    ShowPage(editor, editor.page - 1);
  }
  return Next::SameLine;
}

Next LineDown(Editor& editor) {
  if (editor.currentRow < kLastListRow) {
    ++editor.currentRow;
  } else if (editor.page < kPageCount) {
    ShowPage(editor, editor.page + 1);
  }
  return Next::SameLine;
}

Next LeaveUnsaved(Editor& editor) {
  ReleaseDay(editor.state, editor.handler);
  return Next::Leave;
}

Next SaveAndLeave(Editor& editor) {
  SaveAndReleaseDay(editor.state, editor.handler);
  return Next::Leave;
}

// Printing stays in the editor with the marker kept; without a printing
// function it is as if printing had been cancelled.
Next Print(Editor& editor) {
  SaveDay(editor.state, editor.handler);
  if (editor.state.sub.printDay) editor.state.sub.printDay(PrintFieldsOf(editor.state));
  return Next::Reenter;
}

// The day is free while repeat scheduling runs; a marker another copy made
// meanwhile is not this copy's and stays.
Next RepeatSchedule(Editor& editor) {
  SaveAndReleaseDay(editor.state, editor.handler);
  if (editor.state.sub.repeatSchedule) editor.state.sub.repeatSchedule(RepeatFieldsOf(editor.state));
  ReleaseDay(editor.state, editor.handler);
  return Next::Leave;
}

Next Calculate(Editor& editor) {
  RunCalculatorOverScreen(editor.state);
  return Next::SameLine;
}

Next Clear(Editor& editor) {
  ClearDate(editor.state);
  return Next::SameLine;
}

struct KeyCommand {
  int key;
  Next (*run)(Editor&);
};

constexpr KeyCommand kKeyCommands[] = {
    {kKeyEsc, LeaveUnsaved},  {kKeyF1, Print},  {kKeyF2, SaveAndLeave},
    {kKeyF10, SaveAndLeave},  {kKeyUp, LineUp}, {kKeyDown, LineDown},
    {kKeyEnter, LineDown},    {kKeyF3, Clear},  {kKeyF4, Calculate},
    {kKeyF8, RepeatSchedule},
};

// Keys that show a page, cursor on its first line: a step from the page on
// view (kept inside 1..5), or a page of its own.
struct PageKey {
  int key;
  int step;
  int page;  // 0: by step
};

constexpr PageKey kPageKeys[] = {
    {kKeyPgUp, -1, 0}, {kKeyPgDn, 1, 0}, {kKeyCtrlHome, 0, 1}, {kKeyCtrlEnd, 0, kPageCount}};

// The clipboard commands, on the current line; then the same line again.
struct LineCommand {
  int key;
  void (*run)(ProgramState&, SlotIndex);
};

constexpr LineCommand kLineCommands[] = {
    {kKeyF5, CutLine}, {kKeyF6, CopyLine}, {kKeyF7, PasteLine}};

// Every key without a meaning here edits the same line again.
Next Dispatch(Editor& editor, int key) {
  for (const KeyCommand& command : kKeyCommands) {
    if (command.key == key) return command.run(editor);
  }
  for (const PageKey& jump : kPageKeys) {
    if (jump.key == key) {
      ShowPage(editor,
               jump.page != 0 ? jump.page : std::clamp(editor.page + jump.step, 1, kPageCount));
    }
  }
  for (const LineCommand& command : kLineCommands) {
    if (command.key == key) command.run(editor.state, editor.currentSlot);
  }
  return Next::SameLine;
}

// The day as the file holds it now that this copy holds its marker: what the
// main screen read before may be older than another copy's save.
void ReadDayAfresh(Editor& editor) {
  ProgramState& state = editor.state;
  state.recordNumber = editor.handler.Run([&] {
    state.dayBuffer = DayRecord::Blank();  // what a read that fails leaves
    const FoundRecord found = FindDayRecord(state.data, state.currentDay);
    state.dayBuffer = found.record;
    return found.number;
  });
  state.dayAsOpened = state.dayBuffer;
}

// One visit of the editor, from painting the screen to a way out or a re-entry.
Next EditDay(Editor& editor) {
  ReadDayAfresh(editor);
  PaintEditorScreen(editor.state);
  ShowPage(editor, 1);
  for (;;) {
    const LineEditResult exit = EditCurrentLine(editor);
    const Next next = Dispatch(editor, ClickToKey(editor, exit));
    if (next != Next::SameLine) return next;
  }
}

}  // namespace

void RunDayEditor(ProgramState& state) {
  for (;;) {
    Editor editor{state, ErrorHandler(state.console, HandlerPolicy::Main, &state.marker)};
    if (EditDay(editor) == Next::Leave) return;
  }
}

}  // namespace veltrano
