// The scrolling pick list: shows a window of entries with the current one
// highlighted, moves with the cursor keys and the mouse, and returns any other
// key or click to the caller (1003 for a double click).
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

namespace veltrano {

// Entries are as wide as entry 1. `current` and `firstVisible` are in/out; for
// the clicks 1000..1002, `top` and `left` are overwritten with the click's cell.
void PickList(Console& console, const std::vector<std::string>& entries, int& current,
              int& firstVisible, int& key, int normalAttribute, int highlightAttribute,
              int rowsPerColumn, int columns, int gap, int& top, int& left);

}  // namespace veltrano
