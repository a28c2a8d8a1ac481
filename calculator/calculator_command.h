// The calculator as the main screen (F3) and the day editor (F4) open it,
// through ProgramState::sub.calculator: the thin step from the program-wide
// state to what the calculator needs (the console, the printer destination).
#pragma once

#include "session/program_state.h"

namespace veltrano {

void OpenCalculator(ProgramState& state, int top, int left, int foreground, int background);

}  // namespace veltrano
