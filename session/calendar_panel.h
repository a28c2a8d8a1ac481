// The month calendar panel: header with the month's full name and the year,
// weekday initials and up to six week rows, the given day highlighted. It only
// changes cells; the caller clears the panel area first.
#pragma once

#include "console/screen.h"

namespace veltrano {

// showFlag 1 draws (keeping a save-under copy of the 12 x 24 cells it covers);
// 0 puts the last copy back. The cursor stays where it was.
void DrawCalendar(Screen& screen, int month, int day, int year, int topRow, int leftColumn,
                  int padColour, int textColour, int showFlag);

// The highlight colour for a text colour: foreground and background swapped, no blink.
int CalendarHighlight(int textColour);

}  // namespace veltrano
