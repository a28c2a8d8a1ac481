// Import's rule of the one slot join (store/slot_join.h), and its undoing.
#include "velcal/slot_merge.h"

#include <string>

#include "store/slot_join.h"
#include "text/trim.h"

namespace veltrano::velcal {

MergeOutcome MergeIntoSlot(Slot& slot, std::string_view text) {
  const SlotJoin join = JoinIntoSlot(slot.View(), text, kImportJoin);
  switch (join.outcome) {
    case JoinOutcome::Held:
      return MergeOutcome::Unchanged;
    case JoinOutcome::TooLong:
      return MergeOutcome::TooLong;
    case JoinOutcome::Written:
      break;
  }
  slot.Assign(join.text);
  return MergeOutcome::Written;
}

RemovalOutcome RemoveFromSlot(Slot& slot, std::string_view text) {
  const std::string_view wanted = TrimBlanks(text);
  std::string old = TrimBlanksAndNuls(slot.View());
  if (wanted.empty()) return RemovalOutcome::Absent;
  for (const SlotPart& part : SlotParts(old)) {
    if (part.text != wanted) continue;
    if (part.end < old.size()) {
      old.erase(part.begin, part.end + 1 - part.begin);  // the part and the "|" after it
    } else {
      old.erase(part.begin > 0 ? part.begin - 1 : 0);  // the "|" before it, if any
    }
    slot.Assign(old);
    return RemovalOutcome::Removed;
  }
  return RemovalOutcome::Absent;
}

}  // namespace veltrano::velcal
