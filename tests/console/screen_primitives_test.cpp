// The rectangle primitives on a screen whose every cell differs from its
// neighbours, so that a cell written by mistake, or a colour not kept, shows.
#include "console/screen_primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/screen_rows.h"

namespace veltrano {
namespace {

// One column to the right changes the letter by 1 and the attribute by 3, one row down by 2 and 7,
// before wrapping, so a shifted cell shows. Letters are never blanks, and attributes stay below
// 250, clear of 255, which several primitives treat as keep. Cell (5, 10) is 'u' with attribute
// 65.
Cell PatternCell(int row, int col) {
  return {static_cast<std::uint8_t>('a' + (row * 80 + col) % 26), static_cast<std::uint8_t>((row * 7 + col * 3) % 250)};
}

// The characters of `length` pattern cells from (row, col) on, across row ends.
std::string PatternText(int row, int col, int length) {
  std::string text;
  // Counts cells from 0 across the whole screen. Row 3, column 78 is index 237; three steps on,
  // 240 turns back into row 4, column 1. A length of zero or less gives an empty text.
  for (int index = (row - 1) * 80 + (col - 1); length-- > 0; ++index) {
    text.push_back(static_cast<char>(PatternCell(1 + index / 80, 1 + index % 80).ch));
  }
  return text;
}

class PrimitivesTest : public ::testing::Test {
 protected:
  // Table tests also call this directly before each case, to wipe out what the previous case drew.
  void SetUp() override {
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) screen.At(row, col) = PatternCell(row, col);
    }
    // A cursor and colour that a primitive is unlikely to leave behind by accident; the test on
    // cursor and colour compares against these values.
    screen.Locate(7, 9);
    screen.textAttr = 0x1E;
  }

  // Every cell outside r1..r2 x c1..c2 still holds its pattern.
  void ExpectUntouchedOutside(int r1, int c1, int r2, int c2) const {
    // The bounds are inclusive. Passing 1, 1, 0, 0 gives an empty rectangle, so the whole screen
    // is checked.
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        if (row >= r1 && row <= r2 && col >= c1 && col <= c2) continue;
        // Ends this helper at the first wrong cell, but not the test that called it.
        ASSERT_EQ(screen.At(row, col), PatternCell(row, col)) << "row " << row << ", column " << col;
      }
    }
  }

  Screen screen;
};

TEST_F(PrimitivesTest, DoubleFrameOnRowsTwoToTwentyThree) {
  DrawBox(screen, {2, 2, 23, 13}, 2, 0x1F);
  EXPECT_EQ(screen.At(2, 2), (Cell{201, 0x1F}));
  // The edges run between the corners, columns 3 to 12 and rows 3 to 22, because each corner has a
  // character of its own.
  for (int col = 3; col <= 12; ++col) {
    EXPECT_EQ(screen.At(2, col), (Cell{205, 0x1F})) << "top, column " << col;
    EXPECT_EQ(screen.At(23, col), (Cell{205, 0x1F})) << "bottom, column " << col;
  }
  EXPECT_EQ(screen.At(2, 13), (Cell{187, 0x1F}));
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(screen.At(row, 2), (Cell{186, 0x1F})) << "left, row " << row;
    EXPECT_EQ(screen.At(row, 13), (Cell{186, 0x1F})) << "right, row " << row;
  }
  EXPECT_EQ(screen.At(23, 2), (Cell{200, 0x1F}));
  EXPECT_EQ(screen.At(23, 13), (Cell{188, 0x1F}));
  // The 20 x 10 inside and everything outside the frame stay.
  for (int row = 3; row <= 22; ++row) {
    for (int col = 3; col <= 12; ++col) ASSERT_EQ(screen.At(row, col), PatternCell(row, col));
  }
  ExpectUntouchedOutside(2, 2, 23, 13);
}

TEST_F(PrimitivesTest, FrameStylesAndTheirPieces) {
  struct Case {
    int style;
    std::uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
  };
  // Styles 1 to 4 choose a set of line pieces: single, double, double across with single sides,
  // and the reverse. Other numbers serve as the character for all six pieces, so style 0 draws a
  // frame of character 0, not no frame.
  const Case cases[] = {
      {1, 196, 179, 218, 191, 192, 217}, {2, 205, 186, 201, 187, 200, 188},
      {3, 205, 179, 213, 184, 212, 190}, {4, 196, 186, 214, 183, 211, 189},
      {32, 32, 32, 32, 32, 32, 32},      {0, 0, 0, 0, 0, 0, 0},
      {219, 219, 219, 219, 219, 219, 219},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style);
    // The pattern has to be put back, or the frame of the previous style would still be there.
    SetUp();
    DrawBox(screen, {10, 20, 14, 30}, c.style, 0x4E);
    const auto edge = [&](std::uint8_t left, std::uint8_t middle, std::uint8_t right) {
      // 1 + 9 + 1 characters for columns 20 to 30. Building by count also works for style 0, whose
      // character would end a C string.
      return std::string(1, left) + std::string(9, middle) + std::string(1, right);
    };
    EXPECT_EQ(screen.Text(10, 20, 11), edge(c.topLeft, c.horizontal, c.topRight));
    EXPECT_EQ(screen.Text(14, 20, 11), edge(c.bottomLeft, c.horizontal, c.bottomRight));
    using veltrano::testing::AttributesOf;
    EXPECT_EQ(AttributesOf(screen, 10, 20, 11), std::string(11, '\x4E'));
    EXPECT_EQ(AttributesOf(screen, 14, 20, 11), std::string(11, '\x4E'));
    for (int row = 11; row <= 13; ++row) {
      EXPECT_EQ(screen.At(row, 20), (Cell{c.vertical, 0x4E})) << "row " << row;
      EXPECT_EQ(screen.At(row, 30), (Cell{c.vertical, 0x4E})) << "row " << row;
    }
    EXPECT_EQ(screen.At(12, 25), PatternCell(12, 25)) << "the inside is not touched";
  }
}

TEST_F(PrimitivesTest, AttributeTwoFiftyFiveWritesCharactersOnly) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> draw;
    int r1, c1, r2, c2;
    std::uint8_t character;  // expected at (r1, c1)
  };
  // The corners bound the cells each call may touch. For DrawBox that includes the inside, and for
  // WriteAtCursor the five columns of "Hello".
  const Case cases[] = {
      {"DrawBox", [](Screen& s) { DrawBox(s, {5, 5, 8, 12}, 2, kKeepAttribute); }, 5, 5, 8, 12, 201},
      {"ClearRect", [](Screen& s) { ClearRect(s, {5, 5, 8, 12}, kKeepAttribute); }, 5, 5, 8, 12, ' '},
      {"FillRect", [](Screen& s) { FillRect(s, {5, 5, 8, 12}, kKeepAttribute, 177); }, 5, 5, 8, 12, 177},
      {"WriteAtCursor", [](Screen& s) { s.Locate(5, 5); WriteAtCursor(s, "Hello", kKeepAttribute); }, 5, 5, 5, 9, 'H'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.draw(screen);
    EXPECT_EQ(screen.At(c.r1, c.c1).ch, c.character);
    for (int row = c.r1; row <= c.r2; ++row) {
      for (int col = c.c1; col <= c.c2; ++col) {
        // Looks at attributes alone, since the characters are meant to change; the pattern gives
        // neighbouring cells different attributes, so one colour spread over the area would be
        // caught.
        ASSERT_EQ(screen.At(row, col).attr, PatternCell(row, col).attr) << "row " << row << ", column " << col;
      }
    }
    ExpectUntouchedOutside(c.r1, c.c1, c.r2, c.c2);
  }
}

TEST_F(PrimitivesTest, ClearFillAndPaintCoverExactlyTheRectangle) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> draw;
    std::function<Cell(int, int)> expected;  // for a cell of the rectangle
  };
  // Attribute 0 is a real colour here. PaintRect changes only attributes, so its expected cell
  // depends on the position, and for it 255 is not the keep value that the other primitives know.
  const Case cases[] = {
      {"ClearRect", [](Screen& s) { ClearRect(s, {4, 10, 9, 40}, 0x1F); }, [](int, int) { return Cell{' ', 0x1F}; }},
      {"FillRect black on black", [](Screen& s) { FillRect(s, {4, 10, 9, 40}, 0, 32); },
       [](int, int) { return Cell{' ', 0x00}; }},
      {"FillRect", [](Screen& s) { FillRect(s, {4, 10, 9, 40}, 0x70, 176); }, [](int, int) { return Cell{176, 0x70}; }},
      {"PaintRect", [](Screen& s) { PaintRect(s, {4, 10, 9, 40}, 0x4B); },
       [](int row, int col) { return Cell{PatternCell(row, col).ch, 0x4B}; }},
      {"PaintRect 255 is an attribute like any other", [](Screen& s) { PaintRect(s, {4, 10, 9, 40}, 255); },
       [](int row, int col) { return Cell{PatternCell(row, col).ch, 0xFF}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.draw(screen);
    for (int row = 4; row <= 9; ++row) {
      for (int col = 10; col <= 40; ++col) {
        ASSERT_EQ(screen.At(row, col), c.expected(row, col)) << "row " << row << ", column " << col;
      }
    }
    ExpectUntouchedOutside(4, 10, 9, 40);
  }
}

TEST_F(PrimitivesTest, ScrollUpByTwoMovesRowsAndBlanksTheLastTwoKeepingColours) {
  // Ten rows moved by two: rows 6 to 13 take over the complete cells of rows 8 to 15.
  ScrollRectUp(screen, {6, 20, 15, 50}, 2);
  for (int row = 6; row <= 13; ++row) {
    for (int col = 20; col <= 50; ++col) ASSERT_EQ(screen.At(row, col), PatternCell(row + 2, col));
  }
  for (int row = 14; row <= 15; ++row) {
    for (int col = 20; col <= 50; ++col) {
      // The freed rows become blank but keep the attributes they had before the scroll; no fill
      // colour is brought in.
      ASSERT_EQ(screen.At(row, col), (Cell{' ', PatternCell(row, col).attr})) << "row " << row << ", column " << col;
    }
  }
  ExpectUntouchedOutside(6, 20, 15, 50);
}

TEST_F(PrimitivesTest, ScrollUpByNothingOrByEverything) {
  struct Case {
    int n;
    bool blanked;
  };
  // The area is 4 rows high. Counts of 0 and below leave it alone; 4 and more blank it entirely,
  // without reading rows from beneath it.
  const Case cases[] = {{0, false}, {-3, false}, {4, true}, {9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n = " << c.n);
    SetUp();
    ScrollRectUp(screen, {3, 3, 6, 8}, c.n);
    for (int row = 3; row <= 6; ++row) {
      for (int col = 3; col <= 8; ++col) {
        const Cell want = c.blanked ? Cell{' ', PatternCell(row, col).attr} : PatternCell(row, col);
        ASSERT_EQ(screen.At(row, col), want) << "row " << row << ", column " << col;
      }
    }
  }
}

TEST_F(PrimitivesTest, SaveThenDrawThenRestoreGivesBackEveryCell) {
  ScreenSave save;
  SaveRect(screen, {5, 10, 12, 60}, save);
  // Rows 5 to 12 are 8 and columns 10 to 60 are 51, so 408 cells.
  ASSERT_EQ(save.size(), 8u * 51u);
  const Cell corner = PatternCell(5, 10);
  // The corner is 'u' (0x75) with attribute 0x41, which is stored as 0x4175.
  EXPECT_EQ(save.front(), corner.ch | (corner.attr << 8)) << "low byte character, high byte attribute";
  const Cell secondRow = PatternCell(6, 10);
  EXPECT_EQ(save[51], secondRow.ch | (secondRow.attr << 8)) << "row by row";

  // Destroys the pattern everywhere, so any pattern cell seen later can only have come from the
  // save.
  ClearRect(screen, {1, 1, 25, 80}, 0x1F);
  DrawBox(screen, {5, 10, 12, 60}, 2, 0x4E);
  RestoreRect(screen, {5, 10, 12, 60}, save);
  for (int row = 5; row <= 12; ++row) {
    for (int col = 10; col <= 60; ++col) ASSERT_EQ(screen.At(row, col), PatternCell(row, col));
  }
  EXPECT_EQ(screen.At(4, 10), (Cell{' ', 0x1F})) << "only the rectangle comes back";
}

TEST_F(PrimitivesTest, WholeScreenSaveHoldsTwoThousandCells) {
  ScreenSave save;
  SaveRect(screen, {1, 1, 25, 80}, save);
  EXPECT_EQ(save.size(), 2000u);
  ClearRect(screen, {1, 1, 25, 80}, 0x07);
  RestoreRect(screen, {1, 1, 25, 80}, save);
  ExpectUntouchedOutside(1, 1, 0, 0);
}

// Put back when the scope ends, only the area; a throw out of the scope leaves
// the screen as the failure left it, for whatever catches it to paint over.
TEST_F(PrimitivesTest, ASavedAreaComesBackWhenItsScopeEnds) {
  {
    // The constructor saves the area and the destructor puts it back, so the screen has to outlive
    // this object.
    const SavedArea under(screen, {5, 10, 12, 60});
    ClearRect(screen, kWholeScreen, 0x1F);
  }
  for (int row = 5; row <= 12; ++row) {
    for (int col = 10; col <= 60; ++col) ASSERT_EQ(screen.At(row, col), PatternCell(row, col));
  }
  EXPECT_EQ(screen.At(4, 10), (Cell{' ', 0x1F})) << "only the area comes back";

  try {
    const SavedArea under(screen, kWholeScreen);
    ClearRect(screen, kWholeScreen, 0x2F);
    // The object is destroyed while the exception passes through, and its destructor must notice
    // that and skip the restore.
    throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(screen.At(5, 10), (Cell{' ', 0x2F})) << "left as the throw found it";
}

TEST_F(PrimitivesTest, RestoreFromAShortSaveRestoresOnlyWhatItHolds) {
  // One saved cell for a rectangle of four: the first cell takes it and the other three keep their
  // contents.
  const ScreenSave save{static_cast<std::uint16_t>('X' | (0x1F << 8))};
  RestoreRect(screen, {2, 2, 3, 3}, save);
  EXPECT_EQ(screen.At(2, 2), (Cell{'X', 0x1F}));
  ExpectUntouchedOutside(2, 2, 2, 2);
}

TEST_F(PrimitivesTest, WriteAtCursorWrapsAndLeavesTheCursor) {
  // Three cells are left on the row, so 1 to 3 go into columns 78 to 80, and 4 and 5 into the
  // first two columns of row 4.
  screen.Locate(3, 78);
  WriteAtCursor(screen, "12345", 0x4F);
  EXPECT_EQ(screen.At(3, 78), (Cell{'1', 0x4F}));
  EXPECT_EQ(screen.At(3, 80), (Cell{'3', 0x4F}));
  EXPECT_EQ(screen.At(4, 1), (Cell{'4', 0x4F}));
  EXPECT_EQ(screen.At(4, 2), (Cell{'5', 0x4F}));
  EXPECT_EQ(screen.cursorRow, 3);
  EXPECT_EQ(screen.cursorCol, 78);
  // Wrapped text does not form a rectangle, so both rows are left out here and their remaining
  // cells are checked separately below.
  ExpectUntouchedOutside(3, 1, 4, 80);
  for (int col = 1; col <= 77; ++col) ASSERT_EQ(screen.At(3, col), PatternCell(3, col));
  for (int col = 3; col <= 80; ++col) ASSERT_EQ(screen.At(4, col), PatternCell(4, col));
}

TEST_F(PrimitivesTest, WriteAtCursorOfNothingOrPastTheLastCell) {
  WriteAtCursor(screen, "", 0x4F);
  ExpectUntouchedOutside(1, 1, 0, 0);

  // Two cells are left on the whole screen, so c and d are dropped.
  screen.Locate(25, 79);
  WriteAtCursor(screen, "abcd", 0x4F);
  EXPECT_EQ(screen.Text(25, 79, 2), "ab");
  EXPECT_EQ(screen.At(1, 1), PatternCell(1, 1)) << "nothing wraps round to the top";
}

TEST_F(PrimitivesTest, ReadScreenTextKeepsTheLengthAndWraps) {
  struct Case {
    int row, col;
    std::string text, want;
  };
  // The length of the text passed in decides how many cells are read. Where the screen ends first,
  // the remaining characters stay as they were, here "yz".
  const Case cases[] = {
      {3, 78, "-----", PatternText(3, 78, 5)},
      {1, 1, "", ""},
      {25, 79, "wxyz", PatternText(25, 79, 2) + "yz"},  // the screen ends after two cells
  };
  // Taken by value because ReadScreenText overwrites the text it is given.
  for (Case c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << ", column " << c.col);
    ReadScreenText(screen, c.row, c.col, c.text);
    EXPECT_EQ(c.text, c.want);
  }
}

TEST_F(PrimitivesTest, NoPrimitiveMovesTheCursorOrChangesTheColour) {
  ScreenSave save;
  std::string text(12, ' ');
  // The order counts for two of these: SaveRect fills the buffer that RestoreRect then reads. The
  // screen is not reset in between, since only the cursor and the colour are checked.
  const std::function<void()> operations[] = {
      [&] { DrawBox(screen, {1, 1, 25, 80}, 1, 0x1F); },  [&] { ClearRect(screen, {2, 2, 9, 9}, 0x07); },
      [&] { FillRect(screen, {2, 2, 9, 9}, 0x07, 'x'); }, [&] { PaintRect(screen, {2, 2, 9, 9}, 0x70); },
      [&] { ScrollRectUp(screen, {2, 2, 9, 9}, 2); },     [&] { SaveRect(screen, {2, 2, 9, 9}, save); },
      [&] { RestoreRect(screen, {2, 2, 9, 9}, save); },   [&] { WriteAtCursor(screen, "text", 0x4E); },
      [&] { ReadScreenText(screen, 7, 9, text); },
  };
  int index = 0;
  for (const auto& operation : operations) {
    SCOPED_TRACE(::testing::Message() << "operation " << index++);
    operation();
    // The values set in SetUp.
    EXPECT_EQ(screen.cursorRow, 7);
    EXPECT_EQ(screen.cursorCol, 9);
    EXPECT_EQ(screen.textAttr, 0x1E);
  }
}

TEST_F(PrimitivesTest, RectanglesPastTheScreenAreCutToIt) {
  // Only rows 24 to 25 and columns 79 to 80 of this rectangle are on the screen.
  FillRect(screen, {24, 79, 30, 95}, 0x4E, '#');
  for (int row = 24; row <= 25; ++row) {
    for (int col = 79; col <= 80; ++col) EXPECT_EQ(screen.At(row, col), (Cell{'#', 0x4E}));
  }
  ExpectUntouchedOutside(24, 79, 25, 80);
  // Cut to the screen this is 25 rows, so a count of 30 blanks everything and keeps the colours.
  // The two checks at the end build on that.
  ScrollRectUp(screen, {0, 0, 40, 100}, 30);
  DrawBox(screen, {20, 70, 30, 90}, 2, 0x1F);  // a frame that would be cut is not drawn
  ClearRect(screen, {9, 9, 3, 3}, 0x1F);        // inverted: nothing
  // The attribute is still the pattern's, not 0x1F, so the inverted rectangle cleared nothing.
  EXPECT_EQ(screen.At(9, 9), (Cell{' ', PatternCell(9, 9).attr}));
  // The blank comes from the scroll; a frame cut to the screen would have put its corner here.
  EXPECT_EQ(screen.At(20, 70).ch, ' ');
}

TEST(MakeAttributeTest, ForegroundBackgroundAndBlink) {
  struct Case {
    int foreground, background, attribute;
  };
  // The foreground gives its low four bits, and its 16 becomes the blink bit 0x80; the background
  // gives three bits, shifted up by four. So 31 on 4 is 0x80 + 0x40 + 0x0F = 0xCF. Higher bits are
  // dropped: background 8 counts as 0, and 63 on 9 equals 31 on 1, 0x9F.
  const Case cases[] = {
      {14, 1, 0x1E}, {31, 4, 0xCF}, {7, 0, 0x07}, {16, 0, 0x80}, {15, 7, 0x7F}, {0, 8, 0x00}, {63, 9, 0x9F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "foreground " << c.foreground << ", background " << c.background);
    EXPECT_EQ(MakeAttribute(c.foreground, c.background), c.attribute);
  }
}

}  // namespace
}  // namespace veltrano
