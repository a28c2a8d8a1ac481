// Display adapter classification: 7 (colour VGA) where the terminal shows
// colours, 1 (monochrome) where it does not. Found once per run.
#pragma once

#include "console/terminal.h"

namespace veltrano {

int DetectAdapter(Terminal& terminal);
// Start-up's reading of an adapter type: 1 monochrome, 0 colour.
bool AdapterIsMonochrome(int adapterType);

}  // namespace veltrano
