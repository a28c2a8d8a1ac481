// ncurses' mouse reports as the program's events: press and release bits of
// the three buttons (and the "clicked" reports curses folds a press and a
// release into) turned into the set of buttons down.
#pragma once

#include <curses.h>

#include "console/terminal.h"

namespace veltrano {

// Every press, release and click of the three buttons, and position reports.
mmask_t AllButtonReports();

// The buttons down after a report, and those a folded click pressed and let go.
struct ButtonChange {
  int down;
  int clicked;
};
ButtonChange ButtonsAfter(int buttons, mmask_t state);

// The event of `buttons` down at the report's cell (1-based).
InputEvent MouseEvent(int buttons, const MEVENT& report);

}  // namespace veltrano
