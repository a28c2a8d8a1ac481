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
// Discards type-ahead; returns a key, or 1000/1001/1002 for a press of exactly the
// left/right/middle button (row and col set to the pointer's cell; unchanged for a key).
// A press held from before is first waited out as WaitMouseRelease waits.
int WaitKeyOrClick(Console& console, int& row, int& col);
// Returns when no button is down (at once without a mouse), or when a key is
// typed (it stays queued, and the next discard of type-ahead keeps it), or
// when the press is a second old: a press whose release never comes counts as
// released then.
void WaitMouseRelease(Console& console);
void MouseShow(Console& console);
void MouseHide(Console& console);
// -1 in `result` when a mouse is present, else 0; sets MousePresent, hides the pointer.
void MouseReset(Console& console, int& result);

}  // namespace veltrano
