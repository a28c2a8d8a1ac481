// Per-day in-use markers: empty files "<DayNumber>.use" next to vl.dat. A copy
// creates the marker exclusively when it opens a day for editing and deletes only
// the marker it created itself (the own-marker flag).
#pragma once

#include <string>

#include "calendar/day_numbers.h"

namespace veltrano {

struct MarkerState {
  std::string name;    // the marker built last
  bool own = false;    // this copy created `name` and still owes its deletion
};

std::string MarkerName(DayNumber day);
bool MarkerExists(DayNumber day);
// Creates MarkerName(day) with O_CREAT|O_EXCL; throws IoError 200 when it exists.
// A marker still owed (own flag set) is deleted first.
void CreateMarker(MarkerState& state, DayNumber day);
// Deletes the own marker, if any, and clears the flag.
void DeleteOwnMarker(MarkerState& state);

}  // namespace veltrano
