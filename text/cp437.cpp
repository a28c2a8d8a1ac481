// The CP437 tables, written as rows of 16 so that a row can be read against a
// code chart. Invariant: each table has exactly 256 entries, so lookups by byte
// can never run past the end (the static_asserts keep it so).
#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace veltrano {
namespace {

// Byte 0 and byte 255 (no-break space) are shown as plain blanks.
constexpr std::u32string_view kGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";
static_assert(kGlyphs.size() == 256);

// Plain ASCII look-alikes, for a locale that cannot show the glyphs.
constexpr std::string_view kAscii =
    " oo*****#oomfdd*"
    "><|!PS_|^v><L-AV"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++##[]#"
    "aBGpSsmtFTOd8fen"
    "=+><()/=o..vn2# ";
static_assert(kAscii.size() == 256);

// VT100 alternate character set letters; a blank marks a byte with no such
// glyph. Double lines are drawn single: the set has no double lines. Glyphs
// that share one letter of the set with a glyph of another meaning stay out
// of it and show as ASCII: the half blocks ("[" and "]" beside the full block,
// for the glance bar) and the triangles ("A" and "V" beside the arrows' "^" and
// "v", for the editor's scroll marks: page and line stay told apart).
constexpr std::string_view kAcs =
    "    `           "
    "        -.+,    "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "            }   "
    "                "
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl00  0"
    "   {            "
    " gzy    f~~   ~ ";
static_assert(kAcs.size() == 256);

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

char Cp437AcsLetter(std::uint8_t byte) { return kAcs[byte] == ' ' ? 0 : kAcs[byte]; }

char Cp437AsciiFallback(std::uint8_t byte) { return kAscii[byte]; }

std::optional<std::uint8_t> Cp437FromUnicode(char32_t character) {
  if (character >= 32 && character <= 126) return static_cast<std::uint8_t>(character);
  if (character == U'\u00A0') return std::uint8_t{255};
  const auto high = kGlyphs.substr(128, 127);  // 255 is a blank: not a glyph to match
  const auto found = std::find(high.begin(), high.end(), character);
  if (found == high.end()) return std::nullopt;
  return static_cast<std::uint8_t>(128 + (found - high.begin()));
}

}  // namespace veltrano
