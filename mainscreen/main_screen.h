// The main screen: paints the current day (date texts, the first 13 lines, the
// glance bar, the calendar panel), waits for one key or click and acts on it.
// Both entries run the screen's loop and return only when the user quits, after
// this copy's marker is deleted and the screen is cleared.
#pragma once

#include "mainscreen/program_state.h"

namespace veltrano {

// Today again (from state.systemDate), the current day set to it, then the loop.
void RestartMainScreen(ProgramState& state);
// The loop from a repaint of the current day.
void RedisplayMainScreen(ProgramState& state);

// The key a click becomes on the main screen's labels and list area (any
// button); `key` itself when the cell is no label.
int MainScreenClickKey(int key, int row, int col);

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
