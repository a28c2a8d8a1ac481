// The blocking waits and the mouse pointer's show/hide count, over Console.
// Invariants: every wait shows the model before it blocks and blocks inside
// the terminal (never a spinning poll); discarding type-ahead throws away keys
// only, so button changes that were waiting still reach the mouse state.
#include "console/input.h"

#include "console/button_clicks.h"

namespace veltrano {
namespace {

constexpr int kNoTimeLimit = -1;

// Takes every event already waiting, without blocking, and drops the keys.
void DiscardTypeAhead(Console& console) {
  while (console.Pump(0)) {
  }
  console.typedKeys.clear();
}

int TakeKey(Console& console) {
  const int key = console.typedKeys.front();
  console.typedKeys.pop_front();
  return key;
}

int NextKey(Console& console) {
  while (console.typedKeys.empty()) console.Pump(kNoTimeLimit);
  return TakeKey(console);
}

// Keys that arrive meanwhile stay queued for whoever reads next.
void BlockUntilNoButtonDown(Console& console) {
  while (console.buttons != 0) console.Pump(kNoTimeLimit);
}

}  // namespace

int WaitKey(Console& console) {
  DiscardTypeAhead(console);
  console.Refresh();
  return NextKey(console);
}

// Shows the model too: its callers draw between polls and wait nowhere else.
int PollKey(Console& console) {
  console.Refresh();
  while (console.typedKeys.empty() && console.Pump(0)) {
  }
  return console.typedKeys.empty() ? 0 : TakeKey(console);
}

int WaitKeyOrClick(Console& console, int& row, int& col) {
  DiscardTypeAhead(console);
  console.Refresh();
  if (!console.mousePresent) return NextKey(console);
  // A press still held from before must not be taken again.
  BlockUntilNoButtonDown(console);
  for (;;) {
    if (!console.typedKeys.empty()) return TakeKey(console);
    if (const int click = SingleButtonClick(console.buttons)) {
      row = console.pointerRow;
      col = console.pointerCol;
      return click;
    }
    console.Pump(kNoTimeLimit);
  }
}

void WaitMouseRelease(Console& console) {
  if (!console.mousePresent || console.buttons == 0) return;
  console.Refresh();
  BlockUntilNoButtonDown(console);
}

void MouseShow(Console& console) {
  if (console.mousePresent && console.pointerHides > 0) --console.pointerHides;
}

void MouseHide(Console& console) {
  if (console.mousePresent) ++console.pointerHides;
}

void MouseReset(Console& console, int& result) {
  console.mousePresent = console.terminal.HasMouse();
  console.pointerHides = 1;
  result = console.mousePresent ? -1 : 0;
}

}  // namespace veltrano
