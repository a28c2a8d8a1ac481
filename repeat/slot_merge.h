// Putting repeat scheduling's text into a slot without losing what was there:
// the new text goes in front, "|" between, and the joined text is cut at the
// slot's 67 characters. Only blanks count as empty (a NUL is text here). The
// join is the store's (store/slot_join.h, kRepeatJoin).
#pragma once

#include <string_view>

#include "store/day_record.h"

namespace veltrano {

// `text` is the 67 characters the line editor left. A blank slot takes all of
// them; a slot holding exactly `text` trimmed is left alone; any other slot
// becomes `text` trimmed, "|" and the slot's old text trimmed.
void PutTextInFront(Slot& slot, std::string_view text);
// Whether PutTextInFront would cut some of the slot's old text at its end.
bool PutTextInFrontCuts(const Slot& slot, std::string_view text);

}  // namespace veltrano
