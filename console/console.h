// The console as the screens use it: the screen model, the backend, and the
// input state the waits share (keys read ahead, the mouse buttons and pointer,
// the pointer's show/hide count). Passed by reference to every screen.
#pragma once

#include <deque>

#include "console/screen.h"
#include "console/terminal.h"

namespace veltrano {

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal(terminal) {}

  // Shows the model on the terminal.
  void Refresh() { terminal.Show(screen); }
  // Takes at most one event from the terminal, waiting at most `timeoutTicks`
  // (negative: no limit): a key is queued in `typedKeys`, a mouse change updates
  // `buttons` and the pointer cell. False on time-out.
  bool Pump(int timeoutTicks);

  Screen screen;
  Terminal& terminal;

  std::deque<int> typedKeys;
  bool mousePresent = false;  // MousePresent: set by MouseReset
  int pointerHides = 1;       // hidden while > 0 (driver counting rule)
  int buttons = 0;            // kButton* bits currently down
  int pointerRow = 1;
  int pointerCol = 1;
};

}  // namespace veltrano
