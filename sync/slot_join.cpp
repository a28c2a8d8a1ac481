// The sync's rule of the one slot join (store/slot_join.h).
#include "sync/slot_join.h"

#include "store/slot_join.h"

namespace veltrano::sync {

bool SlotHoldsText(std::string_view slotText, std::string_view text) {
  return SlotHolds(slotText, text, kSyncJoin);
}

std::string JoinTexts(std::string_view first, std::string_view second) {
  SlotJoin join = JoinIntoSlot(first, second, kSyncJoin);
  if (join.outcome == JoinOutcome::Written) return std::move(join.text);
  return std::string(first.substr(0, first.find_last_not_of(' ') + 1));
}

}  // namespace veltrano::sync
