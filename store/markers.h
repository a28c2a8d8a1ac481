// Per-day in-use markers: empty files "<DayNumber>.use" in the data directory. A copy
// creates the marker exclusively when it opens a day for editing, holds a lock
// on it for as long as it edits the day, and deletes only the marker it owns.
// A marker whose lock nobody holds was left by a copy that is gone (killed, a
// lost session, a power cut): the next copy takes it over instead of being
// refused for ever. Where locks cannot be taken or tested, a marker refuses.
// Invariant: at most one copy owns a marker at any moment.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "calendar/day_numbers.h"
#include "store/data_directory.h"
#include "store/file_ops.h"

namespace veltrano {

struct MarkerState {
  const Directory* directory = nullptr;  // where `name` lies (set by CreateMarker)
  std::string name;    // the marker built last
  bool own = false;    // this copy created or took over `name` and still owes its deletion
  FileHandle held;     // `name`, open with this copy's lock on it while `own`
};

std::string MarkerName(DayNumber day);
// Whether a live copy edits `day`: its marker exists and its lock is held (by
// another copy, or by this one through `CreateMarker`). A marker whose owner is
// gone is not in use; one whose lock cannot be tested counts as in use.
bool MarkerInUse(const DataDirectory& data, DayNumber day);
// The days whose marker files exist now, from one listing of the directory
// (for a caller about to ask MarkerInUse of many days); nothing when the
// directory cannot be listed (then ask each day).
std::optional<std::set<DayNumber>> DaysWithMarkers(const DataDirectory& data);
// Creates MarkerName(day) in `data` with O_CREAT|O_EXCL and locks it, or takes over a marker
// whose owner is gone; throws IoError 200 when a live copy holds it (or when
// that cannot be told). A marker still owed (own flag set) is deleted first.
void CreateMarker(const DataDirectory& data, MarkerState& state, DayNumber day);
// Deletes the own marker, if any, releases its lock and clears the flag.
void DeleteOwnMarker(MarkerState& state);

}  // namespace veltrano
