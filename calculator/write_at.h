// Placed text for the calculator's drawing: WriteAtCursor from a given cell.
// The cursor is moved there first; the calculator puts it back when it quits.
#pragma once

#include <string_view>

#include "console/screen.h"
#include "console/screen_primitives.h"

namespace veltrano {

inline void WriteAt(Screen& screen, int row, int col, std::string_view text, int attribute) {
  screen.Locate(row, col);
  WriteAtCursor(screen, text, attribute);
}

}  // namespace veltrano
