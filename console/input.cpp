// The blocking waits and the mouse pointer's show/hide count, over Console.
// Invariants: every wait shows the model before it blocks and blocks inside
// the terminal (never a spinning poll); discarding type-ahead throws away keys
// only, so button changes that were waiting still reach the mouse state.
#include "console/input.h"

#include "console/button_clicks.h"

namespace veltrano {
namespace {

constexpr int kNoTimeLimit = -1;

// A press older than this with no release counts as released: a second and a
// little. No wait holds the keyboard for a release that never comes.
constexpr int kHeldPressTicks = 19;

std::uint64_t FrontKeySerial(const Console& console) {
  return console.keysQueued - console.typedKeys.size();
}

// Takes every event already waiting, without blocking, and drops the keys,
// except a key that ended a wait for a release (it was typed at a wait).
void DiscardTypeAhead(Console& console) {
  while (console.Pump(0)) {
  }
  const bool keepFront = console.keptKey && !console.typedKeys.empty() &&
                         FrontKeySerial(console) == *console.keptKey;
  console.keptKey.reset();
  if (!keepFront) {
    console.typedKeys.clear();
    return;
  }
  console.keysQueued -= console.typedKeys.size() - 1;  // the newest go: their serials come again
  console.typedKeys.resize(1);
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

// A release may never come (a terminal that reports presses only, a report
// lost on the way), so the wait has two more ends: a key, which stays queued
// for whoever reads next, and the press's age. Either way the press counts as
// released, so it is not taken again as a click.
void BlockUntilNoButtonDown(Console& console) {
  const std::uint64_t firstNewKey = console.keysQueued;
  while (console.buttons != 0) {
    if (!console.typedKeys.empty()) {
      if (console.keysQueued > firstNewKey) console.keptKey = firstNewKey;
      console.buttons = 0;
      return;
    }
    const int age = static_cast<int>(console.terminal.Ticks() - console.pressTick);
    if (age >= kHeldPressTicks) {
      console.buttons = 0;
      return;
    }
    console.Pump(kHeldPressTicks - age);
  }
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

KeyOrClick WaitKeyOrClick(Console& console) {
  DiscardTypeAhead(console);
  console.Refresh();
  if (!console.mousePresent) return {NextKey(console)};
  // A press still held from before must not be taken again.
  BlockUntilNoButtonDown(console);
  for (;;) {
    if (!console.typedKeys.empty()) return {TakeKey(console)};
    if (const int click = SingleButtonClick(console.buttons)) {
      return {click, console.pointerRow, console.pointerCol};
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

bool MouseReset(Console& console) {
  console.mousePresent = console.terminal.HasMouse();
  console.pointerHides = 1;
  return console.mousePresent;
}

}  // namespace veltrano
