// Click areas: rectangles of screen cells that a click turns into a key, as
// one table per screen. Shared by the main screen and the screens built on it.
// Invariant: a key press (row and column 0) never falls inside an area.
#pragma once

#include <span>

namespace veltrano {

struct ClickArea {
  int firstRow, lastRow, firstCol, lastCol;
  int key;
};

// The key of the first area holding (row, col); `key` itself when none does.
int KeyForClick(std::span<const ClickArea> areas, int key, int row, int col);

}  // namespace veltrano
