// velcal week: the seven days of a week side by side, Monday first, one
// column each, the quarter hours down the side. Shown are the hours of the
// working day (09:00 to 16:45) and every other hour that holds something on
// one of the days; a rule marks where hours are left out. 77 columns wide.
#pragma once

#include <string>
#include <vector>

#include "velcal/day_slots.h"
#include "velcal/output_style.h"

namespace veltrano::velcal {

// `slots`: the week's filled slots (others are ignored).
std::string WeekGrid(const DayRange& week, const std::vector<FilledSlot>& slots, DayNumber today,
                     const OutputStyle& style);

// A slot's text fitted to `width` screen cells, in UTF-8: cut with the
// style's ellipsis when longer, padded with blanks when shorter.
std::string FittedText(std::string_view slotBytes, int width, const OutputStyle& style);

}  // namespace veltrano::velcal
