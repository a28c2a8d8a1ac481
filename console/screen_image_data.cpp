// The stored screen images (veltrano's seven and velconv's one), written as
// pictures: one text line per screen row (box characters and arrows as they
// look; each line exactly as wide as the image), a base attribute, and the
// attribute areas painted over it in order.
// Invariant: every image is packed by PackImage while the program is compiled;
// a line of the wrong width, a glyph without a code page 437 code or an area
// outside its image stops the build, and the program holds only packed bytes.
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "console/image_packer.h"
#include "console/screen_images.h"
#include "console/screen_legends.h"

namespace veltrano {
namespace {

// The glyphs the pictures use beyond plain ASCII, with their code page 437 codes.
struct Glyph {
  // Several bytes long for each glyph in the table, though the glyph fills one cell.
  std::string_view utf8;
  std::uint8_t code;
};

// The size must equal the number of entries: a spare element would hold an empty utf8, which
// matches the start of every text, so an unlisted glyph would get code 0 instead of stopping the
// build.
constexpr std::array<Glyph, 16> kGlyphs{{
    {"═", 205}, {"║", 186}, {"╔", 201}, {"╗", 187}, {"╚", 200}, {"╝", 188},
    {"╠", 204}, {"╣", 185}, {"╦", 203}, {"╩", 202}, {"↑", 24},  {"↓", 25},
    {"→", 26},  {"←", 27},  {"▲", 30},  {"▼", 31},
}};

// One picture line standing for `repeat` screen rows.
struct PictureRow {
  std::string_view text;
  // The repeats of a picture must add up to the rows of its image, or the Canvas constructor
  // throws.
  int repeat = 1;
};

// Border is the one-cell ring along the edges of the area. Text is the one shape that depends on
// the characters, so the picture has to be drawn before areas are painted.
enum class Shape { Fill, Border, Text };

// Shape::Text paints from the first to the last non-blank cell of each row of
// the area, so a centred text takes its colour wherever the picture puts it.
struct Area {
  // In screen coordinates, 1-based with both ends included, not relative to the image: the search
  // field is {14, 31, 14, 62} inside an image that starts at row 13, column 17.
  ImageRect rect;
  std::uint8_t attribute;
  Shape shape = Shape::Fill;
};

// Attributes are background * 16 + foreground, so all three share the red background (4) and
// differ in the foreground: bright white, yellow and light cyan.
constexpr std::uint8_t kLegendKey = 0x4F;
constexpr std::uint8_t kLegendSlash = 0x4E;
constexpr std::uint8_t kLegendWord = 0x4B;

// An image under construction: the constructor draws the characters in one base colour, Paint then
// changes attributes alone, and Packed turns the cells into bytes. It is evaluated while
// compiling, where a throw cannot be a constant expression and so becomes a build error.
class Canvas {
 public:
  constexpr Canvas(ImageRect rect, std::uint8_t base, std::span<const PictureRow> picture)
      : rect_(rect), cells_(static_cast<std::size_t>(rect.CellCount()), Cell{' ', base}) {
    int row = rect.top;
    for (const PictureRow& line : picture) {
      for (int copy = 0; copy < line.repeat; ++copy) DrawLine(row++, line.text);
    }
    // After the last line, row must be one past the image: the wait box starts at 13, draws three
    // rows and ends at 16 = 15 + 1. This catches a picture that is too short; one that is too long
    // has already thrown in At.
    if (row != rect.bottom + 1) throw std::invalid_argument("picture rows do not fill the image");
  }

  // Overwrites the attribute of each covered cell, so where areas overlap the one painted last
  // wins and the order within a list matters.
  constexpr void Paint(const Area& area) {
    for (int row = area.rect.top; row <= area.rect.bottom; ++row) {
      for (int col = area.rect.left; col <= area.rect.right; ++col) {
        if (Covers(area, row, col)) At(row, col).attr = area.attribute;
      }
    }
  }

  // The key in 4F, the "/" in 4E, the word and its padding in 4B.
  constexpr void Paint(const Legend& legend) {
    // The three fills meet without gap or overlap: the key stops one column before the slash and
    // the word begins one column after it.
    const int slash = legend.SlashCol();
    Paint({{legend.row, legend.col, legend.row, slash - 1}, kLegendKey});
    Paint({{legend.row, slash, legend.row, slash}, kLegendSlash});
    Paint({{legend.row, slash + 1, legend.row, legend.LastCol()}, kLegendWord});
  }

  // The canvas with every area and legend of the lists painted, in order.
  template <typename... Lists>
  constexpr Canvas Painted(const Lists&... lists) && {
    (PaintAll(lists), ...);
    // Returned by value, so the result outlives the temporary canvas it was called on; the move
    // hands over the cells without copying them.
    return std::move(*this);
  }

  constexpr std::vector<std::uint8_t> Packed() const { return PackImage(rect_, cells_); }

 private:
  // Overload resolution picks the Paint for an Area or a Legend from the element type, so Painted
  // can take lists of both kinds; its comma fold runs them from left to right.
  template <typename Items>
  constexpr void PaintAll(const Items& items) {
    for (const auto& item : items) Paint(item);
  }

  // Maps a screen cell to its row-major place in the image. In the 48-column search box, (14, 31)
  // gives (14 - 13) * 48 + (31 - 17) = 62. The column check matters because a column past the
  // right edge would otherwise land silently in the next row.
  constexpr Cell& At(int row, int col) {
    if (row < rect_.top || row > rect_.bottom || col < rect_.left || col > rect_.right) {
      throw std::out_of_range("cell outside the image");
    }
    return cells_[static_cast<std::size_t>((row - rect_.top) * rect_.Cols() + (col - rect_.left))];
  }

  // Returns the code of the glyph at offset and moves offset to the start of the next glyph.
  static constexpr std::uint8_t DecodeGlyph(std::string_view text, std::size_t& offset) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    // In UTF-8 a byte below 0x80 is a whole ASCII character, and the printable ones have the same
    // code in code page 437.
    if (byte < 0x80) {
      ++offset;
      return byte;
    }
    for (const Glyph& glyph : kGlyphs) {
      // The whole glyph is compared, since the box characters share their first two UTF-8 bytes
      // and differ only in the third.
      if (text.substr(offset).starts_with(glyph.utf8)) {
        offset += glyph.utf8.size();
        return glyph.code;
      }
    }
    throw std::invalid_argument("picture glyph without a code page 437 code");
  }

  // The column advances once per glyph, not per byte: the top line of the wait box is 93 bytes
  // long but fills the 31 cells from column 25 to 55.
  constexpr void DrawLine(int row, std::string_view text) {
    int col = rect_.left;
    for (std::size_t offset = 0; offset < text.size();) At(row, col++).ch = DecodeGlyph(text, offset);
    // Catches a line that is too short; a line that is too long throws in At at its first cell
    // past the right edge.
    if (col != rect_.right + 1) throw std::invalid_argument("picture row of the wrong width");
  }

  constexpr bool Covers(const Area& area, int row, int col) {
    switch (area.shape) {
      case Shape::Fill:
        return true;
      case Shape::Border:
        // Paint visits the whole rectangle, so the cells inside the ring are turned down here and
        // keep their colour.
        return row == area.rect.top || row == area.rect.bottom || col == area.rect.left ||
               col == area.rect.right;
      case Shape::Text:
        return WithinText(row, col, area.rect.left, area.rect.right);
    }
    return false;
  }

  // Narrows the area's columns to the text in this row, blanks between words included. "Version
  // 4.00" in row 6 of the about screen, searched from 6 to 75, gives first = 35 and last = 46.
  constexpr bool WithinText(int row, int col, int left, int right) {
    int first = left;
    int last = right;
    while (first <= right && At(row, first).ch == ' ') ++first;
    while (last >= left && At(row, last).ch == ' ') --last;
    // In a blank row first ends at right + 1 and last at left - 1, so no cell is covered.
    return col >= first && col <= last;
  }

  ImageRect rect_;
  std::vector<Cell> cells_;
};

// The packed bytes of the canvas `make` builds, as an array sized while compiling.
template <Canvas (*make)()>
constexpr auto PackedImage() {
  // The canvas is built twice because a vector allocated during constant evaluation cannot outlive
  // it: the first pass keeps only the size, which the array type needs as a constant, and the
  // second supplies the bytes.
  constexpr std::size_t size = make().Packed().size();
  std::array<std::uint8_t, size> bytes{};
  const std::vector<std::uint8_t> packed = make().Packed();
  std::copy(packed.begin(), packed.end(), bytes.begin());
  return bytes;
}

constexpr ImageRect kFullScreen{1, 1, 25, 80};
// Bright white on blue, the base colour of the repeat, main and editor screens.
constexpr std::uint8_t kBlueDesk = 0x1F;

// ---------------------------------------------------------------- WaitScreen
constexpr PictureRow kWaitPicture[] = {
    {"╔═════════════════════════════╗"},
    {"║ Calculating, Please Wait....║"},
    {"╚═════════════════════════════╝"},
};

// The rectangle is top, left, bottom, right: 3 rows by 31 columns, the exact size of the picture.
// The box has one colour, so nothing is painted over it.
constexpr Canvas WaitCanvas() { return Canvas({13, 25, 15, 55}, 0x4E, kWaitPicture); }

// -------------------------------------------------------------- RepeatScreen
constexpr std::string_view kRepeatBlankRow =
    "║                                                                              ║";

// Counting the repeats, the start date falls on row 7, the end date on row 9 and the description
// field on row 19, the rows that kRepeatAreas paints. Adding or removing a row means moving those
// areas too.
constexpr PictureRow kRepeatPicture[] = {
    {"╔══════════════════════════════════════════════════════════════════════════════╗"},
    {"║                     Veltrano v.4.00 - Repeat Scheduling                      ║"},
    {"╠══════════════════════════════════════════════════════════════════════════════╣"},
    {kRepeatBlankRow, 3},
    {"║                                         Start Date:                          ║"},
    {kRepeatBlankRow},
    {"║                                           End Date:                          ║"},
    {kRepeatBlankRow},
    {"║                                          Frequency:                          ║"},
    {kRepeatBlankRow},
    {"║                                               Time:                          ║"},
    {kRepeatBlankRow, 4},
    {"║                           Appointment Description:                           ║"},
    {kRepeatBlankRow, 3},
    {"║                             F1/Start  F10/Cancel                             ║"},
    {kRepeatBlankRow},
    {"╚══════════════════════════════════════════════════════════════════════════════╝"},
    {"                                                                                "},
};

// 0x1E changes only the foreground and keeps the blue desk, while 0x0E and 0x0F also switch the
// background to black.
constexpr Area kRepeatAreas[] = {
    {{7, 55, 7, 62}, 0x1E},    // start-date field
    {{9, 55, 9, 62}, 0x1E},    // end-date field
    {{19, 7, 19, 73}, 0x0E},   // description field
    {{25, 1, 25, 80}, 0x0F},   // bottom line
};

constexpr Canvas RepeatCanvas() {
  // Legends are painted last, so they win over the areas. They set colours only, hence their rows
  // and columns must agree with where the picture puts the words.
  return Canvas(kFullScreen, kBlueDesk, kRepeatPicture).Painted(kRepeatAreas, legends::kRepeat);
}

// --------------------------------------------------------------- AboutScreen
constexpr std::string_view kAboutBlankRow =
    "║ ║ ║                                                                      ║ ║ ║";

// The repeats add up to 23 rows, with the texts on rows 4, 6, 8, 15, 16 and 18 to 20, as
// kAboutAreas expects.
constexpr PictureRow kAboutPicture[] = {
    {"╔══════════════════════════════════════════════════════════════════════════════╗"},
    {"║ ╔══════════════════════════════════════════════════════════════════════════╗ ║"},
    {"║ ║ ╔══════════════════════════════════════════════════════════════════════╗ ║ ║"},
    {"║ ║ ║                           V E L T R A N O                            ║ ║ ║"},
    {kAboutBlankRow},
    {"║ ║ ║                             Version 4.00                             ║ ║ ║"},
    {kAboutBlankRow},
    {"║ ║ ║           Copyright (c) 1994-2026 The Veltrano Developers            ║ ║ ║"},
    {kAboutBlankRow, 6},
    {"║ ║ ║                       The Veltrano Developers                        ║ ║ ║"},
    {"║ ║ ║                 Written for the 80 x 25 text screen                  ║ ║ ║"},
    {kAboutBlankRow},
    {"║ ║ ║              Questions and suggestions: see the README               ║ ║ ║"},
    {"║ ║ ║            Faults: please report the steps that show them            ║ ║ ║"},
    {"║ ║ ║            Thank you for keeping your days with Veltrano             ║ ║ ║"},
    {"║ ║ ╚══════════════════════════════════════════════════════════════════════╝ ║ ║"},
    {"║ ╚══════════════════════════════════════════════════════════════════════════╝ ║"},
    {"╚══════════════════════════════════════════════════════════════════════════════╝"},
};

constexpr std::uint8_t kAboutTitle = 0x4E;
constexpr std::uint8_t kAboutPublisher = 0x4B;

// The outer frame keeps the base colour. The text areas span columns 6 to 75, just inside the
// inner frame; a wider area would take a frame character for the start of the text and colour the
// blanks as well.
constexpr Area kAboutAreas[] = {
    {{2, 3, 22, 78}, 0x4E, Shape::Border},  // middle frame
    {{3, 5, 21, 76}, 0x4C, Shape::Border},  // inner frame
    {{4, 6, 4, 75}, kAboutTitle, Shape::Text},
    {{6, 6, 6, 75}, kAboutTitle, Shape::Text},
    {{8, 6, 8, 75}, kAboutPublisher, Shape::Text},
    {{15, 6, 15, 75}, kAboutPublisher, Shape::Text},
    {{16, 6, 16, 75}, kAboutPublisher, Shape::Text},
    {{18, 6, 18, 75}, kAboutPublisher, Shape::Text},
    {{19, 6, 19, 75}, kAboutPublisher, Shape::Text},
    {{20, 6, 20, 75}, kAboutPublisher, Shape::Text},
};

constexpr Canvas AboutCanvas() {
  return Canvas({1, 1, 23, 80}, 0x4F, kAboutPicture).Painted(kAboutAreas);
}

// ------------------------------------------------ MainScreen and EditorScreen
// The two share everything but the command legends and the scroll arrows.
constexpr PictureRow kDeskTop{"╔══════════════════════╦═══════════════════════════════════════════════════════╗"};
constexpr PictureRow kDeskTitle{"║                      ║                    Veltrano v.4.00                    ║"};
constexpr PictureRow kDeskUnderTitle{"║                      ╠═══════════════════════════════════════════════════════╣"};
constexpr PictureRow kDeskEmpty{"║                      ║                                                       ║"};
// The tens digits of the hour scale, each above its unit in the row that follows in both pictures:
// 1 over 0, 1 and 2 reads 10, 11, 12. The two rows must stay adjacent and aligned.
constexpr PictureRow kDeskHours{"║                      ║ Today        1 1 1                   1 1              ║"};
// The bars run under the hour scale at two cells an hour, one below the digit and one below the
// blank after it, ending at the last digit.
constexpr PictureRow kDeskGlance{"║                      ║ Glance |||||||||||||||||||||||||||||||||              ║"};
constexpr PictureRow kDeskSplit{"╠══════════════════════╩═══════════════════════════════════════════════════════╣"};
// Kept as text rather than a PictureRow because the two screens repeat it differently, 13 times on
// the main screen and 9 on the editor.
constexpr std::string_view kSlotRow = "║                                                                              ║";
constexpr PictureRow kDeskBottom{"╚══════════════════════════════════════════════════════════════════════════════╝"};
constexpr PictureRow kStatusLine{"Today's Date:                           Appt. Date:                             "};

// Order matters on row 25: the whole line first becomes 0x07, then the two captions are
// brightened. Splitting the line at column 40 makes each Text area find its own caption, and the
// blanks stay 0x07.
constexpr Area kDeskAreas[] = {
    {{11, 3, 23, 10}, 0x0E},   // time labels
    {{11, 12, 23, 78}, 0x0E},  // slot texts
    {{25, 1, 25, 80}, 0x07},
    {{25, 1, 25, 40}, 0x0F, Shape::Text},  // "Today's Date:"
    {{25, 41, 25, 80}, 0x0F, Shape::Text},  // "Appt. Date:"
};

// Ten rows stand above the slots, so the 13 slot rows are 11 to 23, the rows kDeskAreas colours.
constexpr PictureRow kMainPicture[] = {
    kDeskTop,
    kDeskTitle,
    kDeskUnderTitle,
    {"║                      ║ F1/Print  F2/Search  ←→/Chg Date    ↑↓/Chg Week       ║"},
    {"║                      ║ F3/Calc   F4/Delete  +-/Chg Month   Pg Up-Dn/Chg Year ║"},
    kDeskEmpty,
    kDeskHours,
    {"║                      ║  At A  7 8 9 0 1 2 1 2 3 4 5 6 7 8 9 0 1   F10/Quit   ║"},
    kDeskGlance,
    kDeskSplit,
    {kSlotRow, 13},
    kDeskBottom,
    kStatusLine,
};

constexpr Canvas MainCanvas() {
  return Canvas(kFullScreen, kBlueDesk, kMainPicture).Painted(kDeskAreas, legends::kMain);
}

// The slots again take rows 11 to 23, here as 2 + 9 + 2, which puts the arrows on rows 11, 12, 22
// and 23 of column 79.
constexpr PictureRow kEditorPicture[] = {
    kDeskTop,
    kDeskTitle,
    kDeskUnderTitle,
    {"║                      ║ F1/Print  F2/New Date  F3/Clear Date  F4/Calculator   ║"},
    {"║                      ║ F5/Cut    F6/Copy      F7/Paste       F8/Repeat Sch.  ║"},
    kDeskEmpty,
    kDeskHours,
    {"║                      ║  At A  7 8 9 0 1 2 1 2 3 4 5 6 7 8 9 0 1   F10/Save   ║"},
    kDeskGlance,
    kDeskSplit,
    {"║                                                                             ▲║"},
    {"║                                                                             ↑║"},
    {kSlotRow, 9},
    {"║                                                                             ↓║"},
    {"║                                                                             ▼║"},
    kDeskBottom,
    kStatusLine,
};

// Column 79 lies just past the slot texts, which end at 78, so these areas do not overlap them.
constexpr Area kScrollArrows[] = {
    {{11, 79, 12, 79}, 0x4E},
    {{22, 79, 23, 79}, 0x4E},
};

constexpr Canvas EditorCanvas() {
  return Canvas(kFullScreen, kBlueDesk, kEditorPicture).Painted(kDeskAreas, kScrollArrows, legends::kEditor);
}

// -------------------------------------------------------------- SearchScreen
constexpr PictureRow kSearchPicture[] = {
    {"╔══════════════════════════════════════════════╗"},
    {"║ Search for:                                  ║"},
    {"╚══════════════════════════════════════════════╝"},
};

// 32 cells, starting one blank after the "Search for:" caption.
constexpr Area kSearchField[] = {{{14, 31, 14, 62}, 0x07}};

constexpr Canvas SearchCanvas() {
  return Canvas({13, 17, 15, 64}, 0x4E, kSearchPicture).Painted(kSearchField);
}

// --------------------------------------------------------- PrintChoiceScreen
constexpr PictureRow kPrintChoicePicture[] = {
    {"╔═════════════════════╗"},
    {"║ [F]ull Schedule     ║"},
    {"║ [A]ppointments Only ║"},
    {"╚═════════════════════╝"},
};

// One rectangle covers "[F]" and "[A]", which stand one above the other in columns 31 to 33.
constexpr Area kChoiceKeys[] = {{{14, 31, 15, 33}, 0x5F}};

constexpr Canvas PrintChoiceCanvas() {
  return Canvas({13, 29, 16, 51}, 0x5E, kPrintChoicePicture).Painted(kChoiceKeys);
}

// ------------------------------------------------------------ ConverterScreen
// velconv's progress screen: its title line, and the field behind the name of
// the file being converted.
constexpr std::string_view kConverterBlankRow =
    "                                                                                ";

constexpr PictureRow kConverterPicture[] = {
    {" Veltrano v 4.00 Converter velconv.EXE                                          "},
    {kConverterBlankRow, 24},
};

// The field is 18 cells wide and keeps the cyan background of the screen, with black text instead
// of bright white.
constexpr Area kConverterAreas[] = {
    {{1, 1, 1, 80}, 0x4F},  // title line
    {{5, 5, 5, 22}, 0x30},  // behind the file name
};

constexpr Canvas ConverterCanvas() {
  return Canvas(kFullScreen, 0x3F, kConverterPicture).Painted(kConverterAreas);
}

// Declaring the arrays constexpr forces the drawing, its checks and the packing to run during the
// build. Each array has its own length, hence auto.
constexpr auto kWaitBytes = PackedImage<WaitCanvas>();
constexpr auto kRepeatBytes = PackedImage<RepeatCanvas>();
constexpr auto kAboutBytes = PackedImage<AboutCanvas>();
constexpr auto kMainBytes = PackedImage<MainCanvas>();
constexpr auto kEditorBytes = PackedImage<EditorCanvas>();
constexpr auto kSearchBytes = PackedImage<SearchCanvas>();
constexpr auto kPrintChoiceBytes = PackedImage<PrintChoiceCanvas>();
constexpr auto kConverterBytes = PackedImage<ConverterCanvas>();

}  // namespace

namespace images {
// constinit makes the build fail if an image would need initialising at run time, so the images
// are ready before any dynamic initialiser runs.
constinit const ScreenImage WaitScreen{kWaitBytes};
constinit const ScreenImage RepeatScreen{kRepeatBytes};
constinit const ScreenImage AboutScreen{kAboutBytes};
constinit const ScreenImage MainScreen{kMainBytes};
constinit const ScreenImage EditorScreen{kEditorBytes};
constinit const ScreenImage SearchScreen{kSearchBytes};
constinit const ScreenImage PrintChoiceScreen{kPrintChoiceBytes};
constinit const ScreenImage ConverterScreen{kConverterBytes};
}  // namespace images

}  // namespace veltrano
