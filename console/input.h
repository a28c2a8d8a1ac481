// The blocking waits and the mouse operations, written once over Console.
// A wait shows the model before it blocks; nothing spins.
#pragma once

#include "console/console.h"

namespace veltrano {

// Discards type-ahead, then returns the next key.
int WaitKey(Console& console);
// The next waiting key, taken; 0 when none. Never waits, discards nothing.
// A caller that polls over and over must block between polls (Console::Pump
// with a time limit of a tick or so), or its loop spins the processor.
int PollKey(Console& console);
// A key, or a press of exactly one button and the cell it was on.
struct KeyOrClick {
  int code = 0;  // the key, or 1000/1001/1002 for the left/right/middle button
  int row = 0;   // the pointer's cell for a click; 0 for a key
  int col = 0;
};

// Discards type-ahead, then waits for a key or a click. A press held from
// before is first waited out as WaitMouseRelease waits.
KeyOrClick WaitKeyOrClick(Console& console);
// Returns when no button is down (at once without a mouse), or when a key is
// typed (it stays queued, and the next discard of type-ahead keeps it), or
// when the press is a second old: a press whose release never comes counts as
// released then.
void WaitMouseRelease(Console& console);
void MouseShow(Console& console);
void MouseHide(Console& console);
// Sets MousePresent and hides the pointer; true when a mouse is present.
bool MouseReset(Console& console);

}  // namespace veltrano
