// Repeat scheduling, entered from the day editor's F8: one full screen on which
// the user picks a frequency, a quarter hour, a start and an end date and types
// the appointment text, then starts the expansion or cancels.
// Invariant: every way out puts the whole screen back as it was on entry; only
// F1 in the confirmation writes to vl.dat.
#pragma once

#include "session/program_state.h"

namespace veltrano {

// The caller deletes its marker afterwards and rebuilds the main screen.
void RunRepeatScheduling(RepeatFields repeat);

}  // namespace veltrano
