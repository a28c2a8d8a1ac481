// A local start's slot on the book's slot grid; an all-day event takes the first.
#include "ical/local_slot.h"

namespace veltrano::ical {

std::optional<SlotIndex> SlotOfStart(const LocalStart& start) {
  if (start.allDay) return SlotIndex{1};
  return SlotHolding(start.minute);
}

}  // namespace veltrano::ical
