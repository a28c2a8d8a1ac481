// The main screen: paints the current day (date texts, the first 13 lines, the
// glance bar, the calendar panel), waits for one key or click and acts on it.
// Both entries run the screen's loop and return only when the user quits, after
// this copy's marker is deleted and the screen is cleared.
#pragma once

#include "session/program_state.h"

namespace veltrano {

// Today again (from state.systemDate), the current day set to it, then the loop.
void RestartMainScreen(ProgramState& state);
// The loop from a repaint of the current day.
void RedisplayMainScreen(ProgramState& state);

// The key a click becomes on the main screen's labels and list area (any
// button); `key` itself when the cell is no label.
int MainScreenClickKey(int key, int row, int col);

}  // namespace veltrano
