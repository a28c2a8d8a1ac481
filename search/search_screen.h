// F2 on the main screen: the "Search for:" box, the search of every day, and
// the list of matches. Choosing a match makes its day the current day.
// Invariant: the screen is put back as it was on every way out (Esc, no match,
// a choice, [A]bort), and the current day changes only by a choice.
#pragma once

#include "session/program_state.h"

namespace veltrano {

void RunSearch(SearchFields search);

}  // namespace veltrano
