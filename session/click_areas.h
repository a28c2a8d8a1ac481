// Click areas: rectangles of screen cells that a click turns into a key. A
// screen's table is its image's command legends (console/screen_legends.h,
// the same table that paints them) and the screen's other areas after them.
// Invariant: a key press (row and column 0) never falls inside an area.
#pragma once

#include <span>

#include "console/screen_legends.h"

namespace veltrano {

struct ClickArea {
  int firstRow, lastRow, firstCol, lastCol;
  int key;

  constexpr bool Holds(int row, int col) const {
    return row >= firstRow && row <= lastRow && col >= firstCol && col <= lastCol;
  }
};

// The screen cells of one click of a legend.
constexpr ClickArea AreaOf(const Legend& legend, const LegendClick& click) {
  return {legend.row, legend.row, legend.col + click.first, legend.col + click.last, click.key};
}

struct ClickTable {
  std::span<const Legend> legends;
  std::span<const ClickArea> areas = {};
};

// The key of the first area holding (row, col), legends first; `key` itself
// when none does.
int KeyForClick(const ClickTable& table, int key, int row, int col);

}  // namespace veltrano
