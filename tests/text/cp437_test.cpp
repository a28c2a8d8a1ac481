// The CP437 tables: the glyphs the screens are drawn with, the fallbacks for
// a locale without UTF-8, and typed characters back to CP437.
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>
#include <vector>

namespace veltrano {
namespace {

struct GlyphRow {
  int byte;
  char32_t glyph;
  char acs;
  char ascii;
};

TEST(Cp437, TheGlyphsTheImagesAndScreensUse) {
  const GlyphRow rows[] = {
      {0, U' ', 0, ' '},     {1, U'☺', 0, 'o'},     {7, U'•', 0, '*'},
      {24, U'↑', '-', '^'},  {25, U'↓', '.', 'v'},  {26, U'→', '+', '>'},
      {27, U'←', ',', '<'},  {30, U'▲', 0, 'A'},    {31, U'▼', 0, 'V'},
      {65, U'A', 0, 'A'},    {127, U'⌂', 0, '^'},   {130, U'é', 0, 'e'},
      {179, U'│', 'x', '|'}, {186, U'║', 'x', '|'}, {187, U'╗', 'k', '+'},
      {188, U'╝', 'j', '+'}, {196, U'─', 'q', '-'}, {200, U'╚', 'm', '+'},
      {201, U'╔', 'l', '+'}, {202, U'╩', 'v', '+'}, {203, U'╦', 'w', '+'},
      {204, U'╠', 't', '+'}, {185, U'╣', 'u', '+'}, {205, U'═', 'q', '='},
      {206, U'╬', 'n', '+'}, {219, U'█', '0', '#'}, {221, U'▌', 0, '['},
      {222, U'▐', 0, ']'},   {176, U'░', 'a', '#'}, {248, U'°', 'f', 'o'},
      {255, U' ', 0, ' '},
  };
  for (const GlyphRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "byte " << row.byte);
    const auto byte = static_cast<std::uint8_t>(row.byte);
    EXPECT_EQ(Cp437ToUnicode(byte), row.glyph);
    EXPECT_EQ(Cp437AcsLetter(byte), row.acs);
    EXPECT_EQ(Cp437AsciiFallback(byte), row.ascii);
  }
}

// No byte may reach the terminal as a control, and every glyph but the two
// blanks is distinct, so that each stays distinguishable on screen.
TEST(Cp437, EveryByteShowsAsAPrintableDistinctCharacter) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 255; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte " << byte);
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_GE(glyph, U' ');
    EXPECT_NE(glyph, U'\x7F');
    EXPECT_TRUE(seen.insert(glyph).second);
    const char ascii = Cp437AsciiFallback(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(ascii >= 32 && ascii < 127);
  }
}

// What curses shows for a line-drawing letter on a terminal whose entry lacks
// it (xterm-256color has no arrows): its own ASCII stand-in.
char CursesAcsStandIn(char acs) {
  const std::pair<char, char> standIns[] = {{'-', '^'}, {'.', 'v'}, {'+', '>'}, {',', '<'}};
  for (const auto& [letter, ascii] : standIns) {
    if (letter == acs) return ascii;
  }
  return 0;
}

// Every look a byte may take without UTF-8: its line-drawing glyph, curses'
// stand-in for it, or the program's own ASCII stand-in.
std::set<std::string> PossibleLooks(std::uint8_t byte) {
  const char acs = Cp437AcsLetter(byte);
  if (acs == 0) return {std::string(1, Cp437AsciiFallback(byte))};
  std::set<std::string> looks{std::string("ACS ") + acs};
  if (const char standIn = CursesAcsStandIn(acs)) looks.insert(std::string(1, standIn));
  return looks;
}

// Where the locale cannot show the glyphs, marks that mean different things
// on one screen must still look different: the glance bar's plain mark and its
// full, left-half and right-half blocks; the editor's four scroll marks, on a
// terminal with line-drawing arrows and on one without.
TEST(Cp437, MarksOfDifferentMeaningStayApartWithoutUtf8) {
  const std::vector<std::vector<std::uint8_t>> groups = {{'|', 219, 221, 222}, {30, 24, 25, 31}};
  for (const std::vector<std::uint8_t>& group : groups) {
    std::set<std::string> shown;
    for (const std::uint8_t byte : group) {
      for (const std::string& look : PossibleLooks(byte)) {
        EXPECT_TRUE(shown.insert(look).second) << "byte " << int{byte} << " may look like another mark: " << look;
      }
    }
  }
}

TEST(Cp437, TypedGlyphsMapBackToTheirBytes) {
  for (int byte = 128; byte < 255; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte " << byte);
    EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(Cp437FromUnicode(U'x'), 'x');
  EXPECT_EQ(Cp437FromUnicode(U'\r'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'▲'), std::nullopt);  // the glyph of control 30
  EXPECT_EQ(Cp437FromUnicode(U'€'), std::nullopt);
}

}  // namespace
}  // namespace veltrano
