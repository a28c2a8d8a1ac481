// In-use markers. The marker is created exclusively, so testing for another
// copy's marker and creating one's own are a single step that no two copies can
// both win; a copy deletes only the marker it created.
#include "store/markers.h"

#include <fcntl.h>

#include <cerrno>

#include "store/file_ops.h"
#include "store/io_error.h"

namespace veltrano {

std::string MarkerName(DayNumber day) { return std::to_string(day) + ".use"; }

bool MarkerExists(DayNumber day) { return StatPath(MarkerName(day)).has_value(); }

void CreateMarker(MarkerState& state, DayNumber day) {
  // A marker still owed from a delete that failed goes first: the name is about
  // to change, and the flag must never end up beside a name this copy does not own.
  DeleteOwnMarker(state);
  state.name = MarkerName(day);
  FileHandle marker;
  try {
    marker = OpenFile(state.name, O_WRONLY | O_CREAT | O_EXCL);
  } catch (const IoError& error) {
    if (error.number() == ErrorNumberFromErrno(EEXIST)) {
      throw IoError(kErrorDayInUse, state.name + ": day in use by another copy");
    }
    throw;
  }
  // From here the file is ours, even if closing it reports a failure.
  state.own = true;
  marker.Close();
}

void DeleteOwnMarker(MarkerState& state) {
  if (!state.own) return;
  RemoveFile(state.name);  // already gone is as good as deleted
  state.own = false;
}

}  // namespace veltrano
