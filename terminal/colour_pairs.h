// The DOS attribute's colours on a curses terminal: DOS order turned into ANSI
// order (DOS 1 is blue and 4 red, ANSI the other way round), one colour pair
// per foreground and background set up once at start, bright foregrounds as
// bold where only 8 colours exist, reverse and bold on a monochrome terminal.
#pragma once

#include <curses.h>

#include <cstdint>

namespace veltrano {

enum class ColourDepth { Monochrome, Eight, Sixteen };

// What the terminal offers; starts curses' colours where there are any.
ColourDepth ChooseColourDepth();
// One pair per foreground and background for `depth`.
void InitColourPairs(ColourDepth depth);

struct Rendition {
  attr_t attrs = A_NORMAL;
  short pair = 0;
};

// How a cell of DOS attribute `attr` is drawn.
Rendition RenditionFor(ColourDepth depth, std::uint8_t attr);

}  // namespace veltrano
