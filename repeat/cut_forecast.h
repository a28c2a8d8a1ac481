// What repeat scheduling would cut, told before it writes: of the days a rule
// chooses in a range, how many hold a text that the new text, put in front,
// would push past the slot's 67 characters. Reads only; no screen.
#pragma once

#include <string>
#include <string_view>

#include "repeat/repeat_rule.h"
#include "store/data_directory.h"
#include "store/day_record.h"

namespace veltrano {

struct CutForecast {
  int chosenDays = 0;  // the days the expansion would write
  int daysCut = 0;     // of them, those whose old text would lose its end
};

// One lookup per chosen day (day 0 is never chosen: it cannot be stored).
// Failures throw IoError.
CutForecast ForecastCuts(const RepeatRule& rule, SlotIndex slot, std::string_view text,
                         int firstDay, int lastDay, DataDirectory& data);

}  // namespace veltrano
