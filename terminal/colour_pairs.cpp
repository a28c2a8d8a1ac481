// Colour pairs fixed at start; a cell's rendition from its attribute byte.
#include "terminal/colour_pairs.h"

#include <array>

namespace veltrano {
namespace {

// DOS 1 is blue and 4 red; ANSI has them the other way round (3 and 6 likewise).
constexpr std::array<short, 8> kAnsiForDos{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

int Foreground(std::uint8_t attr) { return attr & 0x0F; }
int Background(std::uint8_t attr) { return (attr >> 4) & 0x07; }
bool Blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

int ForegroundCount(ColourDepth depth) { return depth == ColourDepth::Sixteen ? 16 : 8; }

// One pair per foreground and background. The numbering is turned so that
// pair 0, which curses also uses for blanks of its own, is DOS light grey on
// black; so the whole set fits into the 64 pairs of an 8-colour terminal.
constexpr int kPairZeroForeground = 7;

short PairNumber(ColourDepth depth, int fg, int bg) {
  const int foregrounds = ForegroundCount(depth);
  const int count = foregrounds * 8;
  const int index = (fg % foregrounds) + foregrounds * bg;
  return static_cast<short>((index - kPairZeroForeground + count) % count);
}

short AnsiColour(int dosColour) {
  return static_cast<short>(kAnsiForDos[dosColour & 7] + (dosColour & 8));
}

}  // namespace

ColourDepth ChooseColourDepth() {
  if (!has_colors() || start_color() == ERR) return ColourDepth::Monochrome;
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) return ColourDepth::Sixteen;
  if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) return ColourDepth::Eight;
  return ColourDepth::Monochrome;
}

void InitColourPairs(ColourDepth depth) {
  assume_default_colors(AnsiColour(kPairZeroForeground), AnsiColour(0));
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < ForegroundCount(depth); ++fg) {
      const short pair = PairNumber(depth, fg, bg);
      if (pair != 0) init_pair(pair, AnsiColour(fg), AnsiColour(bg));
    }
  }
}

Rendition RenditionFor(ColourDepth depth, std::uint8_t attr) {
  Rendition rendition;
  if (Blinks(attr)) rendition.attrs |= A_BLINK;
  if (depth == ColourDepth::Monochrome) {
    if (Background(attr) != 0) rendition.attrs |= A_REVERSE;
    if (Foreground(attr) & 8) rendition.attrs |= A_BOLD;
    return rendition;
  }
  if (depth == ColourDepth::Eight && (Foreground(attr) & 8)) rendition.attrs |= A_BOLD;
  rendition.pair = PairNumber(depth, Foreground(attr), Background(attr));
  return rendition;
}

}  // namespace veltrano
