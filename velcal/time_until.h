// How long from now until a slot starts, as people say it: "now", "in 25 min",
// "in 2 h 5 min", "in 1 day", "in 3 days", and the same for a start gone by:
// "10 min ago".
#pragma once

#include <string>

#include "velcal/day_slots.h"

namespace veltrano::velcal {

// Minutes from `now` to the slot's start (negative once it has started).
long MinutesUntil(const FilledSlot& slot, const LocalNow& now);

std::string UntilText(const FilledSlot& slot, const LocalNow& now);

}  // namespace veltrano::velcal
