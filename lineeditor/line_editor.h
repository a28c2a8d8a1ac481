// The line editor: edits one fixed-width field in place (insert and overwrite,
// numeric filter, upper-casing, mouse positioning) and hands every key or click
// it does not handle back as an exit code.
#pragma once

#include <string>

#include "console/console.h"

namespace veltrano {

// Where the field sits and what it takes; the text's length is its width.
struct LineField {
  int row = 1;
  int col = 1;        // the field's first column
  int cursorCol = 1;  // where the cursor starts, kept inside the field
  bool numericOnly = false;
  bool upperCase = false;
};

// How the edit ended.
struct LineEditResult {
  int key = 0;  // the key or click (1000..1002) that ended it; 0 when the text was empty
  int row = 0;  // the clicked cell for the clicks 1000..1002, else the field's start
  int col = 0;
  int cursorCol = 0;  // where the cursor stood at the end
};

// `text` in/out.
LineEditResult EditLine(Console& console, std::string& text, const LineField& where);

}  // namespace veltrano
