// The line editor: one field on one screen row, edited in place. Keys the field
// handles itself go through one table; every other key, and every click that
// does not place the cursor inside the field, ends the edit with its code.
// Invariants: the cursor never leaves the field; the field keeps its width;
// the cursor shape the edit found is the one it leaves behind.
#include "lineeditor/line_editor.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "console/button_clicks.h"
#include "console/input.h"
#include "console/key_codes.h"
#include "console/palette.h"
#include "console/screen_primitives.h"

namespace veltrano {

namespace {

constexpr int kEditingAttribute = 0x70;
// How long one wait blocks before it looks again; the wait itself never spins.
constexpr int kPollTicks = 18;
constexpr std::string_view kNumericCharacters = "0123456789-+.Ee";

struct Field {
  Screen& screen;
  int row;
  int first;
  int last;
  int cursor;
  bool insert;
  bool upperCase;
  bool numericOnly;
  std::string original;  // the text as the edit found it, for Alt+R
};

// Empty: the edit goes on. A value: the edit ends with that exit code.
using Outcome = std::optional<int>;
constexpr Outcome kGoOn = std::nullopt;

int Placed(const Field& field, int character) {
  if (field.upperCase && character >= 'a' && character <= 'z') return character - 'a' + 'A';
  return character;
}

void DrawText(Field& field, std::string_view text) {
  for (int col = field.first; col <= field.last; ++col) {
    const auto character = static_cast<unsigned char>(text[col - field.first]);
    field.screen.At(field.row, col) = {static_cast<std::uint8_t>(Placed(field, character)),
                                       static_cast<std::uint8_t>(kEditingAttribute)};
  }
}

void ShowCursor(Field& field) {
  field.screen.cursorShape = field.insert ? CursorShape::Block : CursorShape::Underline;
  field.screen.Locate(field.row, field.cursor);
}

// Cells from `from` to the last column move one left; a blank enters the last.
void DeleteAt(Field& field, int from) {
  for (int col = from; col < field.last; ++col) {
    field.screen.At(field.row, col).ch = field.screen.At(field.row, col + 1).ch;
  }
  field.screen.At(field.row, field.last).ch = ' ';
}

// Cells from `from` to the second-to-last column move one right; the last is lost.
void OpenGapAt(Field& field, int from) {
  for (int col = field.last; col > from; --col) {
    field.screen.At(field.row, col).ch = field.screen.At(field.row, col - 1).ch;
  }
}

Outcome TypeCharacter(Field& field, int key) {
  if (field.numericOnly &&
      kNumericCharacters.find(static_cast<char>(key)) == std::string_view::npos) {
    return kGoOn;
  }
  if (field.insert) OpenGapAt(field, field.cursor);
  const int placed = Placed(field, key);
  field.screen.At(field.row, field.cursor).ch = static_cast<std::uint8_t>(placed);
  if (field.cursor == field.last) return placed;
  ++field.cursor;
  return kGoOn;
}

Outcome Backspace(Field& field) {
  if (field.cursor == field.first) return kKeyBackspace;
  --field.cursor;
  DeleteAt(field, field.cursor);
  return kGoOn;
}

Outcome Delete(Field& field) {
  DeleteAt(field, field.cursor);
  return kGoOn;
}

Outcome Left(Field& field) {
  if (field.cursor == field.first) return kKeyLeft;
  --field.cursor;
  return kGoOn;
}

Outcome Right(Field& field) {
  if (field.cursor == field.last) return kKeyRight;
  ++field.cursor;
  return kGoOn;
}

Outcome Home(Field& field) {
  field.cursor = field.first;
  return kGoOn;
}

// Just after the last non-blank; the last column when that is filled; the
// first column on a blank field.
Outcome End(Field& field) {
  int col = field.last;
  while (col >= field.first && field.screen.At(field.row, col).ch == ' ') --col;
  field.cursor = std::min(col + 1, field.last);
  return kGoOn;
}

Outcome ToggleInsert(Field& field) {
  field.insert = !field.insert;
  return kGoOn;
}

Outcome ClearField(Field& field) {
  FillRect(field.screen, {field.row, field.first, field.row, field.last}, kEditingAttribute, ' ');
  field.cursor = field.first;
  return kGoOn;
}

Outcome RestoreOriginal(Field& field) {
  const std::string original = field.original;
  DrawText(field, original);
  return kGoOn;
}

struct KeyAction {
  int key;
  Outcome (*act)(Field&);
};

constexpr KeyAction kKeyActions[] = {
    {kKeyBackspace, Backspace}, {kKeyDel, Delete},      {kKeyLeft, Left},
    {kKeyRight, Right},         {kKeyHome, Home},       {kKeyEnd, End},
    {kKeyIns, ToggleInsert},    {kKeyAltC, ClearField}, {kKeyAltR, RestoreOriginal},
};

Outcome HandleKey(Field& field, int key) {
  for (const KeyAction& action : kKeyActions) {
    if (action.key == key) return action.act(field);
  }
  if (key >= 32 && key <= 255) return TypeCharacter(field, key);
  return key;  // control characters and extended keys end the edit as they are
}

// A click ends the edit unless it is a left press on the field itself.
Outcome HandleClick(Console& console, Field& field, int click, int& row, int& col) {
  const int clickRow = console.pointerRow;
  const int clickCol = console.pointerCol;
  const bool onField = clickRow == field.row && clickCol >= field.first && clickCol <= field.last;
  if (click != kClickLeft || !onField) {
    row = clickRow;
    col = clickCol;
    return click;
  }
  if (clickCol != field.cursor) {
    MouseHide(console);
    field.cursor = clickCol;
    MouseShow(console);
  }
  return kGoOn;
}

// Waits for the next key or single-button press and acts on it. A button
// still held after it moved the cursor finds the cursor already there, so one
// press moves it once.
Outcome WaitAndHandle(Console& console, Field& field, int& row, int& col) {
  console.Refresh();
  for (;;) {
    if (!console.typedKeys.empty()) {
      MouseHide(console);
      const int key = console.typedKeys.front();
      console.typedKeys.pop_front();
      const Outcome outcome = HandleKey(field, key);
      MouseShow(console);
      return outcome;
    }
    if (console.mousePresent) {
      if (const int click = SingleButtonClick(console.buttons)) {
        const int cursorBefore = field.cursor;
        if (const Outcome outcome = HandleClick(console, field, click, row, col)) return outcome;
        if (field.cursor != cursorBefore) return kGoOn;
      }
    }
    console.Pump(kPollTicks);
  }
}

void Finish(Console& console, Field& field, std::string& text) {
  text = field.screen.Text(field.row, field.first, field.last - field.first + 1);
  PaintRect(field.screen, {field.row, field.first, field.row, field.last}, kLineAttribute);
  MouseShow(console);
}

}  // namespace

LineEditResult EditLine(Console& console, std::string& text, const LineField& where) {
  WaitMouseRelease(console);
  MouseHide(console);
  Screen& screen = console.screen;
  const CursorShape shapeBefore = screen.cursorShape;
  LineEditResult result{0, where.row, where.col, where.cursorCol};
  if (text.empty()) {
    MouseShow(console);
    return result;
  }
  const int width = static_cast<int>(text.size());
  Field field{screen,
              where.row,
              where.col,
              where.col + width - 1,
              std::clamp(where.cursorCol, where.col, where.col + width - 1),
              shapeBefore == CursorShape::Block,
              where.upperCase,
              where.numericOnly,
              text};
  DrawText(field, text);
  MouseShow(console);
  for (;;) {
    ShowCursor(field);
    if (const Outcome outcome = WaitAndHandle(console, field, result.row, result.col)) {
      result.key = *outcome;
      break;
    }
  }
  MouseHide(console);
  result.cursorCol = field.cursor;
  Finish(console, field, text);
  screen.cursorShape = shapeBefore;
  return result;
}

}  // namespace veltrano
