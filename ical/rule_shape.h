// What a recurrence rule costs libical to follow, judged from its shape
// before a single step is taken. libical walks one unit of the rule's
// frequency at a time until the limits (BYMONTH, BYDAY, ...) let a step
// through, up to its last year: a rule whose limits never or seldom pass
// would keep it searching for minutes, however few occurrences it yields.
#pragma once

#include <libical/ical.h>

namespace veltrano::ical {

// A rule repeating within the day (HOURLY, MINUTELY, SECONDLY) limited by a
// part of its own unit or coarser (BYHOUR for MINUTELY, BYMONTH, BYDAY):
// libical steps every second or minute between the times let through.
bool WalksEveryUnitBetweenMatches(const icalrecurrencetype& rule);

// Whether some day of the eight years from `year` (two leap days at least)
// passes the rule's day limits: BYMONTH, BYMONTHDAY, BYYEARDAY and the
// weekdays of BYDAY. False for BYMONTH=2;BYMONTHDAY=30 and its kind.
bool SomeDayCanMatch(const icalrecurrencetype& rule, int year);

// An observance's rule as time zone definitions write them: yearly, in one
// month, on at most a week's worth of days, at its own time of day.
bool IsZoneRuleShape(const icalrecurrencetype& rule);

}  // namespace veltrano::ical
