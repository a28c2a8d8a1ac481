// The screen model's positioned output: Locate, SetColour, Print (wrapping at
// column 80, dropping what passes the last cell), Clear and Text.
#include "console/screen.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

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
  const Case cases[] = {{14, 1, 0x1E}, {31, 4, 0xCF}, {7, 0, 0x07}, {15, 9, 0x1F}, {16, 0, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SetColour(" << c.foreground << ", " << c.background << ")");
    Screen screen;
    screen.SetColour(c.foreground, c.background);
    EXPECT_EQ(screen.textAttr, c.attribute);
  }
}

TEST(ScreenTest, PrintWritesInTheCurrentColourAndMovesTheCursorOn) {
  Screen screen;
  screen.SetColour(14, 1);
  screen.Locate(2, 5);
  screen.Print("Time:");
  EXPECT_EQ(screen.Text(2, 5, 5), "Time:");
  for (int col = 5; col <= 9; ++col) EXPECT_EQ(screen.At(2, col).attr, 0x1E) << "column " << col;
  EXPECT_EQ(screen.At(2, 10), Cell{}) << "the cell after the text is untouched";
  EXPECT_EQ(screen.cursorRow, 2);
  EXPECT_EQ(screen.cursorCol, 10);
}

TEST(ScreenTest, PrintWrapsAtColumnEighty) {
  Screen screen;
  screen.Locate(3, 78);
  screen.Print("abcde");
  EXPECT_EQ(screen.Text(3, 78, 3), "abc");
  EXPECT_EQ(screen.Text(4, 1, 2), "de");
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(screen.cursorCol, 3);

  screen.Locate(5, 79);
  screen.Print("xy");
  EXPECT_EQ(screen.cursorRow, 6) << "a text ending in column 80 leaves the cursor on the next row";
  EXPECT_EQ(screen.cursorCol, 1);
}

TEST(ScreenTest, PrintDropsWhatPassesTheLastCell) {
  Screen screen;
  screen.Locate(25, 79);
  screen.Print("wxyz");
  EXPECT_EQ(screen.Text(25, 79, 2), "wx");
  EXPECT_EQ(screen.At(1, 1).ch, ' ') << "nothing wraps round to the top";
  EXPECT_EQ(screen.cursorRow, 25);
  EXPECT_EQ(screen.cursorCol, 80);
}

TEST(ScreenTest, ClearBlanksInTheCurrentColourAndHomesTheCursor) {
  Screen screen;
  screen.Locate(10, 10);
  screen.Print("text");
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
  EXPECT_EQ(screen.Text(1, 80, 2), "AB");
  EXPECT_EQ(screen.Text(25, 80, 5), "Z");
  EXPECT_EQ(screen.Text(1, 1, 0), "");
  EXPECT_EQ(screen.Text(26, 1, 3), "") << "a start off the screen reads nothing";
}

}  // namespace
}  // namespace veltrano
