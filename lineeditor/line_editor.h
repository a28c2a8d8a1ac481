// The line editor: edits one fixed-width field in place (insert and overwrite,
// numeric filter, upper-casing, mouse positioning) and hands every key or click
// it does not handle back as an exit code.
#pragma once

#include <string>

#include "console/console.h"

namespace veltrano {

// `text` in/out (its length is the field width); `row`, `col` in/out (set to
// the clicked cell for exits 1000..1002); `cursorCol` in/out.
void EditLine(Console& console, std::string& text, int& exitCode, int& row, int& col,
              int numericOnly, int upperCase, int& cursorCol);

}  // namespace veltrano
