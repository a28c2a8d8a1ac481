// How velcal draws for the reader in front of it: box characters in a UTF-8
// locale and ASCII in any other, colour only on a terminal and never with
// NO_COLOR set (to anything but the empty text) or TERM=dumb. The grids take a style, so
// that what they draw does not depend on where a test runs.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::velcal {

struct OutputStyle {
  bool unicode = false;
  bool colour = false;
};

// The style for `out`, from the locale (LC_CTYPE as set by the program) and the environment.
OutputStyle StyleFor(std::FILE* out);

// The pieces of a box: corners, joins and lines, by where they stand.
struct BoxGlyphs {
  std::string_view horizontal, vertical;
  std::string_view topLeft, topJoin, topRight;
  std::string_view leftJoin, cross, rightJoin;
  std::string_view bottomLeft, bottomJoin, bottomRight;
  std::string_view ellipsis;  // in place of the end of a text cut to fit
  std::string_view mark;      // a day that holds appointments
};
const BoxGlyphs& GlyphsFor(const OutputStyle& style);

// SGR attributes the grids use.
inline constexpr std::string_view kBold = "1";
inline constexpr std::string_view kReverse = "7";

// `text` in the attribute when the style has colour, else as it is.
std::string Painted(std::string_view text, std::string_view attribute, const OutputStyle& style);

// A horizontal rule over cells of `widths`: `left`, the cells' lines with
// `join` between them, `right`.
std::string Rule(const BoxGlyphs& box, std::string_view left, std::string_view join, std::string_view right,
                 const std::vector<int>& widths);

}  // namespace veltrano::velcal
