// The recurrence rules of repeat scheduling and the frequency and time lists the
// user picks them from. Entry i of the frequency list is rule RuleForFrequency(i);
// entry k of the time list is slot k. Pure: no screen, no files.
// Invariant: the lists are exactly 66 entries of 12 characters and 65 of 10.
#pragma once

#include <string>
#include <vector>

#include "calendar/day_numbers.h"
#include "store/day_record.h"

namespace veltrano {

struct RepeatRule {
  enum class Kind { NthWeekday, EveryWeekday, EveryNthDay };
  Kind kind = Kind::EveryWeekday;
  int weekday = 2;     // as WeekdayOf counts: 1 Sunday, 2 Monday .. 7 Saturday
  int ordinal = 1;     // NthWeekday: 1..4, the week window days 1-7 .. 22-28
  int dayOfMonth = 1;  // EveryNthDay: 1..31
};

inline constexpr int kFrequencyCount = 66;
inline constexpr int kTimeCount = kSlotCount;  // one entry per slot

// "    1st MON " .. "  Every SUN ", then "  Every 1st " .. " Every 31th ".
std::vector<std::string> FrequencyEntries();
// "  7:00 am " .. " 11:00 pm ".
std::vector<std::string> TimeEntries();

// The rule of frequency entry `index` (1..66).
RepeatRule RuleForFrequency(int index);

// Whether the rule selects a day with this weekday (1..7) and day of the month.
bool RuleSelects(const RepeatRule& rule, int weekday, int dayOfMonth);
// The same for a day number within the range FormatDate handles.
bool RuleSelectsDay(const RepeatRule& rule, int day);

}  // namespace veltrano
