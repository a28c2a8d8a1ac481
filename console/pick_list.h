// The scrolling pick list: shows a window of entries with the current one
// highlighted, moves with the cursor keys and the mouse, and returns any other
// key or click to the caller (1003 for a double click). The entries come from
// a source that is asked only for the ones on screen, so a list of any length
// costs the same per move.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/palette.h"

namespace veltrano {

// The entries of a list, numbered from 1; asked only for the ones drawn.
class PickEntries {
 public:
  virtual ~PickEntries() = default;
  virtual int Count() const = 0;
  virtual std::string Entry(int index) const = 0;  // 1..Count()
};

// Where the list sits, its colours, and where it opens. Entries are as wide as
// entry 1.
struct PickListOptions {
  int top = 1;  // the cell of the first slot
  int left = 1;
  int rowsPerColumn = 1;
  int columns = 1;
  int gap = 0;  // blank columns between two columns
  int normalAttribute = kPickListNormal;
  int highlightAttribute = kPickListHighlight;
  int current = 1;       // the entry highlighted first
  int firstVisible = 1;  // the window opens at the column start at or before it
};

// How the pick ended.
struct PickListResult {
  int key = 0;  // the key or click that ended it (1003 a double click)
  int current = 0;
  int firstVisible = 0;
  int row = 0;  // the click's cell for the clicks 1000..1002, else the list's top and left
  int col = 0;
};

PickListResult PickList(Console& console, const std::vector<std::string>& entries,
                        const PickListOptions& options);
PickListResult PickList(Console& console, const PickEntries& entries,
                        const PickListOptions& options);

}  // namespace veltrano
