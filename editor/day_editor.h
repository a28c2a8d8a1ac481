// The day editor: a day's 65 lines on five pages, edited line by line, saved
// through the locked read-modify-write of the day. Every way out deletes this
// copy's marker; it returns to the main screen, which reads the day afresh.
#pragma once

#include "session/program_state.h"

namespace veltrano {

// Entered after the main screen has created the day's marker.
void RunDayEditor(ProgramState& state);

}  // namespace veltrano
