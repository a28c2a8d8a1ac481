// Dates and ranges as velcal's command line takes them: YYYY-MM-DD,
// MM-DD-YYYY (as the screens show them), "today", "tomorrow", "+N" and "-N"
// days from today; only days the screens can show (1900-01-01 .. 2065-11-17).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calendar/day_numbers.h"

namespace veltrano::velcal {

// The local day and minute of the moment a command runs.
struct LocalNow {
  DayNumber today;
  int minute;  // after local midnight
};
LocalNow CurrentLocalNow();

// Nothing for a text that is no such date or lies outside the screens' range.
std::optional<DayNumber> ParseCommandDate(std::string_view text, DayNumber today);

// "YYYY-MM-DD".
std::string IsoDate(DayNumber day);

struct DayRange {
  DayNumber first;
  DayNumber last;
  bool Contains(DayNumber day) const { return day >= first && day <= last; }
};

}  // namespace veltrano::velcal
