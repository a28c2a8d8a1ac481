// The day commands. Invariant: the clipboard changes only by cut and copy and
// keeps at most one slot's 67 characters; a save writes the lines this copy
// changed into the record of the current day as the file holds it at the moment
// of writing (never into a record number remembered from an earlier read), and
// leaves the other lines as that record has them.
#include "editor/day_commands.h"

#include <string>

#include "console/palette.h"
#include "console/screen_primitives.h"
#include "session/list_area.h"
#include "store/day_file.h"

namespace veltrano {

namespace {
}  // namespace

void CopyLine(ProgramState& state, SlotIndex slot) {
  state.clipboard = std::string(state.dayBuffer.At(slot).View());
}

void CutLine(ProgramState& state, SlotIndex slot) {
  CopyLine(state, slot);
  state.dayBuffer.At(slot).Assign("");
}

void PasteLine(ProgramState& state, SlotIndex slot) {
  state.dayBuffer.At(slot).Assign(state.clipboard);
}

void ClearDate(ProgramState& state) {
  for (Slot& slot : state.dayBuffer.slots) slot.Assign("");
  ClearRect(state.console.screen, {kFirstListRow, kSlotColumn, kLastListRow, kLastSlotColumn},
            kLineAttribute);
}

// Into the day as the file holds it under the lock: the slots this copy changed
// since it opened the day; every other slot stays as the file has it.
void WriteChangedSlots(DayRecord& record, const DayRecord& edited, const DayRecord& opened) {
  for (std::size_t k = 0; k < record.slots.size(); ++k) {
    if (edited.slots[k].View() != opened.slots[k].View()) record.slots[k] = edited.slots[k];
  }
}

void SaveDay(ProgramState& state, ErrorHandler& handler) {
  DayRecord written = state.dayBuffer;
  state.recordNumber = handler.RunSave([&] {
    return UpdateDayRecord(state.data, state.currentDay, [&](DayRecord& record) {
      WriteChangedSlots(record, state.dayBuffer, state.dayAsOpened);
      written = record;
    });
  });
  written.SetDay(state.currentDay);
  state.dayBuffer = written;
  state.dayAsOpened = written;
}

void ReleaseDay(ProgramState& state, ErrorHandler& handler) {
  handler.Run([&] { DeleteOwnMarker(state.marker); });
}

void SaveAndReleaseDay(ProgramState& state, ErrorHandler& handler) {
  SaveDay(state, handler);
  ReleaseDay(state, handler);
}

}  // namespace veltrano
