// F1 on the main screen and in the day editor: the choice box ([F]ull Schedule
// or [A]ppointments Only) and the current day's report on the printer
// destination (--printer=DEST: a path or a command). The caller repaints its own screen afterwards.
// Invariant: what is printed is the day as vl.dat holds it at this moment (the
// editor saves just before); a day without a record prints blank, reading nothing.
#pragma once

#include "session/program_state.h"

namespace veltrano {

void PrintSchedule(PrintFields printing);

}  // namespace veltrano
