// The three cases of writing a slot, decided on the trimmed texts.
#include "repeat/slot_merge.h"

#include <string>

#include "text/trim.h"

namespace veltrano {

void PutTextInFront(Slot& slot, std::string_view text) {
  const std::string old(TrimBlanks(slot.View()));
  const std::string_view trimmed = TrimBlanks(text);
  if (old.empty()) {
    slot.Assign(text);
  } else if (old != trimmed) {
    slot.Assign(std::string(trimmed) + "|" + old);
  }
}

bool PutTextInFrontCuts(const Slot& slot, std::string_view text) {
  const std::string_view old = TrimBlanks(slot.View());
  const std::string_view trimmed = TrimBlanks(text);
  return !old.empty() && old != trimmed && trimmed.size() + 1 + old.size() > kSlotWidth;
}

}  // namespace veltrano
