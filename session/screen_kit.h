// What the main screen, the day editor and the screens over them paint the
// same way: the calendar panel of the current day's month, the date texts of
// row 25, the screen images' presentation, and the calculator run over the
// whole screen.
#pragma once

#include "session/program_state.h"

namespace veltrano {

// Fills the calendar box (rows 2-9, columns 2-23) and draws the current day's
// month there with the panel settings; the main screen and the day editor share it.
void PaintCurrentMonth(ProgramState& state);

// Row 25: today's date text at column 15, the appointment date text at 53 (its
// 28 cells blanked first), both yellow on black.
void PaintDateTexts(ProgramState& state);

// F3 on the main screen, F4 in the editor: the calculator over a saved copy of
// the whole screen, which is put back afterwards. False when there is none.
bool RunCalculatorOverScreen(ProgramState& state);

// The screen images' presentation mode for a DisplayMode (0 colour, 1 monochrome).
int PresentationFor(int displayMode);

}  // namespace veltrano
