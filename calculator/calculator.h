// The adding machine: a pop-up frame over whatever is on the screen, in which
// numbers are combined with a running total strictly from left to right, the
// total shown under every number like the strip of an adding machine, with an
// optional paper tape to the printer destination (F7).
// Invariant: when it returns, the cells under the frame and the cursor's
// position are as they were when it opened; only the cursor's shape is left as
// the last number entry gave it (a block after Ins), for the line editor.
#pragma once

#include <string>

#include "console/console.h"
#include "printer/printer_destination.h"

namespace veltrano {

struct CalculatorPlacement {
  int top = 5;
  int left = 30;
  int foreground = 15;
  int background = 4;
};

// Runs calculations until the user quits (Q after one, or Esc at any number).
// Tape lines go to `printerDestination`, which may not be a file of
// `dataDirectory`; a failed one is the device-fault screen, where [A]bort
// switches the tape off and the calculation goes on.
void RunCalculator(Console& console, const CalculatorPlacement& placement,
                   const std::string& printerDestination, const std::string& dataDirectory = ".",
                   PrintFormat format = PrintFormat::Raw);

}  // namespace veltrano
