// The date texts of the main screen's status row ("MON  Dec. 05, 1994") and the
// machine's local date in the "mm-dd-yyyy" form start-up reads today from.
// Invariant: a text built from a valid ten-character date is always 18 characters.
#pragma once

#include <string>
#include <string_view>

#include "calendar/day_numbers.h"

namespace veltrano {

// "mm-dd-yyyy" to "WWW  Mmm. dd, yyyy": the weekday in capitals, two blanks, the
// month's short name and a full stop, the day with its leading zero, the year.
std::string DateText(std::string_view date);

// The day to show for today's "mm-dd-yyyy": a machine clock outside the years
// the date texts can show would leave a screen with no date and every move
// refused, so the nearest day of that range is taken instead.
DayNumber DayShownForToday(std::string_view today);

// Today on this machine, local time, as "mm-dd-yyyy".
std::string MachineDateText();

}  // namespace veltrano
