// The line editor on the scripted backend: its keys as one table of
// {field, keys, expected text, exit code, cursor}, then the mouse, the colours
// and the cursor shape, which need a look at the screen while the edit runs.
#include "lineeditor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/key_codes.h"
#include "tests/support/scripted_terminal.h"

namespace veltrano {
namespace {

// Runs EditLine on a field at row 5, column 10, with keys and mouse events queued beforehand in a
// scripted terminal. The key table covers text, exit code and cursor for one edit per entry; the
// later tests look at colours, cursor shape and mouse. EditLine changes the text in place and
// returns the ending key or click with a position, which the fixture copies into its fields. Since
// the cursor column is both passed in and stored back, a further edit starts where the last one
// stopped unless the test sets it.
constexpr int kRow = 5;
constexpr int kFirst = 10;

// cursorCol and expectedCursor are screen columns, not offsets into the text: kFirst + 2 is the
// third character. The length of `text` is the width of the field, so expectedText has the same
// length, blanks included.
struct KeyCase {
  const char* name;
  std::string text;
  int numericOnly;
  int upperCase;
  int cursorCol;
  CursorShape shape;  // as the edit finds it
  std::vector<int> keys;
  std::string expectedText;
  int expectedExit;
  int expectedCursor;
};

// Makes one key list of plain characters followed by special keys. Keep the text to ASCII: where
// char is signed, a byte above 127 would become a negative int, and negative codes are what
// extended keys such as Left (-75) use.
std::vector<int> Typed(std::string_view text, std::vector<int> then) {
  std::vector<int> keys(text.begin(), text.end());
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Has to stand above kKeyCases, which copies it: objects in one source file are initialised in the
// order of their definition.
const std::string kBlank67(67, ' ');
// The shape found at the start selects the mode: underline begins in overwrite, block in insert
// mode.
constexpr CursorShape kThin = CursorShape::Underline;
constexpr CursorShape kTall = CursorShape::Block;

// Insert mode keeps the width, so 'X' typed at the start of "abcd" gives "Xabc" and drops the d. A
// character placed in the last column ends the edit with its code after upper-casing: 'z' typed
// into "ab" at column 11 gives "AZ" and exit code 'Z'. Start columns outside the field are pulled
// in, 1 to 10 and 200 to 13. With numericOnly, "x1e-+." loses its x and the five characters taken
// move the cursor from 10 to 15.
const std::vector<KeyCase> kKeyCases = {
    {"typed letters are upper-cased", kBlank67, 0, 1, kFirst, kThin, Typed("abc", {kKeyEnter}),
     "ABC" + std::string(64, ' '), kKeyEnter, kFirst + 3},
    {"lower case shown upper-cased without a key typed",
     "lunch ",
     0,
     1,
     kFirst,
     kThin,
     {kKeyEsc},
     "LUNCH ",
     kKeyEsc,
     kFirst},
    {"upper case off keeps small letters", "    ", 0, 0, kFirst, kThin, Typed("ab", {kKeyEnter}),
     "ab  ", kKeyEnter, kFirst + 2},
    {"overwrite replaces the character under the cursor", "abcd", 0, 0, kFirst, kThin,
     Typed("X", {kKeyEnter}), "Xbcd", kKeyEnter, kFirst + 1},
    {"tall cursor starts in insert mode; the last character is lost", "abcd", 0, 0, kFirst, kTall,
     Typed("X", {kKeyEnter}), "Xabc", kKeyEnter, kFirst + 1},
    {"Ins toggles to insert mode", "abcd", 0, 0, kFirst + 1, kThin,
     Typed("", {kKeyIns, 'X', kKeyEnter}), "aXbc", kKeyEnter, kFirst + 2},
    {"Ins twice is overwrite again", "abcd", 0, 0, kFirst, kThin,
     Typed("", {kKeyIns, kKeyIns, 'X', kKeyEnter}), "Xbcd", kKeyEnter, kFirst + 1},
    {"a character typed into the last column ends with its code", "ab", 0, 1, kFirst + 1, kThin,
     Typed("z", {}), "AZ", 'Z', kFirst + 1},
    {"insert mode in the last column places the character and ends with it", "abcd", 0, 0,
     kFirst + 3, kTall, Typed("x", {}), "abcx", 'x', kFirst + 3},
    {"numeric only upper-cases an e", "  ", 1, 1, kFirst, kThin, Typed("e", {kKeyEnter}), "E ",
     kKeyEnter, kFirst + 1},
    {"Del in the last column blanks it, the cursor stays",
     "abcd",
     0,
     0,
     kFirst + 3,
     kThin,
     {kKeyDel, kKeyEnter},
     "abc ",
     kKeyEnter,
     kFirst + 3},
    {"Backspace in insert mode deletes too",
     "abcd",
     0,
     0,
     kFirst + 1,
     kTall,
     {kKeyBackspace, kKeyEnter},
     "bcd ",
     kKeyEnter,
     kFirst},
    {"Backspace in the first column ends with 8, text unchanged",
     "abcd",
     0,
     0,
     kFirst,
     kThin,
     {kKeyBackspace},
     "abcd",
     kKeyBackspace,
     kFirst},
    {"Backspace deletes left of the cursor",
     "abcd",
     0,
     0,
     kFirst + 2,
     kThin,
     {kKeyBackspace, kKeyEnter},
     "acd ",
     kKeyEnter,
     kFirst + 1},
    {"Del pulls the rest left, a blank enters the last column",
     "abcd",
     0,
     0,
     kFirst,
     kThin,
     {kKeyDel, kKeyEnter},
     "bcd ",
     kKeyEnter,
     kFirst},
    {"Left in the first column ends with -75",
     "ab",
     0,
     0,
     kFirst,
     kThin,
     {kKeyLeft},
     "ab",
     kKeyLeft,
     kFirst},
    {"Left moves one column",
     "ab",
     0,
     0,
     kFirst + 1,
     kThin,
     {kKeyLeft, kKeyEnter},
     "ab",
     kKeyEnter,
     kFirst},
    {"Right in the last column ends with -77",
     "ab",
     0,
     0,
     kFirst + 1,
     kThin,
     {kKeyRight},
     "ab",
     kKeyRight,
     kFirst + 1},
    {"Right moves one column",
     "ab",
     0,
     0,
     kFirst,
     kThin,
     {kKeyRight, kKeyEnter},
     "ab",
     kKeyEnter,
     kFirst + 1},
    {"Home goes to the first column",
     "abcd",
     0,
     0,
     kFirst + 3,
     kThin,
     {kKeyHome, 'X', kKeyEnter},
     "Xbcd",
     kKeyEnter,
     kFirst + 1},
    {"End goes just after the last non-blank",
     "ab  ",
     0,
     0,
     kFirst,
     kThin,
     {kKeyEnd, kKeyEnter},
     "ab  ",
     kKeyEnter,
     kFirst + 2},
    {"End on a blank field goes to the first column",
     "    ",
     0,
     0,
     kFirst + 3,
     kThin,
     {kKeyEnd, kKeyEnter},
     "    ",
     kKeyEnter,
     kFirst},
    {"End on a filled last column goes to the last column",
     "a  d",
     0,
     0,
     kFirst,
     kThin,
     {kKeyEnd, kKeyEnter},
     "a  d",
     kKeyEnter,
     kFirst + 3},
    {"Alt+C blanks the field, cursor to the first column",
     "abcd",
     0,
     0,
     kFirst + 2,
     kThin,
     {kKeyAltC, kKeyEnter},
     "    ",
     kKeyEnter,
     kFirst},
    {"Alt+C then Alt+R gives back the text, cursor stays",
     "abcd",
     0,
     0,
     kFirst + 2,
     kThin,
     {kKeyAltC, kKeyRight, kKeyAltR, kKeyEnter},
     "abcd",
     kKeyEnter,
     kFirst + 1},
    {"Alt+R upper-cases the original with the flag", "ab", 0, 1, kFirst, kThin,
     Typed("x", {kKeyAltR, kKeyEnter}), "AB", kKeyEnter, kFirst + 1},
    {"numeric only ignores x and takes e, digits and signs", "      ", 1, 0, kFirst, kThin,
     Typed("x1e-+.", {kKeyEnter}), "1e-+. ", kKeyEnter, kFirst + 5},
    {"numeric only 0 takes every character", "  ", 0, 0, kFirst, kThin, Typed("x", {kKeyEnter}),
     "x ", kKeyEnter, kFirst + 1},
    {"Tab ends with 9", "ab", 0, 0, kFirst, kThin, {kKeyTab}, "ab", kKeyTab, kFirst},
    {"a Ctrl letter ends with its code", "ab", 0, 0, kFirst, kThin, {3}, "ab", 3, kFirst},
    {"Up ends with -72", "ab", 0, 0, kFirst, kThin, {kKeyUp}, "ab", kKeyUp, kFirst},
    {"F10 ends with -68", "ab", 0, 0, kFirst, kThin, {kKeyF10}, "ab", kKeyF10, kFirst},
    {"Ctrl+Home ends with -119",
     "ab",
     0,
     0,
     kFirst,
     kThin,
     {kKeyCtrlHome},
     "ab",
     kKeyCtrlHome,
     kFirst},
    {"a cursor left of the field starts in the first column",
     "abcd",
     0,
     0,
     1,
     kThin,
     {'X', kKeyEnter},
     "Xbcd",
     kKeyEnter,
     kFirst + 1},
    {"a cursor right of the field starts in the last column",
     "abcd",
     0,
     0,
     200,
     kThin,
     {kKeyEnter},
     "abcd",
     kKeyEnter,
     kFirst + 3},
};

class LineEditorTest : public ::testing::Test {
 protected:
  // Tests begin with a mouse present; the one that needs none resets it before its edit.
  LineEditorTest() { ResetMouse(true); }

  void ResetMouse(bool present) {
    // The terminal is told first, so that MouseReset sets up the console for the mouse state just
    // chosen.
    terminal.SetMouse(present);
    MouseReset(console);
  }

  // Runs one edit of `text` at row 5, column 10.
  void Edit(std::string& text, bool numericOnly = false, bool upperCase = true) {
    // row and col tell where the edit ended: the field's own place after a key, the clicked cell
    // after a click. cursorCol is reported apart from them.
    const LineEditResult result =
        EditLine(console, text, {kRow, kFirst, cursorCol, numericOnly, upperCase});
    exitCode = result.key;
    row = result.row;
    col = result.col;
    cursorCol = result.cursorCol;
  }

  // Must be declared before the console, which is constructed from it; members are initialised in
  // the order of declaration.
  ScriptedTerminal terminal;
  Console console{terminal};
  int exitCode = 0;
  // Zero is no screen position, so a value left untouched cannot pass for the field's row or
  // column.
  int row = 0;
  int col = 0;
  int cursorCol = kFirst;
};

// The cases share one terminal and console, so whatever an edit changes is set anew here: the
// keys, the cursor shape, the text and the cursor column.
TEST_F(LineEditorTest, KeysAsATable) {
  for (const KeyCase& test : kKeyCases) {
    SCOPED_TRACE(test.name);
    for (const int key : test.keys) terminal.Key(key);
    // Set before the edit because EditLine reads its starting mode from it; a block left by an
    // earlier case would switch an overwrite case to insert mode.
    console.screen.cursorShape = test.shape;
    std::string text = test.text;
    cursorCol = test.cursorCol;
    // The flags are ints in the table and become bool here: 0 is off, 1 is on.
    Edit(text, test.numericOnly, test.upperCase);
    EXPECT_EQ(text, test.expectedText);
    EXPECT_EQ(exitCode, test.expectedExit);
    EXPECT_EQ(cursorCol, test.expectedCursor);
    EXPECT_EQ(row, kRow);
    EXPECT_EQ(col, kFirst);
    EXPECT_EQ(console.screen.cursorShape, test.shape) << "the shape found is restored";
    // Keys left over would be fed to the next case and make that one fail instead.
    EXPECT_TRUE(terminal.ScriptDone());
  }
}

TEST_F(LineEditorTest, FieldIsLightGreyWhileEditingAndYellowAfter) {
  terminal.Type("ab").Key(kKeyEnter);
  std::string text = "    ";
  Edit(text);
  // The screen as last shown to the terminal while the edit waited for a key; console.screen by
  // now holds the state after the return.
  const Screen& during = terminal.Shown();
  const Screen& after = console.screen;
  for (int c = kFirst; c < kFirst + 4; ++c) {
    // In the attribute byte the high digit is the background and the low one the foreground: 0x70
    // is black on light grey, 0x0E yellow on black.
    EXPECT_EQ(during.At(kRow, c).attr, 0x70) << "column " << c;
    EXPECT_EQ(after.At(kRow, c).attr, 0x0E) << "column " << c;
  }
  EXPECT_EQ(after.Text(kRow, kFirst, 4), "AB  ");
  // Four blanks make the field columns 10 to 13, so column 14 is the first that must keep its
  // ordinary colour.
  EXPECT_EQ(after.At(kRow, kFirst + 4).attr, 0x07) << "nothing right of the field";
}

TEST_F(LineEditorTest, CursorShapeShowsTheMode) {
  // The edit starts in overwrite mode, Ins switches it, and the wait for Enter is the moment at
  // which the block shows.
  terminal.Key(kKeyIns).Key(kKeyEnter);
  std::string text = "ab";
  Edit(text);
  EXPECT_EQ(terminal.Shown().cursorShape, CursorShape::Block) << "insert mode while waiting";
  EXPECT_EQ(console.screen.cursorShape, CursorShape::Underline) << "restored at the end";
}

TEST_F(LineEditorTest, EmptyTextReturnsAtOnce) {
  // The key is only bait: it must still be in the script after the call, which shows that a field
  // of no width does not wait.
  terminal.Key('x');
  std::string text;
  // A value that no edit returns, so that the 0 expected below must come from the call and not
  // from the fixture's initial value.
  exitCode = 4711;
  Edit(text);
  EXPECT_EQ(exitCode, 0) << "no key ended it";
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(terminal.ScriptDone()) << "no key was taken";
}

TEST_F(LineEditorTest, LeftClickInsideMovesTheCursor) {
  // The click lands on column 12, the c of "abcd", and the X typed next overwrites it; the edit
  // goes on until Enter.
  terminal.Click(kRow, kFirst + 2).Key('X').Key(kKeyEnter);
  std::string text = "abcd";
  Edit(text, 0, 0);
  EXPECT_EQ(text, "abXd");
  EXPECT_EQ(exitCode, kKeyEnter);
  EXPECT_EQ(row, kRow);
  EXPECT_EQ(col, kFirst);
}

TEST_F(LineEditorTest, LeftClickOnTheCursorsColumnDoesNothing) {
  // The cursor already stands on the clicked column, so the X must replace the b there, and the
  // click must neither move the cursor nor end the edit.
  cursorCol = kFirst + 1;
  terminal.Click(kRow, kFirst + 1).Key('X').Key(kKeyEnter);
  std::string text = "abcd";
  Edit(text, 0, 0);
  EXPECT_EQ(text, "aXcd");
  EXPECT_EQ(exitCode, kKeyEnter) << "the click did not end the edit";
}

// row and col are both where the button goes down and what the edit must report, since a click
// that ends it returns its own cell.
struct ClickCase {
  const char* name;
  int button;
  int row;
  int col;
  int expectedExit;
};

TEST_F(LineEditorTest, ClicksThatEndTheEdit) {
  // A left click ends the edit only outside the field: "abcd" covers columns 10 to 13, so column
  // 14 on the same row is already outside. The right and middle buttons end it inside the field as
  // well.
  const ClickCase cases[] = {
      {"left outside the field", kButtonLeft, 12, 40, kClickLeft},
      {"left on the field's row, right of it", kButtonLeft, kRow, kFirst + 4, kClickLeft},
      {"right on the field", kButtonRight, kRow, kFirst + 1, kClickRight},
      {"middle on the field", kButtonMiddle, kRow, kFirst, kClickMiddle},
      {"right elsewhere", kButtonRight, 25, 80, kClickRight},
  };
  for (const ClickCase& test : cases) {
    SCOPED_TRACE(test.name);
    terminal.Buttons(test.button, test.row, test.col);
    std::string text = "abcd";
    Edit(text, 0, 0);
    EXPECT_EQ(exitCode, test.expectedExit);
    EXPECT_EQ(row, test.row);
    EXPECT_EQ(col, test.col);
    EXPECT_EQ(text, "abcd");
    // The button is let go and the release awaited before the next case, as an edit that finds a
    // button held waits for it to come up first.
    terminal.Buttons(0, test.row, test.col);
    WaitMouseRelease(console);
  }
}

TEST_F(LineEditorTest, TwoButtonsTogetherDoNothing) {
  // Either pair would have an effect if its left button counted alone: the first would move the
  // cursor to column 13, the second would end the edit outside the field. Only Enter may end it,
  // with the cursor still at column 10.
  terminal.Buttons(kButtonLeft | kButtonRight, kRow, kFirst + 3)
      .Buttons(0, kRow, kFirst + 3)
      .Buttons(kButtonLeft | kButtonMiddle, 20, 20)
      .Buttons(0, 20, 20)
      .Key(kKeyEnter);
  std::string text = "abcd";
  Edit(text, 0, 0);
  EXPECT_EQ(exitCode, kKeyEnter);
  EXPECT_EQ(cursorCol, kFirst);
  EXPECT_EQ(row, kRow);
  EXPECT_EQ(col, kFirst);
}

TEST_F(LineEditorTest, WithoutAMouseOnlyKeysCount) {
  ResetMouse(false);
  // With a mouse this right click would end the edit with kClickRight; without one it is passed
  // over and Esc is the first thing that counts.
  terminal.Buttons(kButtonRight, 1, 1).Buttons(0, 1, 1).Key(kKeyEsc);
  std::string text = "ab";
  Edit(text);
  EXPECT_EQ(exitCode, kKeyEsc);
}

TEST_F(LineEditorTest, WaitsForAHeldButtonToBeReleasedFirst) {
  terminal.Buttons(kButtonRight, 1, 1);
  WaitMouseRelease(console);  // nothing down yet: returns at once
  // Takes the queued press into the console's button state. Until then it is only in the script,
  // which is why the wait above returns at once.
  console.Pump(0);
  // The rest proves nothing unless the button is really down when the edit begins.
  ASSERT_EQ(console.buttons, kButtonRight);
  // The release comes before Enter, so the edit can finish its wait for the button and then take
  // the key.
  terminal.Buttons(0, 1, 1).Key(kKeyEnter);
  std::string text = "ab";
  Edit(text);
  EXPECT_EQ(exitCode, kKeyEnter) << "the press held from before is no click";
}

}  // namespace
}  // namespace veltrano
