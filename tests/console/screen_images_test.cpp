// The painter and the seven stored images. Each image is checked cell by cell
// against an expectation written from the screen's own description (frames,
// texts at their columns, attribute areas), painted in colour and in the
// monochrome mode; plus the presentation modes and the painter's edge cases.
#include "console/screen_images.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "console/image_packer.h"
#include "console/input.h"
#include "console/screen_primitives.h"
#include "tests/console/packed_items.h"
#include "tests/support/screen_rows.h"
#include "tests/support/scripted_terminal.h"
#include "text/trim.h"

namespace veltrano {
namespace {

// Code page 437 bytes of the frames and arrows.
const std::string kHorizontal = "\xCD";
const std::string kVertical = "\xBA";
std::string Horizontal(int count) { return std::string(static_cast<std::size_t>(count), '\xCD'); }

// The three attributes share background 4 and differ only in the foreground digit, so key, slash
// and word sit on one bar in three colours.
constexpr std::uint8_t kKey = 0x4F;
constexpr std::uint8_t kSlash = 0x4E;
constexpr std::uint8_t kWord = 0x4B;

// What an image must look like, built on a bare screen with the primitives.
class ExpectedImage {
 public:
  ExpectedImage(ImageRect rect, std::uint8_t base) : rect(rect) {
    // Only the cells of `rect` are prepared. The rest of this screen keeps its default cells,
    // which is harmless because ExpectPainted reads it only inside the rectangle.
    ClearRect(screen, {rect.top, rect.left, rect.bottom, rect.right}, base);
  }
  ExpectedImage& Frame(ImageRect frame, std::uint8_t attribute) {
    DrawBox(screen, {frame.top, frame.left, frame.bottom, frame.right}, 2, attribute);
    return *this;
  }
  ExpectedImage& Text(int row, int col, std::string_view text, std::uint8_t attribute) {
    screen.Locate(row, col);
    WriteAtCursor(screen, text, attribute);
    return *this;
  }
  ExpectedImage& Centred(int row, int c1, int c2, std::string_view text, std::uint8_t attribute) {
    // An odd leftover cell goes to the right. The 35 characters of the repeat screen's title
    // between columns 2 and 79 leave 43 of 78 cells, and 43 / 2 gives 21, so the text starts at
    // column 23.
    return Text(row, c1 + (c2 - c1 + 1 - static_cast<int>(text.size())) / 2, text, attribute);
  }
  ExpectedImage& Blank(int row, int c1, int c2, std::uint8_t attribute) {
    ClearRect(screen, {row, c1, row, c2}, attribute);
    return *this;
  }
  // Key in 4F, "/" in 4E, the word in 4B padded with 4B blanks to `wordWidth`.
  ExpectedImage& Legend(int row, int col, std::string_view key, std::string_view word, int wordWidth = 0) {
    // The slash follows the key directly. "Chg Date" with width 10 and a two-byte key at column 47
    // has its slash at 49, its word field at 50 to 59 and its letters at 50 to 57. The blanks must
    // come before the word, or they would wipe it out.
    const int slash = col + static_cast<int>(key.size());
    Text(row, col, key, kKey).Text(row, slash, "/", kSlash);
    Blank(row, slash + 1, slash + std::max(wordWidth, static_cast<int>(word.size())), kWord);
    return Text(row, slash + 1, word, kWord);
  }

  ImageRect rect;
  Screen screen;
};

// Neither this character nor this attribute occurs in an expected image, so a cell the painter
// skipped inside the rectangle shows up as a difference, and so does a cell it touched outside.
constexpr Cell kUntouched{'%', 0x2A};

// Paints `image` in `mode` on a screen of kUntouched cells and reports every
// difference from `expected` (its attributes passed through `attributeFor`).
template <typename AttributeFor>
void ExpectPainted(ScreenImage image, int mode, const ExpectedImage& expected, AttributeFor attributeFor) {
  SCOPED_TRACE(::testing::Message() << "mode " << mode);
  Screen screen;
  FillRect(screen, {1, 1, 25, 80}, kUntouched.attr, kUntouched.ch);
  PaintImage(screen, image, mode);
  // A wrong rectangle ends the check here, since comparing cells against a shifted area would only
  // bury the real cause.
  ASSERT_EQ(UnpackImage(image).rect, expected.rect);
  int differences = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const bool inside = row >= expected.rect.top && row <= expected.rect.bottom && col >= expected.rect.left &&
                          col <= expected.rect.right;
      // The mode's attribute change applies to image cells alone; the cells around them were never
      // painted and must keep their attribute in each mode.
      const Cell want = inside ? Cell{expected.screen.At(row, col).ch, attributeFor(expected.screen.At(row, col).attr)}
                               : kUntouched;
      const Cell got = screen.At(row, col);
      // The counter goes up on each mismatch, but only the first 12 are printed, so a badly wrong
      // image still fails at the end without flooding the log.
      if (got != want && ++differences <= 12) {
        ADD_FAILURE() << "row " << row << ", column " << col << ": want " << int{want.ch} << "/" << std::hex
                      << int{want.attr} << std::dec << ", got " << int{got.ch} << "/" << std::hex << int{got.attr};
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

// In colour, and in the monochrome mode, where every attribute of the images
// but 07 becomes 0F; and the stored form keeps the packing invariant.
void ExpectImage(ScreenImage image, const ExpectedImage& expected) {
  ExpectPainted(image, kPresentationColour, expected, [](std::uint8_t a) { return a; });
  ExpectPainted(image, kPresentationMonochrome, expected,
                [](std::uint8_t a) { return a == 0x07 ? std::uint8_t{0x07} : std::uint8_t{0x0F}; });
  EXPECT_EQ(RepeatedItem(image), "");
}

TEST(ScreenImagesTest, WaitScreen) {
  const ImageRect rect{13, 25, 15, 55};
  ExpectImage(images::WaitScreen,
              ExpectedImage(rect, 0x4E).Frame(rect, 0x4E).Text(14, 27, "Calculating, Please Wait....", 0x4E));
}

TEST(ScreenImagesTest, RepeatScreen) {
  ExpectedImage expected({1, 1, 25, 80}, 0x1F);
  // The frame has to come first, because row 3 writes a full 80 characters over it and replaces
  // its side cells at columns 1 and 80 with joints. Row 25 lies below the frame and gets its own
  // attribute.
  expected.Frame({1, 1, 24, 80}, 0x1F)
      .Text(3, 1, "\xCC" + Horizontal(78) + "\xB9", 0x1F)
      .Centred(2, 2, 79, "Veltrano v.4.00 - Repeat Scheduling", 0x1F)
      .Text(7, 43, "Start Date:", 0x1F)
      .Blank(7, 55, 62, 0x1E)
      .Text(9, 45, "End Date:", 0x1F)
      .Blank(9, 55, 62, 0x1E)
      .Text(11, 44, "Frequency:", 0x1F)
      .Text(13, 49, "Time:", 0x1F)
      .Text(18, 29, "Appointment Description:", 0x1F)
      .Blank(19, 7, 73, 0x0E)
      .Legend(22, 31, "F1", "Start")
      .Legend(22, 41, "F10", "Cancel")
      .Blank(25, 1, 80, 0x0F);
  ExpectImage(images::RepeatScreen, expected);
}

TEST(ScreenImagesTest, AboutScreen) {
  ExpectedImage expected({1, 1, 23, 80}, 0x4F);
  expected.Frame({1, 1, 23, 80}, 0x4F)
      .Frame({2, 3, 22, 78}, 0x4E)
      .Frame({3, 5, 21, 76}, 0x4C)
      .Centred(4, 6, 75, "V E L T R A N O", 0x4E)
      .Text(6, 35, "Version 4.00", 0x4E);

  // The publisher's lines are this project's own words: each is there, centred
  // inside the inner frame, in 4B.
  Screen painted;
  PaintImage(painted, images::AboutScreen, kPresentationColour);
  for (const int row : {8, 15, 16, 18, 19, 20}) {
    // Column 6 plus 70 cells covers 6 to 75, the inside of the inner frame. The trimmed words are
    // centred afresh in the expectation, so their wording is free, but a line stored off centre or
    // in another attribute fails.
    const std::string line = TrimBlanksAndNuls(painted.Text(row, 6, 70));
    EXPECT_FALSE(line.empty()) << "publisher line on row " << row;
    expected.Centred(row, 6, 75, line, 0x4B);
  }
  EXPECT_TRUE(
      std::regex_search(TrimBlanksAndNuls(painted.Text(8, 6, 70)), std::regex("[0-9]{4}-[0-9]{4} .*Veltrano")))
      << "row 8 names the years and the publisher";
  ExpectImage(images::AboutScreen, expected);
}

// The frame, calendar corner, glance rows, slot fields and status line that the
// main screen and the day editor share.
ExpectedImage DeskExpected() {
  ExpectedImage expected({1, 1, 25, 80}, 0x1F);
  // The hour scale reads downwards: the tens digits in row 7 stand over the units in row 8, so the
  // 1 and the 0 at column 39 make 10. The units stand at every second column from 33 to 65, and
  // the 33 bars of the glance row fill that same span.
  expected.Frame({1, 1, 24, 80}, 0x1F)
      .Text(1, 24, "\xCB", 0x1F)
      .Text(3, 24, '\xCC' + Horizontal(55) + "\xB9", 0x1F)
      .Text(10, 1, '\xCC' + Horizontal(22) + "\xCA" + Horizontal(55) + "\xB9", 0x1F)
      .Centred(2, 25, 79, "Veltrano v.4.00", 0x1F)
      .Text(7, 26, "Today        1 1 1                   1 1", 0x1F)
      .Text(8, 27, "At A  7 8 9 0 1 2 1 2 3 4 5 6 7 8 9 0 1", 0x1F)
      .Text(9, 26, "Glance " + std::string(33, '|'), 0x1F)
      .Text(25, 1, "Today's Date:", 0x0F)
      .Blank(25, 14, 40, 0x07)
      .Text(25, 41, "Appt. Date:", 0x0F)
      .Blank(25, 52, 80, 0x07);
  // Row 3 is left out because its joint already stands in column 24; a plain vertical there would
  // overwrite it.
  for (const int row : {2, 4, 5, 6, 7, 8, 9}) expected.Text(row, 24, kVertical, 0x1F);
  // Column 11 between the two fields keeps the base attribute, as do the margins beside the frame.
  for (int row = 11; row <= 23; ++row) expected.Blank(row, 3, 10, 0x0E).Blank(row, 12, 78, 0x0E);
  return expected;
}

TEST(ScreenImagesTest, MainScreen) {
  ExpectedImage expected = DeskExpected();
  // Where a width is given, it makes the word field end level with the legend above or below it:
  // "Calc" is padded to 5 cells to match "Print", and "Chg Week" to 14 to reach column 78 like
  // "Chg Year".
  expected.Legend(4, 26, "F1", "Print")
      .Legend(4, 36, "F2", "Search")
      .Legend(4, 47, "\x1B\x1A", "Chg Date", 10)
      .Legend(4, 62, "\x18\x19", "Chg Week", 14)
      .Legend(5, 26, "F3", "Calc", 5)
      .Legend(5, 36, "F4", "Delete")
      .Legend(5, 47, "+-", "Chg Month", 10)
      .Legend(5, 62, "Pg Up-Dn", "Chg Year")
      .Legend(8, 69, "F10", "Quit");
  ExpectImage(images::MainScreen, expected);
}

TEST(ScreenImagesTest, EditorScreen) {
  ExpectedImage expected = DeskExpected();
  expected.Legend(4, 26, "F1", "Print")
      .Legend(4, 36, "F2", "New Date")
      .Legend(4, 49, "F3", "Clear Date")
      .Legend(4, 64, "F4", "Calculator", 11)
      .Legend(5, 26, "F5", "Cut", 5)
      .Legend(5, 36, "F6", "Copy", 8)
      .Legend(5, 49, "F7", "Paste", 10)
      .Legend(5, 64, "F8", "Repeat Sch.")
      .Legend(8, 69, "F10", "Save")
      .Text(11, 79, "\x1E", 0x4E)
      .Text(12, 79, "\x18", 0x4E)
      .Text(22, 79, "\x19", 0x4E)
      .Text(23, 79, "\x1F", 0x4E);
  ExpectImage(images::EditorScreen, expected);
}

TEST(ScreenImagesTest, SearchScreen) {
  const ImageRect rect{13, 17, 15, 64};
  ExpectImage(images::SearchScreen,
              ExpectedImage(rect, 0x4E).Frame(rect, 0x4E).Text(14, 19, "Search for:", 0x4E).Blank(14, 31, 62, 0x07));
}

TEST(ScreenImagesTest, PrintChoiceScreen) {
  const ImageRect rect{13, 29, 16, 51};
  // The bracketed capital is also the first letter of its word, so the rest must start right after
  // it at column 34.
  ExpectImage(images::PrintChoiceScreen, ExpectedImage(rect, 0x5E)
                                             .Frame(rect, 0x5E)
                                             .Text(14, 31, "[F]", 0x5F)
                                             .Text(14, 34, "ull Schedule", 0x5E)
                                             .Text(15, 31, "[A]", 0x5F)
                                             .Text(15, 34, "ppointments Only", 0x5E));
}

TEST(PresentAttributeTest, TheFivePresentationModes) {
  struct Case {
    std::uint8_t stored;
    int mode;
    std::uint8_t shown;
  };
  // Modes outside 1 to 4 leave the attribute alone. In the others the cases keep bits 80 and 08
  // and replace the colours: mode 1 turns C1 into 87 and mode 2 into F0. Mode 3 goes to grey only
  // when the low three foreground bits are 0, as in 48 to 78. Mode 4 stays on black only when
  // those bits are 7, so F7 gives 87 but 1E gives 78.
  const Case cases[] = {
      {0x1F, 0, 0x1F}, {0x4E, 0, 0x4E}, {0x1F, 5, 0x1F}, {0x1F, -1, 0x1F}, {0xCF, 99, 0xCF},
      {0x1F, 1, 0x0F}, {0x16, 1, 0x07}, {0xC1, 1, 0x87}, {0x00, 1, 0x07},  // black background, grey or white
      {0x1F, 2, 0x78}, {0x16, 2, 0x70}, {0xC1, 2, 0xF0}, {0x0E, 2, 0x78},  // grey background, black or dark grey
      {0x1F, 3, 0x0F}, {0x4E, 3, 0x0F}, {0x07, 3, 0x07}, {0x5F, 3, 0x0F},
      {0x0E, 3, 0x0F}, {0x10, 3, 0x70}, {0x48, 3, 0x78}, {0x80, 3, 0xF0},  // no foreground colour: on grey
      {0x07, 4, 0x07}, {0x4F, 4, 0x0F}, {0xF7, 4, 0x87}, {0x1E, 4, 0x78}, {0x41, 4, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stored " << std::hex << int{c.stored} << std::dec << ", mode " << c.mode);
    EXPECT_EQ(PresentAttribute(c.stored, c.mode), c.shown);
  }
}

TEST(PaintImageTest, ARunGoesOnAcrossTheRowEnd) {
  // 79 A, then a run of two B from column 80 of row 1 into column 1 of row 2, then 79 C.
  const std::uint8_t stored[] = {1, 1, 2, 80, 7, 78, 'A', 0x1F, 7, 1, 'B', 0x4E, 7, 78, 'C', 0x1F};
  Screen screen;
  PaintImage(screen, stored, kPresentationColour);
  using veltrano::testing::AttributesOf;
  EXPECT_EQ(screen.Text(1, 1, 80), std::string(79, 'A') + "B");
  EXPECT_EQ(AttributesOf(screen, 1, 1, 80), std::string(79, '\x1F') + "\x4E");
  EXPECT_EQ(screen.Text(2, 1, 80), "B" + std::string(79, 'C'));
  EXPECT_EQ(AttributesOf(screen, 2, 1, 80), "\x4E" + std::string(79, '\x1F'));
  EXPECT_EQ(screen.At(3, 1), Cell{});
}

TEST(PaintImageTest, ACharacterSevenComesOutOnlyAsARunOfOne) {
  // A cell outside a run is just character and attribute. The middle cell is a run with count 0,
  // so the second 7 is read as a character.
  const std::uint8_t asRunOfOne[] = {5, 5, 5, 7, 'x', 0x1F, 7, 0, 7, 0x4E, 'y', 0x1F};
  Screen screen;
  PaintImage(screen, asRunOfOne, kPresentationColour);
  EXPECT_EQ(screen.Text(5, 5, 3), "x\ay");
  EXPECT_EQ(screen.At(5, 6).attr, 0x4E);

  // Stored literally, the 7 reads as a marker and swallows the next cell.
  const std::uint8_t literal[] = {5, 5, 5, 7, 'x', 0x1F, 7, 0x4E, 'y', 0x1F};
  // Here 4E becomes the count and 'y' the character of the run, which fills both remaining cells
  // of the rectangle.
  Screen wrong;
  PaintImage(wrong, literal, kPresentationColour);
  EXPECT_EQ(wrong.Text(5, 5, 3), "xyy");
}

TEST(PaintImageTest, PaintsOnlyItsRectangleAndKeepsCursorAndColour) {
  Screen screen;
  FillRect(screen, {1, 1, 25, 80}, kUntouched.attr, kUntouched.ch);
  // The cursor is put inside the image's rectangle, and the colour is one the image doesn't use,
  // so a painter that went through either would leave a trace.
  screen.Locate(14, 40);
  screen.textAttr = 0x1E;
  PaintImage(screen, images::SearchScreen, kPresentationColour);
  EXPECT_EQ(screen.cursorRow, 14);
  EXPECT_EQ(screen.cursorCol, 40);
  EXPECT_EQ(screen.textAttr, 0x1E);
  // The four probes lie one cell beyond the rectangle: above, left, right and below.
  EXPECT_EQ(screen.At(12, 17), kUntouched);
  EXPECT_EQ(screen.At(13, 16), kUntouched);
  EXPECT_EQ(screen.At(15, 65), kUntouched);
  EXPECT_EQ(screen.At(16, 64), kUntouched);
}

TEST(PaintImageTest, AnImageOffTheScreenPaintsNothing) {
  // Rows 24 and 25 exist and only row 26 does not, yet row 24 must stay bare: the image is refused
  // as a whole, not clipped.
  const std::uint8_t offScreen[] = {24, 1, 26, 80, 7, 255, 'X', 0x1F};
  Screen screen;
  PaintImage(screen, offScreen, kPresentationColour);
  EXPECT_EQ(screen.At(24, 1), Cell{});
  PaintImage(screen, {}, kPresentationColour);
  EXPECT_EQ(screen.At(1, 1), Cell{});
}

TEST(ShowScreenTest, PaintsTheConsoleAndGivesThePointerBack) {
  ScriptedTerminal terminal;
  Console console(terminal);
  MouseReset(console);
  MouseShow(console);
  ASSERT_EQ(console.pointerHides, 0);

  ShowScreen(console, images::PrintChoiceScreen, kPresentationMonochrome);
  // The count is back at its value from before the call, so each hide was matched by a show.
  EXPECT_EQ(console.pointerHides, 0) << "hidden while painting, shown again after";
  EXPECT_EQ(console.screen.Text(14, 31, 15), "[F]ull Schedule");
  EXPECT_EQ(console.screen.At(14, 31).attr, 0x0F);
  EXPECT_EQ(console.screen.At(1, 1), Cell{});
}

}  // namespace
}  // namespace veltrano
