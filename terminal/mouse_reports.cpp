// The three buttons' bits in one table.
#include "terminal/mouse_reports.h"

#include <array>

namespace veltrano {
namespace {

// Even without click resolution, curses folds a press and a release that it
// reads together into one "clicked" report; such a report stands for both.
struct MouseButtonBits {
  mmask_t pressed;
  mmask_t released;
  mmask_t clicked;  // single, double and triple
  int button;
};
constexpr std::array<MouseButtonBits, 3> kMouseButtons{{
    {BUTTON1_PRESSED, BUTTON1_RELEASED,
     BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED, kButtonLeft},
    {BUTTON2_PRESSED, BUTTON2_RELEASED,
     BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED, kButtonMiddle},
    {BUTTON3_PRESSED, BUTTON3_RELEASED,
     BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED, kButtonRight},
}};

}  // namespace

// Position reports too: curses reads a press of a button it holds down (its
// release lost, or never sent) as one, and would drop it otherwise.
mmask_t AllButtonReports() {
  mmask_t mask = REPORT_MOUSE_POSITION;
  for (const MouseButtonBits& bits : kMouseButtons) mask |= bits.pressed | bits.released | bits.clicked;
  return mask;
}

ButtonChange ButtonsAfter(int buttons, mmask_t state) {
  ButtonChange change{buttons, 0};
  for (const MouseButtonBits& bits : kMouseButtons) {
    if (state & bits.pressed) change.down |= bits.button;
    if (state & bits.released) change.down &= ~bits.button;
    if (state & bits.clicked) change.clicked |= bits.button;
  }
  return change;
}

InputEvent MouseEvent(int buttons, const MEVENT& report) {
  InputEvent event;
  event.kind = InputEvent::Kind::Mouse;
  event.buttons = buttons;
  event.row = report.y + 1;
  event.col = report.x + 1;
  return event;
}

}  // namespace veltrano
