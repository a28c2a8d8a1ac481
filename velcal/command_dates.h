// Dates and ranges as velcal's command line takes them: YYYY-MM-DD,
// MM-DD-YYYY (as the screens show them), "today", "tomorrow", "yesterday",
// a weekday's name ("monday" or "mon": today when today is a Monday, else the
// next Monday), and offsets from today: "+N" or "-N" days, "+Nd", "+Nw"
// weeks, "+Nm" months, "+Ny" years (a month or year on from the 31st is the
// last day of a shorter month). Only days the screens can show
// (1900-01-01 .. 2065-11-17).
#pragma once

#include <cstdint>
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

// A date read from the command line: the day, or why the text is none
// ("2027-02-30: February 2027 has 28 days").
struct DateReading {
  std::optional<DayNumber> day;
  std::string failure;
};
DateReading ReadCommandDate(std::string_view text, DayNumber today);

// Nothing for a text that is no such date or lies outside the screens' range.
std::optional<DayNumber> ParseCommandDate(std::string_view text, DayNumber today);

// "YYYY-MM-DD HH:MM" of a moment (seconds since 1970) by the local clock.
std::string LocalMoment(std::int64_t seconds);

struct DayRange {
  DayNumber first;
  DayNumber last;
  bool Contains(DayNumber day) const { return day >= first && day <= last; }
};

// 0 on a Monday .. 6 on a Sunday.
int DaysSinceMonday(DayNumber day);
// The week (Monday to Sunday) and the month that hold `day`, cut to the days
// the screens show.
DayRange WeekOf(DayNumber day);
DayRange MonthOf(DayNumber day);

}  // namespace veltrano::velcal
