// The number entry's loop: read the field back, show the cursor, wait for a
// key, act on it. Editing keys are one table; the digits and the point are
// typed; the ending keys are another table, checked against the limit.
#include "calculator/number_entry.h"

#include <algorithm>
#include <charconv>

#include "calculator/idle_waits.h"
#include "calculator/write_at.h"
#include "console/key_codes.h"
#include "console/screen_primitives.h"
#include "console/sound.h"

namespace veltrano {
namespace {

constexpr char kBlank = ' ';
constexpr char kPoint = '.';

struct Field {
  Screen& screen;
  int attribute;
  int row;
  int first;   // the field's first column
  int last;    // its last: first + kFieldWidth - 1
  int cursor;  // the cursor's column
  bool insert = false;
  std::string text = std::string(kFieldWidth, kBlank);

  void ReadBack() { ReadScreenText(screen, row, first, text); }
  void Write(int col, std::string_view chars) { WriteAt(screen, row, col, chars, attribute); }
  char CellAt(int col) const { return text[static_cast<std::size_t>(col - first)]; }
  // The characters from `col` to `end`, both inclusive.
  std::string Cells(int col, int end) const {
    return text.substr(static_cast<std::size_t>(col - first), static_cast<std::size_t>(end - col + 1));
  }
  void ShowCursor() {
    cursor = std::clamp(cursor, first, last);
    screen.Locate(row, cursor);
    screen.cursorShape = insert ? CursorShape::Block : CursorShape::Underline;
    screen.cursorVisible = true;
  }
};

void MoveToEnd(Field& field) {
  const std::size_t lastUsed = field.text.find_last_not_of(kBlank);
  field.cursor = lastUsed == std::string::npos ? field.first
                                               : field.first + static_cast<int>(lastUsed) + 1;
}

void MoveHome(Field& field) { field.cursor = field.first; }
void SwitchMode(Field& field) { field.insert = !field.insert; }
void MoveRight(Field& field) { ++field.cursor; }
void MoveLeft(Field& field) { --field.cursor; }

// The rest of the field moves one cell left over the cursor's character.
void DeleteAtCursor(Field& field) {
  const std::string rest = field.cursor < field.last ? field.Cells(field.cursor + 1, field.last) : "";
  field.Write(field.cursor, rest + kBlank);
}

// Blanks one cell and shifts nothing. In the last cell a character is blanked
// where it stands; an empty last cell blanks the one before it.
void RubOut(Field& field) {
  if (field.cursor == field.first) return;
  if (field.cursor == field.last) {
    if (field.CellAt(field.cursor) == kBlank) --field.cursor;
  } else {
    --field.cursor;
  }
  field.Write(field.cursor, std::string(1, kBlank));
}

// In insert mode the rest of the field moves right by one; the last cell's
// character drops off.
void TypeCharacter(Field& field, char character) {
  std::string chars(1, character);
  if (field.insert && field.cursor != field.last) chars += field.Cells(field.cursor, field.last - 1);
  field.Write(field.cursor, chars);
  ++field.cursor;
}

struct EditKey {
  int key;
  void (*edit)(Field&);
};

constexpr EditKey kEditKeys[] = {
    {kKeyEnd, MoveToEnd},      {kKeyHome, MoveHome},  {kKeyIns, SwitchMode},
    {kKeyDel, DeleteAtCursor}, {kKeyRight, MoveRight}, {kKeyLeft, MoveLeft},
    {kKeyBackspace, RubOut},
};

struct EndingKey {
  int key;
  int code;
};

constexpr EndingKey kEndingKeys[] = {
    {'+', kEndPlus},   {'-', kEndMinus},        {'*', kEndTimes},        {'/', kEndDivide},
    {'=', kEndEquals}, {kKeyF7, kEndPrinter},   {kKeyEnter, kEndEnter},  {kKeyEsc, kEndEsc},
};

int EndingCode(int key) {
  for (const EndingKey& ending : kEndingKeys) {
    if (ending.key == key) return ending.code;
  }
  return 0;
}

bool IsTypable(int key) { return (key >= '0' && key <= '9') || key == kPoint; }

// Every other key, extended or not, is ignored.
void Edit(Field& field, int key) {
  if (IsTypable(key)) {
    TypeCharacter(field, static_cast<char>(key));
    return;
  }
  for (const EditKey& edit : kEditKeys) {
    if (edit.key == key) {
      edit.edit(field);
      return;
    }
  }
}

}  // namespace

NumberEntry EnterNumber(Console& console, int attribute, int row, int column) {
  Screen& screen = console.screen;
  screen.cursorVisible = false;
  Field field{screen, attribute, row, column, column + kFieldWidth - 1, column};
  field.Write(column, field.text);
  for (;;) {
    field.ReadBack();
    field.ShowCursor();
    const int key = NextTypedKey(console);
    if (const int code = EndingCode(key)) {
      if (FieldValue(field.text) <= kEntryLimit) return {code, field.text, field.cursor};
      PlayTune(console, kRefusalTune);  // the field stays as it is, Esc refused too
      continue;
    }
    Edit(field, key);
  }
}

double FieldValue(std::string_view text) {
  std::string number;
  bool point = false;
  for (const char character : text) {
    if (character == kBlank) continue;
    if (character == kPoint && !point) {
      point = true;
    } else if (character < '0' || character > '9') {
      break;
    }
    number.push_back(character);
  }
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);  // "" and "." stay 0
  return value;
}

}  // namespace veltrano
