/*
 * Stores only the slots that differ from a blank one, so SlotAt answers a missing key with a blank
 * slot; a day's first record counts even when all its slots are blank.
 */
#include "sync/book_days.h"

namespace veltrano::sync {
namespace {

Slot BlankSlot() {
  Slot slot;
  slot.Assign("");
  return slot;
}

}  // namespace

void BookDays::Take(const DayRecord& record) {
  if (!days_.insert(record.Day()).second) return;
  static const Slot blank = BlankSlot();
  for (SlotIndex slot = 1; slot <= kSlotCount; ++slot)
    if (record.At(slot).View() != blank.View()) slots_.emplace(std::pair{record.Day(), slot}, record.At(slot));
}

Slot BookDays::SlotAt(DayNumber day, SlotIndex slot) const {
  const auto found = slots_.find({day, slot});
  return found != slots_.end() ? found->second : BlankSlot();
}

}  // namespace veltrano::sync
