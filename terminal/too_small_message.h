// What a window under 80 x 25 shows instead of the screen.
#pragma once

#include <string>
#include <vector>

#include "console/terminal.h"

namespace veltrano {

// The text shown instead of the model on a window under 80 x 25, wrapped to
// the window's width between phrases, so that a size never breaks apart.
std::vector<std::string> TooSmallLines(int rows, int cols, UnseenKeys unseenKeys);

}  // namespace veltrano
