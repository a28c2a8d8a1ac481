// Putting an imported text into a slot without losing what was there: a slot
// that already holds the text, alone or as one of its "|"-joined parts, stays
// as it is; any other text stays behind the new one, joined by "|" as repeat
// scheduling joins them; a join that would not fit the slot's 67 characters
// is refused, so nothing already stored is ever cut off (store/slot_join.h,
// kImportJoin). Taking a text back
// out undoes that join: only a part that is still exactly the text goes, and
// every other part stays as it stands.
#pragma once

#include <string_view>

#include "store/day_record.h"

namespace veltrano::velcal {

enum class MergeOutcome { Unchanged, Written, TooLong };

// `text`: CP437, at most 67 bytes. Changes `slot` only when Written.
MergeOutcome MergeIntoSlot(Slot& slot, std::string_view text);

enum class RemovalOutcome { Removed, Absent };

// Takes the first "|"-part that is `text` out of `slot`, with one "|" beside
// it; the slot is blank when it was the only part. Absent changes nothing.
RemovalOutcome RemoveFromSlot(Slot& slot, std::string_view text);

}  // namespace veltrano::velcal
