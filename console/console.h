// The console as the screens use it: the screen model, the backend, and the
// input state the waits share (keys read ahead, the mouse buttons and pointer,
// the pointer's show/hide count). Passed by reference to every screen.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/screen.h"
#include "console/terminal.h"

namespace veltrano {

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal(terminal) {}

  // Shows the model on the terminal.
  void Refresh() { terminal.Show(screen, unseenKeys); }
  // Takes at most one event from the terminal, waiting at most `timeoutTicks`
  // (negative: no limit): a key is queued in `typedKeys`, a mouse change updates
  // `buttons` and the pointer cell. False on time-out. A key that came while
  // the window was too small is held back (Esc passes only under EscQuits), and
  // a click then is no press: what it would do could not be seen.
  bool Pump(int timeoutTicks);

  Screen screen;
  Terminal& terminal;

  std::deque<int> typedKeys;
  // Keys ever queued: the front key's serial is keysQueued - typedKeys.size(),
  // whoever took the keys before it.
  std::uint64_t keysQueued = 0;
  // A key that ended a wait for a button's release was typed at a wait, not
  // ahead: the next discard of type-ahead keeps it (by its serial).
  std::optional<std::uint64_t> keptKey;
  bool mousePresent = false;  // MousePresent: set by MouseReset
  int pointerHides = 1;       // hidden while > 0 (driver counting rule)
  int buttons = 0;            // kButton* bits currently down
  std::uint32_t pressTick = 0;  // the tick of the last change that left a button down
  int pointerRow = 1;
  int pointerCol = 1;
  UnseenKeys unseenKeys = UnseenKeys::HeldBack;
};

// Lets Esc quit while the window is too small, for as long as it lives: for
// the one wait where leaving loses nothing typed (the main screen).
class EscQuitsWhileUnseen {
 public:
  explicit EscQuitsWhileUnseen(Console& console)
      : console_(console), before_(console.unseenKeys) {
    console.unseenKeys = UnseenKeys::EscQuits;
  }
  ~EscQuitsWhileUnseen() { console_.unseenKeys = before_; }
  EscQuitsWhileUnseen(const EscQuitsWhileUnseen&) = delete;
  EscQuitsWhileUnseen& operator=(const EscQuitsWhileUnseen&) = delete;

 private:
  Console& console_;
  UnseenKeys before_;
};

}  // namespace veltrano
