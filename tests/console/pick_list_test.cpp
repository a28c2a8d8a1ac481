// The pick list on the scripted backend: the cursor moves and the window's
// turning, the first visible entry's rounding, double clicks measured in ticks,
// a held button, presses outside the slots, and what the window shows.
#include "console/pick_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "tests/console/scripted_console.h"

namespace veltrano {
namespace {

constexpr int kNormal = 0x1F;
constexpr int kHighlight = 0x79;
// Matches the entries NumberedEntries makes: "Entry " plus two digits plus two spaces is ten
// characters. SlotText reads this many cells, so the two must change together.
constexpr int kWidth = 10;

std::vector<std::string> NumberedEntries(int count) {
  std::vector<std::string> entries;
  for (int i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    // Count must stay below 100: with three digits the unsigned subtraction would wrap and the
    // string constructor would throw.
    entries.push_back("Entry " + std::string(2 - number.size(), '0') + number + "  ");
  }
  return entries;
}

// The program's largest list: 66 entries, 20 rows, one column at row 3, column 3.
class PickListTest : public ScriptedConsole {
 protected:
  PickListTest() { ResetMouse(); }

  // Reads the fixture's fields at the time of the call, so a test sets current, first, rows or
  // columns before it calls Pick.
  PickListOptions Options() const {
    return {top, left, rows, columns, gap, kNormal, kHighlight, current, first};
  }

  // Runs the list on `source`; takes its highlight, window and click cell back.
  int Pick(const PickEntries& source) { return Take(PickList(console, source, Options())); }
  int Pick() { return Take(PickList(console, entries, Options())); }

  // Carries the result into the next Pick, which therefore starts from the last highlight and
  // window. After a press that ends the call with its cell, top and left hold that cell rather
  // than the window's corner, so a test that picks again may have to set them back.
  int Take(const PickListResult& result) {
    current = result.current;
    first = result.firstVisible;
    top = result.row;
    left = result.col;
    return result.key;
  }

  std::string SlotText(int row, int col = 3) const { return console.screen.Text(row, col, kWidth); }
  int SlotAttribute(int row, int col = 3) const { return console.screen.At(row, col).attr; }

  std::vector<std::string> entries = NumberedEntries(66);
  int current = 1;
  int first = 1;
  int rows = 20;
  int columns = 1;
  int gap = 0;
  int top = 3;
  int left = 3;
};

// With 20 rows, windows start at 1, 21, 41 and 61. Right and Left move by 20 entries and stop at
// the ends: 50 + 20 is held to 66, and 15 - 20 to 1. The window turns only when the highlight
// leaves it.
TEST_F(PickListTest, CursorKeysMoveAndTurnTheWindow) {
  struct Case {
    const char* what;
    int current, first;
    std::vector<int> keys;
    int wantCurrent, wantFirst;
  };
  const Case cases[] = {
      {"Down across the bottom", 20, 1, {kKeyDown}, 21, 21},
      {"Down to the last", 61, 61, {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown}, 66, 61},
      {"Down on the last", 66, 61, {kKeyDown}, 66, 61},
      {"Up on the first", 1, 1, {kKeyUp}, 1, 1},
      {"Up across the top", 21, 21, {kKeyUp}, 20, 1},
      {"Right from 50", 50, 41, {kKeyRight}, 66, 61},
      {"Right from 5", 5, 1, {kKeyRight}, 25, 21},
      {"Left from 15", 15, 1, {kKeyLeft}, 1, 1},
      {"Left from 45", 45, 41, {kKeyLeft}, 25, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A terminal and console of its own for each case keep keys and state from leaking into the
    // next one.
    ScriptedTerminal script;
    Console local(script);
    MouseReset(local);
    for (const int key : c.keys) script.Key(key);
    script.Key(kKeyEsc);
    PickListOptions options = Options();
    options.current = c.current;
    options.firstVisible = c.first;
    const PickListResult result = PickList(local, entries, options);
    EXPECT_EQ(result.key, kKeyEsc) << "cursor keys never end the call";
    EXPECT_EQ(result.current, c.wantCurrent);
    EXPECT_EQ(result.firstVisible, c.wantFirst);
  }
}

TEST_F(PickListTest, DownFromTwentyShowsTheNextWindowHighlightedAtTheTop) {
  current = 20;
  terminal.Key(kKeyDown).Key(kKeyEnter);
  EXPECT_EQ(Pick(), kKeyEnter);
  EXPECT_EQ(SlotText(3), "Entry 21  ");
  EXPECT_EQ(SlotAttribute(3), kHighlight);
  EXPECT_EQ(SlotText(22), "Entry 40  ");
  EXPECT_EQ(SlotAttribute(22), kNormal);
}

// Right from 50 lands on 66, so entries 61 to 66 fill rows 3 to 8. Slots past the last entry must
// be painted as blanks in the normal attribute, not skipped.
TEST_F(PickListTest, LastWindowShowsSixEntriesAndFourteenBlankSlots) {
  current = 50;
  first = 41;
  terminal.Key(kKeyRight).Key(kKeyEsc);
  Pick();
  EXPECT_EQ(SlotText(3), "Entry 61  ");
  EXPECT_EQ(SlotText(8), "Entry 66  ");
  EXPECT_EQ(SlotAttribute(8), kHighlight);
  for (int row = 9; row <= 22; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(SlotText(row), std::string(kWidth, ' '));
    EXPECT_EQ(SlotAttribute(row), kNormal);
  }
  EXPECT_EQ(terminal.Shown().At(8, 3).attr, kHighlight) << "the window is shown before waiting";
}

// Entry 25 lies in the window 21 to 40, so that window is drawn and 25 sits four rows below the
// top, at row 7.
TEST_F(PickListTest, FirstVisibleIsRoundedDownToAWindowStart) {
  current = 25;
  first = 25;
  terminal.Key(kKeyEsc);
  Pick();
  EXPECT_EQ(first, 21);
  EXPECT_EQ(SlotText(3), "Entry 21  ");
  EXPECT_EQ(SlotAttribute(7), kHighlight);
}

// Paging keys, Home and End are not handled by the list: they go back to the caller like a letter
// does, with the highlight unmoved.
TEST_F(PickListTest, OtherKeysEndTheCallWithTheirCodes) {
  for (const int code : {kKeyEnter, kKeyEsc, int{'a'}, kKeyPgUp, kKeyPgDn, kKeyHome, kKeyEnd, kKeyF1,
                         kKeyF10}) {
    SCOPED_TRACE(code);
    terminal.Key(code);
    EXPECT_EQ(Pick(), code);
    EXPECT_EQ(current, 1);
  }
}

// Unlike WaitKey, the list acts on keys already waiting, so both Downs move the highlight from 1
// to 3.
TEST_F(PickListTest, TypeAheadIsTakenNotThrownAway) {
  terminal.Key(kKeyDown).Key(kKeyDown).Key(kKeyEsc);
  EXPECT_EQ(Pick(), kKeyEsc);
  EXPECT_EQ(current, 3);
}

// The first pause keeps the first press from pairing with the start of the call. The two presses
// hit entries 3 and 4, so a double click need not stay on one entry; the later one becomes
// current.
TEST_F(PickListTest, TwoQuickPressesOnEntriesAreADoubleClick) {
  terminal.Pause(10).Click(5, 4).Pause(3).Click(6, 4);
  EXPECT_EQ(Pick(), kDoubleClick);
  EXPECT_EQ(current, 4);
  EXPECT_EQ(SlotAttribute(6), kHighlight);
  EXPECT_EQ(top, 3) << "a double click leaves the window's corner alone";
  EXPECT_EQ(left, 3);
}

// Eight ticks is the first gap that is too long; the next test shows that seven still makes a
// double click.
TEST_F(PickListTest, PressesEightTicksApartOnlyMoveTheHighlight) {
  terminal.Pause(10).Click(5, 4).Pause(8).Click(6, 4).Key(kKeyEsc);
  EXPECT_EQ(Pick(), kKeyEsc);
  EXPECT_EQ(current, 4);
}

// A press seven ticks after the call starts is already a double click, which lets a first click
// that ended an earlier wait pair with one made here. Column 12 is the last cell of the slot, and
// row 9 is entry 7.
TEST_F(PickListTest, TheCallsStartCountsAsAPress) {
  terminal.Pause(7).Click(9, 12);
  EXPECT_EQ(Pick(), kDoubleClick);
  EXPECT_EQ(current, 7);

  terminal.Pause(8).Click(9, 12).Key(kKeyEsc);
  EXPECT_EQ(Pick(), kKeyEsc);
}

// Dragging over rows 5, 6 and 8 moves the highlight to entries 3, 4 and 6. The moves are one tick
// apart, yet without a release between them none counts as a second press.
TEST_F(PickListTest, AHeldButtonTakesEntriesWithoutCountingAgain) {
  terminal.Pause(10)
      .Buttons(kButtonLeft, 5, 4)
      .Pause(1)
      .Buttons(kButtonLeft, 6, 4)
      .Pause(1)
      .Buttons(kButtonLeft, 8, 4)
      .Key(kKeyEsc);
  EXPECT_EQ(Pick(), kKeyEsc);
  EXPECT_EQ(current, 6);
}

// Pump takes the press in before Pick runs, so the button is already down at the start. The
// highlight still goes to the entry under it, but no double click results.
TEST_F(PickListTest, AButtonHeldThroughTheStartIsNoNewPress) {
  terminal.Buttons(kButtonLeft, 5, 4);
  console.Pump(0);
  terminal.Key(kKeyEsc);
  EXPECT_EQ(Pick(), kKeyEsc);
  EXPECT_EQ(current, 3);
}

TEST_F(PickListTest, TwoButtonsTogetherAreNoPress) {
  terminal.Pause(10).Buttons(kButtonLeft | kButtonRight, 5, 4).Buttons(0, 5, 4).Key(kKeyEsc);
  EXPECT_EQ(Pick(), kKeyEsc);
  EXPECT_EQ(current, 1);
}

TEST_F(PickListTest, LeftPressOutsideTheSlotsEndsWithItsCell) {
  struct Case {
    const char* where;
    int row, col;
  };
  columns = 2;
  gap = 2;  // columns at 3..12 and 15..24, gap at 13..14
  const Case cases[] = {
      {"frame above", 2, 5}, {"below", 23, 5},  {"left", 10, 2},
      {"gap", 10, 13},       {"gap end", 10, 14}, {"right", 10, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Take stored the previous click cell in these fields; without this the next window would be
    // drawn there.
    top = 3;
    left = 3;
    terminal.Pause(10).Click(c.row, c.col);
    EXPECT_EQ(Pick(), kClickLeft);
    EXPECT_EQ(top, c.row);
    EXPECT_EQ(left, c.col);
    // Uses up the release, so the next case does not begin with a button still held.
    WaitMouseRelease(console);
  }
}

// Entries run down the first column and on into the second: row 4 of the second column is slot 12.
// With first at 61, the click at row 12 hits slot 20, which would be entry 80, and is held to the
// last entry, 66.
TEST_F(PickListTest, SecondColumnAndBlankSlotsMapToEntries) {
  rows = 10;
  columns = 2;
  gap = 2;
  terminal.Pause(10).Click(4, 15).Key(kKeyEsc);
  Pick();
  EXPECT_EQ(current, 12);

  first = 61;  // entries 61..66, then blank slots
  terminal.Pause(10).Click(12, 20).Key(kKeyEsc);
  Pick();
  EXPECT_EQ(current, 66);
}

// These buttons end the call even on an entry: the cell 5, 4 lies on entry 3, yet current stays 1.
// No pause is needed, as they do not count towards a double click.
TEST_F(PickListTest, RightOrMiddlePressAnywhereEndsWithItsCell) {
  struct Case {
    int button, code, row, col;
  };
  for (const Case& c : {Case{kButtonRight, kClickRight, 5, 4}, Case{kButtonMiddle, kClickMiddle, 24, 70}}) {
    SCOPED_TRACE(c.code);
    terminal.Click(c.row, c.col, c.button);
    EXPECT_EQ(Pick(), c.code);
    EXPECT_EQ(top, c.row);
    EXPECT_EQ(left, c.col);
    EXPECT_EQ(current, 1);
    WaitMouseRelease(console);
  }
}

TEST_F(PickListTest, WithoutAMouseClicksAreIgnored) {
  ResetMouse(false);
  terminal.Pause(10).Click(5, 4).Key(kKeyEsc);
  EXPECT_EQ(Pick(), kKeyEsc);
  EXPECT_EQ(current, 1);
}

// An entry writes only its own characters, so the X in the slot's last column survives; entries
// must bring their own padding to clear older text. A slot with no entry, as in row 5, is blanked
// over the full width.
TEST_F(PickListTest, ShortEntriesLeaveTheRestOfTheirSlot) {
  entries = {"Wide entry", "Short"};
  console.screen.At(4, 12).ch = 'X';
  terminal.Key(kKeyEsc);
  Pick();
  EXPECT_EQ(SlotText(4), "Short    X");
  EXPECT_EQ(SlotText(5), std::string(kWidth, ' '));
}

TEST_F(PickListTest, AnEmptyListIsRefused) {
  entries.clear();
  EXPECT_THROW(Pick(), std::invalid_argument);
}

// A source that makes its entries on request and counts the requests.
class CountingEntries : public PickEntries {
 public:
  explicit CountingEntries(int count) : count_(count) {}
  int Count() const override { return count_; }
  std::string Entry(int index) const override {
    ++asked;
    std::string text = std::to_string(index);
    return text + std::string(kWidth - text.size(), '.');
  }
  // Mutable because Entry is const in the interface but still has to count its calls.
  mutable int asked = 0;

 private:
  int count_;
};

// Two million entries: each move asks for no more than the window it draws.
TEST_F(PickListTest, ASourceIsAskedOnlyForTheEntriesDrawn) {
  const CountingEntries source(2'000'000);
  current = 1'999'990;
  first = 1'999'990;
  for (int i = 0; i < 5; ++i) terminal.Key(kKeyDown);
  terminal.Key(kKeyRight).Key(kKeyEnter);
  EXPECT_EQ(Pick(source), kKeyEnter);
  EXPECT_EQ(current, 2'000'000);
  EXPECT_EQ(first, 1'999'981);
  EXPECT_EQ(SlotText(22), "2000000...");
  EXPECT_EQ(SlotAttribute(22), kHighlight);
  // Entry 1 for the width, then seven draws of the 20 rows' entries.
  EXPECT_LE(source.asked, 1 + 7 * rows);
}

}  // namespace
}  // namespace veltrano
