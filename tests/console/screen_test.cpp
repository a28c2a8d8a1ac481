// The screen model's positioned output: Locate, SetColour, Print (wrapping at
// column 80, dropping what passes the last cell), Clear and Text.
#include "console/screen.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

// Each test builds a fresh Screen, drives it through its calls and then reads the public cursor
// fields, textAttr and single cells. Rows and columns count from 1 in a grid of 25 by 80. Locate
// fixes where Print starts, SetColour the attribute that Print and Clear write, and both of these
// move the cursor, so the order of the calls is part of what is tested.
TEST(ScreenTest, LocateKeepsTheCursorOnTheScreen) {
  struct Case {
    int row, col, wantRow, wantCol;
  };
  const Case cases[] = {
      {3, 7, 3, 7}, {1, 1, 1, 1}, {25, 80, 25, 80}, {0, 0, 1, 1}, {26, 81, 25, 80}, {-4, 90, 1, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Locate(" << c.row << ", " << c.col << ")");
    Screen screen;
    screen.Locate(c.row, c.col);
    EXPECT_EQ(screen.cursorRow, c.wantRow);
    EXPECT_EQ(screen.cursorCol, c.wantCol);
  }
}

TEST(ScreenTest, SetColourFollowsTheAttributeRule) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // Background goes in the high four bits and foreground in the low four, with foreground 16 and
  // up setting the top bit. So (31, 4) gives 0x80 + 0x40 + 0x0F = 0xCF, and background 9 keeps
  // only its low three bits, giving 0x1F with foreground 15.
  const Case cases[] = {{14, 1, 0x1E}, {31, 4, 0xCF}, {7, 0, 0x07}, {15, 9, 0x1F}, {16, 0, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SetColour(" << c.foreground << ", " << c.background << ")");
    Screen screen;
    screen.SetColour(c.foreground, c.background);
    EXPECT_EQ(screen.textAttr, c.attribute);
  }
}

TEST(ScreenTest, PrintWritesInTheCurrentColourAndMovesTheCursorOn) {
  struct Case {
    const char* name;
    int row, col;
    std::string_view text;
    int cursorRow, cursorCol;
  };
  const Case cases[] = {
      {"within a row", 2, 5, "Time:", 2, 10},
      {"wrapping at column 80", 3, 78, "abcde", 4, 3},
      {"ending in column 80", 5, 79, "xy", 6, 1},
      {"past the last cell: the rest is dropped", 25, 79, "wxyz", 25, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.SetColour(14, 1);
    screen.Locate(c.row, c.col);
    screen.Print(c.text);
    // A zero-based cell number lets the check walk over row ends: row 3, column 78 is 237, and the
    // fourth letter lands on 240, which is row 4, column 1.
    int index = (c.row - 1) * 80 + (c.col - 1);
    for (const char character : c.text) {
      if (index >= 2000) break;
      EXPECT_EQ(screen.At(1 + index / 80, 1 + index % 80), (Cell{static_cast<std::uint8_t>(character), 0x1E}))
          << "cell " << index;
      ++index;
    }
    if (index < 2000) {
      EXPECT_EQ(screen.At(1 + index / 80, 1 + index % 80), Cell{}) << "the cell after the text";
    }
    EXPECT_EQ(screen.At(1, 1), Cell{}) << "nothing wraps round to the top";
    EXPECT_EQ(screen.cursorRow, c.cursorRow);
    EXPECT_EQ(screen.cursorCol, c.cursorCol);
  }
}

TEST(ScreenTest, ClearBlanksInTheCurrentColourAndHomesTheCursor) {
  Screen screen;
  screen.Locate(10, 10);
  screen.Print("text");
  // The colour changes after the text was printed, so a Clear that kept the old cell colours would
  // fail.
  screen.SetColour(15, 1);
  screen.Locate(20, 30);
  screen.Clear();
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      ASSERT_EQ(screen.At(row, col), (Cell{' ', 0x1F})) << "row " << row << ", column " << col;
    }
  }
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorCol, 1);
}

TEST(ScreenTest, TextReadsAcrossRowEndsAndStopsAtTheLastCell) {
  Screen screen;
  screen.At(1, 80).ch = 'A';
  screen.At(2, 1).ch = 'B';
  screen.At(25, 80).ch = 'Z';
  // The read starts in the last column of row 1 and must go on in column 1 of row 2.
  EXPECT_EQ(screen.Text(1, 80, 2), "AB");
  EXPECT_EQ(screen.Text(25, 80, 5), "Z");
  EXPECT_EQ(screen.Text(1, 1, 0), "");
  EXPECT_EQ(screen.Text(26, 1, 3), "") << "a start off the screen reads nothing";
}

}  // namespace
}  // namespace veltrano
