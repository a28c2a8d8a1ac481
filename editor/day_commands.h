// The day editor's commands on whole lines and on the whole day: cut, copy and
// paste through the one-line clipboard, clear date, and the save that new date,
// F10, F1 and F8 share. Only the save touches the file; the rest change the day
// buffer (and clear date the list on the screen).
#pragma once

#include "errors/error_screens.h"
#include "session/program_state.h"

namespace veltrano {

// The clipboard takes the slot's 67 characters, trailing blanks included.
void CopyLine(ProgramState& state, SlotIndex slot);
// As CopyLine; then the slot becomes blank.
void CutLine(ProgramState& state, SlotIndex slot);
// The slot becomes the clipboard, blank-padded (blank while the clipboard is empty).
void PasteLine(ProgramState& state, SlotIndex slot);
// Every slot blank, and the 13 lines on the screen blanked in yellow on black.
void ClearDate(ProgramState& state);

// Writes the slots changed since the day was opened into the current day's
// record, found afresh by its day under the file's lock (appended when the day
// has none); sets the record number, and the buffer to the record as written.
void SaveDay(ProgramState& state, ErrorHandler& handler);
// Deletes this copy's marker, under the handler.
void ReleaseDay(ProgramState& state, ErrorHandler& handler);
// New date (and F10): save, then release the day for the main screen.
void SaveAndReleaseDay(ProgramState& state, ErrorHandler& handler);

}  // namespace veltrano
