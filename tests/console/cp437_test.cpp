// The CP437 tables: the glyphs the screens are drawn with, the fallbacks for
// a locale without UTF-8, and typed characters back to CP437.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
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
      {27, U'←', ',', '<'},  {30, U'▲', 0, '^'},    {31, U'▼', 0, 'v'},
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

// Where the locale cannot show the glyphs, marks that mean different things
// on one screen must still look different: the glance bar's plain mark and its
// full, left-half and right-half blocks; the editor's four scroll marks.
TEST(Cp437, MarksOfDifferentMeaningStayApartWithoutUtf8) {
  const std::vector<std::vector<std::uint8_t>> groups = {{'|', 219, 221, 222}, {30, 24, 25, 31}};
  for (const std::vector<std::uint8_t>& group : groups) {
    std::set<std::string> shown;
    for (const std::uint8_t byte : group) {
      const char acs = Cp437AcsLetter(byte);
      const std::string look = acs != 0 ? std::string("ACS ") + acs : std::string(1, Cp437AsciiFallback(byte));
      EXPECT_TRUE(shown.insert(look).second) << "byte " << int{byte} << " looks like another mark: " << look;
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
