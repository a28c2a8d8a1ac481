// The shared painting and the calculator over the screen: the same cells from
// whichever screen asks.
#include "session/screen_kit.h"

#include "console/palette.h"
#include "console/screen.h"
#include "console/screen_images.h"
#include "console/screen_primitives.h"
#include "session/calendar_panel.h"

namespace veltrano {

void PaintCurrentMonth(ProgramState& state) {
  const CalendarSettings& panel = state.calendar;
  // DrawCalendar writes only the month's own cells, so without this fill the days of a longer
  // month would stay behind a shorter one. The save-under copy it then takes holds the blanked
  // box.
  FillRect(state.console.screen, {2, 2, 9, 23}, panel.padColour, ' ');
  DrawCalendar(state.console.screen, state.month, state.day, state.year, panel.topRow,
               panel.leftColumn, panel.padColour, panel.textColour, panel.showFlag);
}

void PaintDateTexts(ProgramState& state) {
  Screen& screen = state.console.screen;
  screen.SetColour(kLineForeground, kLineBackground);
  screen.Locate(25, 15);
  screen.Print(state.todayText);
  FillRect(screen, {25, 53, 25, Screen::kCols}, MakeAttribute(0, 0), ' ');
  screen.Locate(25, 53);
  screen.Print(state.apptText);
}

bool RunCalculatorOverScreen(ProgramState& state) {
  // Calling an empty std::function would throw, so this test comes first.
  if (!state.sub.calculator) return false;
  // Put back when `under` leaves scope, even if the calculator throws.
  const SavedArea under(state.console.screen, kWholeScreen);
  // Top row 5, left column 30, foreground 15 on background 4.
  state.sub.calculator(CalculatorFieldsOf(state), 5, 30, 15, 4);
  return true;
}

// Any value but 1 counts as colour.
int PresentationFor(int displayMode) {
  return displayMode == 1 ? kPresentationMonochrome : kPresentationColour;
}

}  // namespace veltrano
