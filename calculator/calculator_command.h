// The calculator as the main screen (F3) and the day editor (F4) open it,
// through the session's calculator command: the thin step from the fields it is
// handed to what the calculator needs (the console, the printer destination).
#pragma once

#include "session/program_state.h"

namespace veltrano {

void OpenCalculator(CalculatorFields calculator, int top, int left, int foreground, int background);

}  // namespace veltrano
