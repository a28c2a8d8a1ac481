// The scrolling pick list: shows a window of entries with the current one
// highlighted, moves with the cursor keys and the mouse, and returns any other
// key or click to the caller (1003 for a double click). The entries come from
// a source that is asked only for the ones on screen, so a list of any length
// costs the same per move.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

namespace veltrano {

// The entries of a list, numbered from 1; asked only for the ones drawn.
class PickEntries {
 public:
  virtual ~PickEntries() = default;
  virtual int Count() const = 0;
  virtual std::string Entry(int index) const = 0;  // 1..Count()
};

// Entries are as wide as entry 1. `current` and `firstVisible` are in/out; for
// the clicks 1000..1002, `top` and `left` are overwritten with the click's cell.
void PickList(Console& console, const std::vector<std::string>& entries, int& current,
              int& firstVisible, int& key, int normalAttribute, int highlightAttribute,
              int rowsPerColumn, int columns, int gap, int& top, int& left);
void PickList(Console& console, const PickEntries& entries, int& current, int& firstVisible,
              int& key, int normalAttribute, int highlightAttribute, int rowsPerColumn,
              int columns, int gap, int& top, int& left);

}  // namespace veltrano
