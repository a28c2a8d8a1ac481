// Repeat scheduling's rule of the one slot join (store/slot_join.h).
#include "repeat/slot_merge.h"

#include "store/slot_join.h"

namespace veltrano {

void PutTextInFront(Slot& slot, std::string_view text) {
  const SlotJoin join = JoinIntoSlot(slot.View(), text, kRepeatJoin);
  if (join.outcome == JoinOutcome::Written) slot.Assign(join.text);
}

bool PutTextInFrontCuts(const Slot& slot, std::string_view text) {
  const SlotJoin join = JoinIntoSlot(slot.View(), text, kRepeatJoin);
  return join.outcome == JoinOutcome::Written && join.cut;
}

}  // namespace veltrano
