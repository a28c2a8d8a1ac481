// Console::Pump: the one place where terminal events enter the console's input
// state. A key joins the read-ahead queue; a mouse change replaces the button
// bits and the pointer cell, so `buttons` always holds what is down right now.
#include "console/console.h"

namespace veltrano {

bool Console::Pump(int timeoutTicks) {
  const std::optional<InputEvent> event = terminal.NextEvent(timeoutTicks);
  if (!event) return false;
  if (event->kind == InputEvent::Kind::Key) {
    typedKeys.push_back(event->key);
  } else {
    buttons = event->buttons;
    pointerRow = event->row;
    pointerCol = event->col;
  }
  return true;
}

}  // namespace veltrano
