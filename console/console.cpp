// Console::Pump: the one place where terminal events enter the console's input
// state. A key joins the read-ahead queue; a mouse change replaces the button
// bits and the pointer cell, so `buttons` always holds what is down right now.
// Nothing that came while the window was too small acts, except Esc where the
// wait allows it, so no screen built on the waits can lose typing unseen.
#include "console/console.h"

#include "console/key_codes.h"

namespace veltrano {

namespace {

bool PassesUnseen(const InputEvent& event, UnseenKeys unseenKeys) {
  return event.kind == InputEvent::Kind::Key && event.key == kKeyEsc &&
         unseenKeys == UnseenKeys::EscQuits;
}

}  // namespace

bool Console::Pump(int timeoutTicks) {
  std::optional<InputEvent> event = terminal.NextEvent(timeoutTicks);
  if (!event) return false;
  if (event->unseen && !PassesUnseen(*event, unseenKeys)) {
    if (event->kind == InputEvent::Kind::Key) return true;
    event->buttons = 0;  // lets go of any press seen before, and starts none
  }
  if (event->kind == InputEvent::Kind::Key) {
    typedKeys.push_back(event->key);
    ++keysQueued;
  } else {
    if (event->buttons != 0 && event->buttons != buttons) pressTick = terminal.Ticks();
    buttons = event->buttons;
    pointerRow = event->row;
    pointerCol = event->col;
  }
  return true;
}

}  // namespace veltrano
