// The calculator's waits. Unlike WaitKey they discard nothing typed ahead, and
// the printer wait watches the printer and the keyboard at once.
// Invariant: no wait spins; between two looks at the keyboard the program
// blocks inside the terminal: until the next event when only a key can end the
// wait, for at most one tick when the printer is watched as well.
#pragma once

#include <string>

#include "console/console.h"

namespace veltrano {

// The next key, typed ahead or not (a key read with PollKey, blocking between polls).
int NextTypedKey(Console& console);

// Waits until the printer at `destination` is ready (true) or a key is pressed
// (false; the key is used up).
bool WaitForPrinterOrKey(Console& console, const std::string& destination);

}  // namespace veltrano
