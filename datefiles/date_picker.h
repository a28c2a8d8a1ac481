// The pop-up date picker: a small month calendar at rows 4-14, columns 3-26,
// whose highlighted day the user moves with the keyboard. It opens on today
// and returns the chosen date as "mm-dd-yyyy", or "" when the user backs out.
// Invariant: the picked day never leaves the range that has a date text
// (FirstFormattableDay..LastFormattableDay); a move past it is refused.
#pragma once

#include <string>
#include <string_view>

#include "calendar/day_numbers.h"
#include "console/console.h"

namespace veltrano {

// `today` is the system date as "mm-dd-yyyy" (a clock outside the range opens
// on the range's nearest day). The picker does not put back what it drew over:
// the caller repaints its screen.
std::string PickDate(Console& console, std::string_view today);

}  // namespace veltrano
