// Output styles: the locale's code set decides the glyphs, the stream,
// NO_COLOR and TERM decide colour.
#include "velcal/output_style.h"

#include <langinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace veltrano::velcal {
namespace {

// Derives an OutputStyle from one stream and the environment, which callers then hand to GlyphsFor
// and Painted. Rule only strings together the pieces it is given. Both tables are filled by
// position, so their order must follow the fields of BoxGlyphs.
constexpr BoxGlyphs kUnicodeBox{"─", "│", "┌", "┬", "┐", "├", "┼", "┤", "└", "┴", "┘", "…", "●"};
constexpr BoxGlyphs kAsciiBox{"-", "|", "+", "+", "+", "+", "+", "+", "+", "+", "+", "~", "*"};

}  // namespace

OutputStyle StyleFor(std::FILE* out) {
  OutputStyle style;
  const char* codeset = ::nl_langinfo(CODESET);
  style.unicode = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  const char* noColour = std::getenv("NO_COLOR");
  // TERM=dumb (an editor's shell buffer) would show the escapes as text.
  const char* term = std::getenv("TERM");
  // An unset TERM does not rule colour out, and an empty NO_COLOR counts as unset.
  style.colour = ::isatty(::fileno(out)) == 1 && (noColour == nullptr || *noColour == '\0') &&
                 (term == nullptr || std::strcmp(term, "dumb") != 0);
  return style;
}

const BoxGlyphs& GlyphsFor(const OutputStyle& style) { return style.unicode ? kUnicodeBox : kAsciiBox; }

std::string Painted(std::string_view text, std::string_view attribute, const OutputStyle& style) {
  if (!style.colour) return std::string(text);
  std::string painted = "\x1b[";
  painted.append(attribute).append("m").append(text).append("\x1b[0m");
  return painted;
}

std::string Rule(const BoxGlyphs& box, std::string_view left, std::string_view join, std::string_view right,
                 const std::vector<int>& widths) {
  std::string rule(left);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) rule.append(join);
    // Whole strings are appended because the Unicode line takes three bytes. Widths {2, 1} give
    // left, two lines, join, one line, right.
    for (int n = 0; n < widths[i]; ++n) rule.append(box.horizontal);
  }
  return rule.append(right);
}

}  // namespace veltrano::velcal
