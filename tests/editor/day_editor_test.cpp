// The day editor on the scripted backend, in a fresh directory: what reaches
// vl.dat on each way out, where the cursor lands after each move (proved by
// typing a letter there and saving), clicks, re-entry after printing, and the
// marker after every way out.
#include "editor/day_editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "console/key_codes.h"
#include "console/screen_primitives.h"
#include "errors/error_screens.h"
#include "mainscreen/main_screen.h"
#include "store/fault_seam.h"
#include "tests/editor/editor_fixture.h"
#include "text/trim.h"

namespace veltrano::testing {
namespace {

using DayEditorTest = EditorTest;

// Nothing is typed before F10, so this also pins that saving an unchanged, blank day still writes
// a record for it.
TEST_F(DayEditorTest, SavingADayWithoutARecordAppendsOneRecord) {
  AppendRawRecord(state.data.DayFilePath(), 61, {{1, "breakfast"}});
  const std::string before = ReadFileBytes(state.data.DayFilePath());
  terminal.Key(kKeyF10);
  EditDay();
  const std::string after = ReadFileBytes(state.data.DayFilePath());
  // One record is 4357 bytes: two leading bytes, then 65 slots of 67 characters (2 + 65 * 67). The
  // new record therefore starts at offset 4357, and its slots start at 4359.
  ASSERT_EQ(after.size(), before.size() + 4357);
  EXPECT_EQ(after.substr(0, before.size()), before) << "the other day is untouched";
  EXPECT_EQ(static_cast<unsigned char>(after[4357]), 0x61);
  EXPECT_EQ(static_cast<unsigned char>(after[4358]), 0x15);
  EXPECT_EQ(after.substr(4359), std::string(65 * 67, ' '));
  // Record numbers count from 1: the other day holds record 1, the appended one is record 2.
  EXPECT_EQ(state.recordNumber, 2);
  EXPECT_FALSE(MarkerLeft());
}

// The day has two records here, the second and the third in the file. The save must go into the
// first match and leave the file's length alone.
TEST_F(DayEditorTest, SavingWritesBackIntoTheDaysRecord) {
  AppendRawRecord(state.data.DayFilePath(), 61, {});
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{2, "DENTIST"}});
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{2, "second copy"}});
  // Skips two whole records, 8714 bytes, so that what is left is just the duplicate.
  const std::string third = ReadFileBytes(state.data.DayFilePath()).substr(2 * 4357);
  terminal.Type("lunch").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()).size(), 3u * 4357);
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("LUNCH"));
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("DENTIST"));
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()).substr(2 * 4357), third)
      << "only the first record is the day's";
  EXPECT_EQ(state.recordNumber, 2);
}

// The typed text and F3 alter the day in memory only. The stored lines have leading blanks and
// small letters, which editing a line would normalize, so the byte comparison also catches a write
// of lines that were merely visited.
TEST_F(DayEditorTest, EscLeavesTheFileAsItWas) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "  keep me"}, {5, "and me"}});
  const std::string before = ReadFileBytes(state.data.DayFilePath());
  terminal.Type("changed").Key(kKeyDown).Key(kKeyF3).Key(kKeyEsc);
  EditDay();
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()), before);
  EXPECT_FALSE(MarkerLeft());
}

// A letter is typed first, so there is an unsaved change to lose; leaving with Esc must not even
// create an empty vl.dat.
TEST_F(DayEditorTest, EscOnAFreshDirectoryCreatesNoFile) {
  terminal.Type("x").Key(kKeyEsc);
  EditDay();
  EXPECT_FALSE(std::filesystem::exists(state.data.DayFilePath()));
}

// A page shows 13 quarter hours in rows 11 to 23, so slot 1 is row 11 (07:00 am) and slot 13 is
// row 23 (10:00 am). Slot 14, "late", belongs to the next page. Line text starts in column 12,
// after the label.
TEST_F(DayEditorTest, EntryPaintsTheDay) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "breakfast"}, {14, "late"}});
  terminal.Key(kKeyEsc);
  EditDay();
  const Screen& shown = terminal.Shown();
  EXPECT_EQ(shown.Text(4, 26, 8), "F1/Print");
  EXPECT_EQ(shown.Text(8, 69, 8), "F10/Save");
  EXPECT_EQ(shown.Text(11, 3, 8), "07:00 am");
  EXPECT_EQ(shown.Text(23, 3, 8), "10:00 am");
  // Stored in small letters but shown in capitals, because the cursor starts on this line and the
  // line being edited is capitalized.
  EXPECT_EQ(shown.Text(11, 12, 9), "BREAKFAST");
  EXPECT_EQ(shown.At(11, 12).attr, 0x70) << "the line being edited";
  EXPECT_EQ(shown.At(12, 12).attr, 0x0E);
  EXPECT_EQ(shown.Text(25, 15, 18), kPinnedText);
  EXPECT_EQ(shown.Text(25, 53, 18), "SUN  Dec. 25, 1994");
  EXPECT_EQ(shown.At(11, 3).attr, 0x0E) << "time labels yellow on black";
  EXPECT_EQ(shown.At(11, 79).ch, 30);
  EXPECT_EQ(shown.At(11, 79).attr, 0x4E) << "scroll marks yellow on red";
  EXPECT_EQ(shown.At(23, 79).ch, 31);
  EXPECT_EQ(shown.At(9, 33).ch, 221) << "the glance bar shows 07:00 am";
}

// Each case starts on 07:00 am; the letter typed where the cursor ends up
// shows which slot that is.
struct MoveCase {
  const char* name;
  std::vector<int> keys;
  // Slots run from 1 to 65 in quarter hours from 07:00 am, 13 to a page, so the pages begin with
  // slots 1, 14, 27, 40 and 53. Slot 14 is 13 * 15 = 195 minutes after 07:00, which is 10:15 am.
  SlotIndex expectedSlot;
  const char* expectedFirstLabel;  // row 11 of the page on view
};

// Builds `times` presses of `key` followed by the keys in `then`: Repeat(kKeyDown, 13, {kKeyUp})
// is 14 keys that go from slot 1 to 14 and back to 13.
std::vector<int> Repeat(int key, int times, std::vector<int> then = {}) {
  // The parentheses matter: with braces this would be a vector of the two elements `times` and
  // `key`.
  std::vector<int> keys(times, key);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Puts one key before a sequence and can be nested: two PgDn in front of 13 Down go from slot 1 to
// 27 and then on to 40.
std::vector<int> Prefixed(int first, std::vector<int> rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

TEST_F(DayEditorTest, MovesThroughThePages) {
  // The long runs go one step past the last line on purpose. From slot 53, where Ctrl+End lands,
  // 12 Enter reach slot 65 and the 13th must stay there; from slot 1, 64 Enter reach it and two
  // more change nothing.
  const std::vector<MoveCase> cases = {
      {"Down on 10:00 am shows page 2 on 10:15 am", Repeat(kKeyDown, 13), 14, "10:15 am"},
      {"Up on 10:15 am goes back to 10:00 am", Repeat(kKeyDown, 13, {kKeyUp}), 13, "07:00 am"},
      {"Up on 07:00 am stays", {kKeyUp}, 1, "07:00 am"},
      {"Enter moves down", Repeat(kKeyEnter, 3), 4, "07:00 am"},
      {"Enter on 11:00 pm stays", Prefixed(kKeyCtrlEnd, Repeat(kKeyEnter, 13)), 65, "08:00 pm"},
      {"Enter down to 11:00 pm and once more", Repeat(kKeyEnter, 66), 65, "08:00 pm"},
      {"PgDn on page 5 shows page 5 on 08:00 pm",
       {kKeyCtrlEnd, kKeyDown, kKeyPgDn},
       53,
       "08:00 pm"},
      {"PgDn goes to the next page's first line", {kKeyDown, kKeyPgDn}, 14, "10:15 am"},
      {"PgDn twice shows page 3 on 01:30 pm", {kKeyPgDn, kKeyPgDn}, 27, "01:30 pm"},
      {"Down on 04:30 pm shows page 4 on 04:45 pm",
       Prefixed(kKeyPgDn, Prefixed(kKeyPgDn, Repeat(kKeyDown, 13))),
       40,
       "04:45 pm"},
      {"PgUp on page 1 stays on page 1", {kKeyDown, kKeyPgUp}, 1, "07:00 am"},
      {"PgUp goes to the previous page's first line",
       {kKeyPgDn, kKeyPgDn, kKeyDown, kKeyPgUp},
       14,
       "10:15 am"},
      {"Ctrl+Home shows page 1", {kKeyCtrlEnd, kKeyDown, kKeyCtrlHome}, 1, "07:00 am"},
      {"Ctrl+End shows page 5 on 08:00 pm", {kKeyCtrlEnd}, 53, "08:00 pm"},
      {"Up on page 3's first line goes to page 2's last",
       {kKeyPgDn, kKeyPgDn, kKeyUp},
       26,
       "10:15 am"},
      {"keys without a meaning keep the line",
       {kKeyDown, kKeyTab, kKeyF9, kKeyLeft, kKeyBackspace, 3, 'a'},
       2,
       "07:00 am"},
  };
  for (const MoveCase& test : cases) {
    SCOPED_TRACE(test.name);
    for (const int key : test.keys) terminal.Key(key);
    // Home puts the cursor in the line's first column, so Q becomes the slot's first character
    // even when the case's keys moved within the line or typed into it. F10 then saves, which
    // makes the slot visible in the file and ends the edit.
    terminal.Key(kKeyHome).Type("Q").Key(kKeyF10);
    // Each case starts from a blank day: the buffer is reset here and the file is removed at the
    // end of the round.
    state.dayBuffer = DayRecord::Blank();
    EditDay();
    EXPECT_EQ(TextAt(11, 3, 8), test.expectedFirstLabel);
    // Looks at all 65 slots, so a letter that landed in a second slot fails the case as well as
    // one that is missing from the expected slot.
    for (SlotIndex slot = 1; slot <= kSlotCount; ++slot) {
      const bool holdsQ = StoredSlot(kEditedDay, slot).substr(0, 1) == "Q";
      EXPECT_EQ(holdsQ, slot == test.expectedSlot) << "slot " << slot;
    }
    // Without this the next case would find the Q of this one still stored.
    std::filesystem::remove(state.data.DayFilePath());
  }
}

struct ClickCase {
  const char* name;
  std::vector<int> keys;  // before the click
  int row, col, button;
  // On a page that begins with slot f, row r holds slot f + r - 11: row 15 of page 1 is slot 5,
  // row 13 of page 2 is slot 14 + 2 = 16.
  SlotIndex expectedSlot;
};

// A click outside the list is taken to the nearest list row: above it means row 11, below it row
// 23. Clicking row 25 on page 2 thus gives slot 14 + 12 = 26.
TEST_F(DayEditorTest, ClicksChooseTheirRowThenActAsTheirKeys) {
  // For the marks both steps count. The Down mark is in row 22, slot 12 on page 1, and acting as
  // Down makes that 13; on page 5 the same row is slot 64 and leads to 65. The Up mark in row 12
  // of page 2 selects slot 15 and then goes to 14.
  const std::vector<ClickCase> cases = {
      {"the PgDn mark", {}, 23, 79, kButtonLeft, 14},
      {"the PgUp mark", {kKeyPgDn, kKeyPgDn, kKeyDown}, 11, 79, kButtonLeft, 14},
      // The clicked row becomes the current row, then the mark acts as its key.
      {"the Down mark", {kKeyDown}, 22, 79, kButtonLeft, 13},
      {"the Down mark on page 5", {kKeyCtrlEnd}, 22, 79, kButtonLeft, 65},
      {"the Up mark", Repeat(kKeyDown, 3), 12, 79, kButtonLeft, 1},
      {"the Up mark on page 2", {kKeyPgDn}, 12, 79, kButtonLeft, 14},
      {"a line of the list", {}, 15, 40, kButtonLeft, 5},
      {"a line of the list with the right button", {}, 20, 12, kButtonRight, 10},
      {"the label column of a line", {kKeyPgDn}, 13, 3, kButtonLeft, 16},
      {"above the list", Repeat(kKeyDown, 4), 2, 40, kButtonLeft, 1},
      {"row 4 between labels", Repeat(kKeyDown, 4), 4, 34, kButtonLeft, 1},
      {"below the list", {kKeyPgDn}, 25, 5, kButtonMiddle, 26},
  };
  for (const ClickCase& test : cases) {
    SCOPED_TRACE(test.name);
    for (const int key : test.keys) terminal.Key(key);
    terminal.Click(test.row, test.col, test.button).Key(kKeyHome).Type("Q").Key(kKeyF10);
    state.dayBuffer = DayRecord::Blank();
    EditDay();
    EXPECT_EQ(StoredSlot(kEditedDay, test.expectedSlot).substr(0, 1), "Q");
    std::filesystem::remove(state.data.DayFilePath());
  }
}

TEST_F(DayEditorTest, ClickOnSaveSavesAndLeavesWithAnyButton) {
  for (const int button : {kButtonLeft, kButtonRight, kButtonMiddle}) {
    SCOPED_TRACE(::testing::Message() << "button " << button);
    terminal.Type("dinner").Buttons(button, 8, 70);
    EditDay();
    EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("DINNER"));
    EXPECT_FALSE(MarkerLeft());
    // The editor has returned on the press alone, with the button still down. The release is
    // delivered and waited for here so that the next round does not begin with a held button.
    terminal.Buttons(0, 8, 70);
    WaitMouseRelease(console);
    std::filesystem::remove(state.data.DayFilePath());
  }
}

// Each label's area, both edges and the cells just beside it, any button, with
// the cursor on 07:30 am ("alpha" in the file): what the click did to the file,
// the sub-functions, that line and the clipboard. A command that stays in the
// editor is followed by Esc.
struct LabelClick {
  int row, col, button;
  // True when the click itself ends the edit. No Esc may be scripted then, since it would be left
  // over for the next case.
  bool leaves;
  // The effects seen, separated by blanks, in the order the test collects them; an empty string
  // means the click did nothing.
  const char* expected;
};

// The cases probe where each label's area begins and ends: F1/Print fills columns 26 to 33, so 26
// and 33 must print while 25 and 34 must do nothing.
TEST_F(DayEditorTest, CommandLabelsActAsTheirKeys) {
  const std::vector<LabelClick> cases = {
      {4, 25, kButtonLeft, false, ""},
      {4, 26, kButtonLeft, false, "saved printed"},
      {4, 33, kButtonRight, false, "saved printed"},
      {4, 34, kButtonLeft, false, ""},
      {4, 35, kButtonLeft, false, ""},
      {4, 36, kButtonLeft, true, "saved"},
      {4, 46, kButtonMiddle, true, "saved"},
      {4, 47, kButtonLeft, false, ""},
      {4, 48, kButtonLeft, false, ""},
      {4, 49, kButtonLeft, false, "cleared"},
      {4, 61, kButtonLeft, false, "cleared"},
      {4, 63, kButtonLeft, false, ""},
      {4, 64, kButtonLeft, false, "calculated"},
      {4, 77, kButtonLeft, false, "calculated"},
      {4, 78, kButtonLeft, false, ""},
      {5, 26, kButtonLeft, false, "cut"},
      {5, 33, kButtonLeft, false, "cut"},
      {5, 34, kButtonLeft, false, ""},
      {5, 36, kButtonRight, false, "copied"},
      {5, 46, kButtonLeft, false, "copied"},
      {5, 49, kButtonLeft, false, "pasted"},
      {5, 61, kButtonLeft, false, "pasted"},
      {5, 62, kButtonLeft, false, ""},
      {5, 64, kButtonLeft, true, "saved repeated"},
      {5, 77, kButtonLeft, true, "saved repeated"},
      {5, 78, kButtonLeft, false, ""},
      {8, 68, kButtonLeft, false, ""},
      {8, 69, kButtonLeft, true, "saved"},
      {8, 76, kButtonLeft, true, "saved"},
      {8, 77, kButtonLeft, false, ""},
      {6, 30, kButtonLeft, false, ""},
  };
  int printed = 0, calculated = 0, repeated = 0;
  // The replacements only count their calls. They are installed once for all cases, and the
  // counters go back to zero in each round.
  state.sub.printDay = [&](PrintFields) { ++printed; };
  state.sub.calculator = [&](CalculatorFields, int, int, int, int) { ++calculated; };
  state.sub.repeatSchedule = [&](RepeatFields) { ++repeated; };
  for (const LabelClick& test : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << test.row << ", column " << test.col);
    // The cursor's visit turns "alpha" into "ALPHA", so any save alters the file's bytes. Had the
    // line been stored in capitals, a save without other changes could not be told from no save.
    AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{3, "alpha"}});  // a save changes it
    const std::string before = ReadFileBytes(state.data.DayFilePath());
    // A known clipboard text tells the line commands apart: a paste puts it into the line, while
    // cut and copy replace it with ALPHA.
    state.clipboard = "PASTED";
    printed = calculated = repeated = 0;
    terminal.Key(kKeyDown).Key(kKeyDown).Buttons(test.button, test.row, test.col);
    // Esc discards what is unsaved, so when the editor stays open a changed file can only come
    // from the command itself, as with printing.
    if (!test.leaves) terminal.Buttons(0, test.row, test.col).Key(kKeyEsc);
    EditDay();
    if (test.leaves) {
      terminal.Buttons(0, test.row, test.col);
      WaitMouseRelease(console);
    }
    // Read from the day in memory, not from the file: after a clear, cut or paste the Esc leaves
    // the file unchanged, and only the buffer shows what happened to the line.
    const std::string line = TrimBlanksAndNuls(state.dayBuffer.At(3).View());
    std::vector<std::string> effects;
    if (ReadFileBytes(state.data.DayFilePath()) != before) effects.push_back("saved");
    if (printed) effects.push_back("printed");
    if (calculated) effects.push_back("calculated");
    if (repeated) effects.push_back("repeated");
    // Cut and clear both empty the line; they differ in whether its old text reached the
    // clipboard.
    if (line.empty()) effects.push_back(state.clipboard == SlotOf("ALPHA") ? "cut" : "cleared");
    if (line == "PASTED") effects.push_back("pasted");
    if (line == "ALPHA" && state.clipboard == SlotOf("ALPHA")) effects.push_back("copied");
    std::string effect;
    for (const std::string& each : effects) effect += (effect.empty() ? "" : " ") + each;
    EXPECT_EQ(effect, test.expected);
    EXPECT_FALSE(MarkerLeft());
    std::filesystem::remove(state.data.DayFilePath());
  }
}

// Three PgDn go from slot 1 over 14 and 27 to 40, where "tea" is typed. The Q typed after F1 shows
// that the editor is running again, and Esc must then drop it.
TEST_F(DayEditorTest, PrintSavesAndComesBackOnPageOne) {
  int printed = 0;
  // Runs while the editor waits in the middle of its F1 command, so these checks see the file and
  // the marker as they are at the moment of printing, not after the edit.
  state.sub.printDay = [&](PrintFields printing) {
    ++printed;
    EXPECT_EQ(printing.recordNumber, 1);
    EXPECT_EQ(StoredSlot(kEditedDay, 40), SlotOf("TEA")) << "written before printing";
    EXPECT_TRUE(MarkerLeft()) << "the day stays this copy's";
  };
  terminal.Key(kKeyPgDn).Key(kKeyPgDn).Key(kKeyPgDn).Type("tea").Key(kKeyF1);
  terminal.Type("Q").Key(kKeyEsc);
  EditDay();
  // Also proves that the checks inside the replacement ran at all.
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(TextAt(11, 3, 8), "07:00 am");
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("")) << "Esc after the print wrote nothing more";
}

// No print function is set here, yet F1 must still save the day and start again on page 1. "LATE"
// in slot 53 comes from that first save, "Q" in slot 1 from F10.
TEST_F(DayEditorTest, PrintWithoutPrintingComesBackOnPageOne) {
  terminal.Key(kKeyCtrlEnd).Type("late").Key(kKeyF1).Type("Q").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()).size(), 4357u) << "the second save found the first";
  EXPECT_EQ(StoredSlot(kEditedDay, 53), SlotOf("LATE"));
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("Q"));
  // Slot 53 is 52 slots after 07:00 am, whose mark is in column 33; at two slots to a column its
  // mark is in column 33 + 26 = 59.
  EXPECT_EQ(terminal.Shown().At(9, 59).ch, 221) << "the glance bar shows the saved 08:00 pm";
}

TEST_F(DayEditorTest, ACharacterTypedIntoTheLastColumnStaysAndTheLineStartsAgain) {
  // 66 characters leave just the last of the 67 columns free. End leads there, "z" fills it, the
  // cursor returns to the line's start, and "q" replaces the first X.
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, std::string(66, 'x')}});
  terminal.Key(kKeyEnd).Type("zq").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), "Q" + std::string(65, 'X') + "Z");
}

TEST_F(DayEditorTest, RightInTheLastColumnReturnsToColumnTwelve) {
  // The line is completely full, so End stands on its last character. Right wraps to the line's
  // start and Z replaces the first X, with the other 66 unchanged.
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, std::string(67, 'x')}});
  terminal.Key(kKeyEnd).Key(kKeyRight).Type("Z").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), "Z" + std::string(66, 'X'));
}

TEST_F(DayEditorTest, ALineWithLeadingBlanksIsEditedLeftAlignedInCapitals) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{3, "   lunch with bob"}, {4, "  untouched"}});
  terminal.Key(kKeyDown).Key(kKeyDown).Key(kKeyF10);
  EditDay();
  // Row 13 is slot 3. The text has 14 characters; the two blanks after it show that the end of the
  // old, indented text was painted over when the line moved left.
  EXPECT_EQ(TextAt(13, 12, 16), "LUNCH WITH BOB  ");
  EXPECT_EQ(StoredSlot(kEditedDay, 3), SlotOf("LUNCH WITH BOB"));
  EXPECT_EQ(StoredSlot(kEditedDay, 4), SlotOf("  untouched")) << "the cursor never was there";
}

// F10 saves the day, but slot 30 is on page 3 and the cursor stays on slot 1. Only lines the
// cursor has been on are left-aligned and capitalized.
TEST_F(DayEditorTest, LinesNotVisitedKeepTheirBytes) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{30, "  small letters"}});
  terminal.Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 30), SlotOf("  small letters"));
}

TEST_F(DayEditorTest, CalculatorEditsTheSameLineAgain) {
  int calls = 0;
  state.sub.calculator = [&](CalculatorFields calculating, int top, int left, int fg, int bg) {
    ++calls;
    EXPECT_EQ((std::vector<int>{top, left, fg, bg}), (std::vector<int>{5, 30, 15, 4}));
    // Scribbles over the screen as a calculator window would; the cell at row 15, column 40
    // checked below lies inside this area.
    FillRect(calculating.console.screen, {5, 30, 20, 60}, 0x4F, '#');
  };
  terminal.Key(kKeyDown).Type("ab").Key(kKeyF4).Type("Z").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(TextAt(15, 40, 3), "   ") << "the screen is put back";
  // After F4 the edit resumes in the line's first column in overwrite mode, so Z replaces the A of
  // "AB".
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("ZB"));
}

// The calculator's Ins leaves a block cursor: the next edit starts in insert mode.
TEST_F(DayEditorTest, BlockCursorLeftByTheCalculatorStartsTheLineInInsertMode) {
  // The cursor shape is all this replacement changes. In insert mode Z pushes "AB" to the right
  // and gives "ZAB", where overwriting would give "ZB".
  state.sub.calculator = [](CalculatorFields calculating, int, int, int, int) {
    calculating.console.screen.cursorShape = CursorShape::Block;
  };
  terminal.Key(kKeyDown).Type("ab").Key(kKeyF4).Type("Z").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("ZAB"));
}

// With no calculator set, F4 must neither fail nor leave the line: the result is the same as after
// a calculator that returned.
TEST_F(DayEditorTest, CalculatorMissingEditsTheSameLineAgain) {
  terminal.Key(kKeyDown).Type("ab").Key(kKeyF4).Type("Z").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("ZB"));
}

// The order matters: the day is written and its marker deleted before the scheduling runs, so that
// the scheduling can work on this day's record too.
TEST_F(DayEditorTest, RepeatSchedulingRunsWithTheDaySavedAndFree) {
  int runs = 0;
  state.sub.repeatSchedule = [&](RepeatFields) {
    ++runs;
    EXPECT_FALSE(MarkerLeft());
    EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("WEEKLY"));
    // The editor gave up its own marker before this call. If it deleted the marker again on its
    // way out, it would remove the one made here.
    TouchFile(state.data.PathOf(MarkerName(kEditedDay)));  // another copy opens the day meanwhile
  };
  terminal.Type("weekly").Key(kKeyF8);
  EditDay();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(MarkerLeft()) << "the other copy's marker stays";
}

// The marker after every way out; [A]bort comes from a write that fails with a
// locked file.
struct WayOut {
  const char* name;
  std::vector<int> keys;
  // Whether vl.dat exists afterwards. Nothing is typed in these cases, so the file's existence
  // alone shows that the way out saved.
  bool written;
};

TEST_F(DayEditorTest, EveryWayOutDeletesTheMarker) {
  const std::vector<WayOut> ways = {
      {"Esc", {kKeyEsc}, false},
      {"F10", {kKeyF10}, true},
      {"F2 new date", {kKeyF2}, true},
      {"F8 repeat scheduling", {kKeyF8}, true},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    for (const int key : way.keys) terminal.Key(key);
    EditDay();
    EXPECT_FALSE(MarkerLeft());
    // The state must agree with the disk: this copy no longer counts the marker as its own,
    // besides the file being gone.
    EXPECT_FALSE(state.marker.own);
    EXPECT_EQ(std::filesystem::exists(state.data.DayFilePath()), way.written);
    std::filesystem::remove(state.data.DayFilePath());
  }
}

TEST_F(DayEditorTest, AbortOnAFailedSaveLeavesWithoutWritingAndDeletesTheMarker) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "OLD"}});
  const std::string before = ReadFileBytes(state.data.DayFilePath());
  // Opens the day and calls RunDayEditor directly, so that the exception an abort raises can be
  // caught here.
  OpenDay(kEditedDay);
  terminal.Type("new").Key(kKeyF10);
  // The fault is set only when F10 is about to be delivered, so opening and reading the day are
  // not hit and the first file operation of the save is.
  BeforeKey(kKeyF10, [] { FailNthFileOperation(1, EACCES); });
  terminal.Pause(1).Key('a');
  try {
    RunDayEditor(state);
    ADD_FAILURE() << "the editor returned";
  } catch (const AbortRequested& abort) {
    EXPECT_EQ(abort.policy, HandlerPolicy::Main);
  }
  // Cleared before the checks, which read the files themselves.
  ClearFileFaults();
  // The two checks look at different moments: Shown() still has the screen with the error message,
  // while TextAt reads the screen after the editor restored row 2.
  EXPECT_NE(terminal.Shown().Text(2, 1, 80).find("70  File Locked"), std::string::npos);
  EXPECT_EQ(TextAt(2, 1, 80).find("File Locked"), std::string::npos) << "row 2 is put back";
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()), before);
  EXPECT_FALSE(MarkerLeft());
}

// Only one operation is set to fail, so the attempt that follows [R]etry goes through and the edit
// ends as a normal save.
TEST_F(DayEditorTest, RetryOnAFailedSaveWrites) {
  OpenDay(kEditedDay);
  terminal.Type("new").Key(kKeyF10);
  BeforeKey(kKeyF10, [] { FailNthFileOperation(1, EACCES); });
  terminal.Pause(1).Key('r');
  RunDayEditor(state);
  ClearFileFaults();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("NEW"));
  EXPECT_FALSE(MarkerLeft());
}

// A full disk at the save keeps the typed lines and the marker while the
// error waits; [R]etry, once there is room, saves them.
TEST_F(DayEditorTest, ASaveOnAFullDiskKeepsTheLinesUntilRetrySavesThem) {
  OpenDay(kEditedDay);
  terminal.Type("new").Key(kKeyF10).Pause(1).Key('r');
  bool checked = false;
  // Runs before each event is delivered and serves two keys: at F10 it sets the fault, at "r" it
  // inspects the state while the error is still waiting for its answer.
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.kind != InputEvent::Kind::Key) return;
    if (event.key == kKeyF10) FailNthFileOperation(1, ENOSPC);
    if (event.key != 'r') return;
    checked = true;
    EXPECT_NE(terminal.Shown().Text(2, 1, 80).find("61  Disk Full"), std::string::npos);
    EXPECT_TRUE(MarkerLeft()) << "the day stays this copy's";
    // An empty string means that the day has no record at all; a stored blank line would equal
    // SlotOf("") instead.
    EXPECT_EQ(StoredSlot(kEditedDay, 1), "") << "nothing written yet";
  };
  RunDayEditor(state);
  ClearFileFaults();
  // Without this the test could pass even if "r" had never been delivered and the checks in the
  // callback never run.
  EXPECT_TRUE(checked);
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("NEW"));
  EXPECT_FALSE(MarkerLeft());
}

// [A]bort on a full disk leaves the editor as Esc does: nothing written, the
// marker gone, the main screen on the day it showed (not today).
TEST_F(DayEditorTest, AbortOnAFullDiskLeavesAsEscDoes) {
  state.sub.editDay = RunDayEditor;
  // Right moves the main screen to the day after the pinned one before Enter opens it, so
  // returning to the wrong day, today, can be noticed.
  terminal.Pause(1).Key(kKeyRight).Pause(1).Key(kKeyEnter).Type("lost").Key(kKeyF10);
  terminal.Pause(1).Key('a').Pause(1).Key(kKeyF10);
  bool saved = false;  // the second F10 quits the main screen
  std::string shownDay;
  BeforeKey(kKeyF10, [&] {
    // std::exchange returns the old value: false at the editor's F10, which sets the fault, and
    // true at the main screen's F10, which notes the date on view just before the program quits.
    if (!std::exchange(saved, true)) {
      FailNthFileOperation(1, ENOSPC);
    } else {
      shownDay = terminal.Shown().Text(25, 53, 18);
    }
  });
  // The editor's abort must end inside the main screen, which carries on; an exception that came
  // out here would mean that the program had ended instead.
  ASSERT_NO_THROW(RestartMainScreen(state));
  ClearFileFaults();
  EXPECT_EQ(shownDay, DateText(FormatDate(kPinnedDay + 1)));
  EXPECT_EQ(StoredSlot(kPinnedDay + 1, 1), "") << "nothing written";
  EXPECT_FALSE(MarkerLeft(kPinnedDay + 1));
  // All scripted keys were used, so the abort did lead back to a main screen that took the last
  // F10.
  EXPECT_TRUE(terminal.ScriptDone());
}

// Through the main screen: Enter opens today, the editor saves, the main
// screen shows the saved first line and quits with no marker left.
TEST_F(DayEditorTest, OpenedFromTheMainScreen) {
  state.sub.editDay = RunDayEditor;
  // The first F10 saves and leaves the editor, the second quits the main screen; ScriptDone below
  // confirms that both were consumed.
  terminal.Pause(1).Key(kKeyEnter).Type("standup").Key(kKeyF10);
  terminal.Pause(1).Key(kKeyF10);
  ASSERT_NO_THROW(RestartMainScreen(state));
  EXPECT_EQ(StoredSlot(kPinnedDay, 1), SlotOf("STANDUP"));
  EXPECT_FALSE(MarkerLeft(kPinnedDay));
  EXPECT_TRUE(terminal.ScriptDone());
}

}  // namespace
}  // namespace veltrano::testing
