// The `|` merge of the sync: when both sides changed one event, or an event
// from outside lands in a slot that already holds text, the slot keeps both
// texts, this copy's first, cut at the slot's 67 characters (as repeat
// scheduling cuts). A text already held is never joined a second time, so a
// sync that is run again after a crash changes nothing more. The join is the
// store's (store/slot_join.h, kSyncJoin).
#pragma once

#include <string>
#include <string_view>

namespace veltrano::sync {

// Whether `slotText` already holds `text`: equal to it once trimmed, one of its
// `|`-joined parts, or its last part where a join was cut at 67 and `text`
// starts with what was left of it.
bool SlotHoldsText(std::string_view slotText, std::string_view text);

// `first` trimmed, "|", `second` trimmed, cut at 67; either alone (its
// leading blanks kept) when the other is blank; `first` when it already
// holds `second`.
std::string JoinTexts(std::string_view first, std::string_view second);

}  // namespace veltrano::sync
